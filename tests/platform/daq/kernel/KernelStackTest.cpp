// The comedi backend with its real table, over the real comedilib, against the kernel model
// (KernelModel.h): what a card's stack answers, not what a simulation of the library answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ComediBackend.h"
#include "KernelModel.h"
#include "bench/CountingAllocator.h"
#include "platform/daq/CardCaseRows.h"
#include "platform/daq/CardTasks.h"

using namespace Daq;

namespace {

using CardTasks::Close;
using CardTasks::Pair;
using CardTasks::Read;

// The channels of the modelled card are always there.
Pair Open(Backend& b, double rate) {
  Pair p = CardTasks::Open(b, rate);
  EXPECT_EQ(p.aiStatus, 0);
  EXPECT_EQ(p.aoStatus, 0);
  return p;
}

const char* Name(KernelModel::Kernel k) {
  return k == KernelModel::Kernel::Mainline ? "mainline" : "3.x staging";
}

class KernelStack : public ::testing::Test {
 protected:
  void TearDown() override { KernelModel::Remove(); }
};

}  // namespace

TEST_F(KernelStack, TheRealLibraryOpensTheModelledCard) {
  KernelModel::Install();
  ComediBackend b;
  ASSERT_TRUE(b.CardPresent()) << b.Description();
  EXPECT_NE(std::string(b.Description()).find("/dev/comedi0 (kernel model board)"), std::string::npos)
      << b.Description();
  Pair p = Open(b, 1000);
  EXPECT_EQ(p.startStatus, 0);
  std::int32_t n = 0;
  const double volts = 2.5;
  EXPECT_EQ(b.WriteAnalogF64(p.ao, 1, false, 10.0, Val_GroupByChannel, &volts, n), 0);
  EXPECT_NEAR(KernelModel::LastWrittenVolts(), 2.5, 20.0 / 65535);
  double v[2] = {};
  ASSERT_EQ(Read(b, p, v), 0);
  EXPECT_NEAR(v[0], 0.0, 20.0 / 65535);
  EXPECT_NEAR(v[1], 0.5, 20.0 / 65535);
  EXPECT_TRUE(KernelModel::Busy());
  Close(b, p);
  EXPECT_FALSE(KernelModel::Busy());
  EXPECT_EQ(KernelModel::Count().unknownIoctls, 0u);
}

namespace {

// The system-call level of the card table: the real comedilib over the kernel model.
class KernelLevel final : public CardCases::Level {
 public:
  const char* Name() const override { return "kernel level"; }
  CardCases::Core& Install(const CardCases::Core::Driver& driver, CardCases::Core::Kernel kernel,
                           std::size_t bufferBytes) override {
    KernelModel::Config& config = KernelModel::Install();
    config.kernel = kernel == CardCases::Core::Kernel::Mainline ? KernelModel::Kernel::Mainline
                                                                : KernelModel::Kernel::Staging3;
    config.driver = driver;
    config.bufferBytes = bufferBytes;
    return KernelModel::TheCore();
  }
  const ComediCalls& Calls() override { return SystemComediCalls(); }
  std::uint64_t NowNs() override { return KernelModel::NowNs(); }
  void Remove() override { KernelModel::Remove(); }
  Asked Count() override {
    const KernelModel::Counters& c = KernelModel::Count();
    // malloc counts operator new too: the heap's calls are the program's and the library's.
    return {c.ioctls, c.polls, c.subdinfos, KernelModel::Allocations()};
  }
};

}  // namespace

TEST_F(KernelStack, EveryRowOfTheCardTableThroughTheRealLibrary) {
  KernelLevel level;
  CardCases::RunAll(level);
  EXPECT_EQ(KernelModel::Count().unknownIoctls, 0u);
}

// What comedilib itself makes of the core's answers after an end, asked directly: the names the backend's
// recovery is built on (comedi_errno() EBUF_OVR for the kernel's EPIPE, EINVAL for a freed subdevice).
TEST_F(KernelStack, TheLibraryPassesOnTheCoresAnswersAfterAnEnd) {
  struct Case {
    KernelModel::Kernel kernel;
    bool error;
    // comedi_get_buffer_contents, then comedi_errno() where it failed, for three queries in a row
    std::vector<int> contents, errnos;
  };
  constexpr int kNone = 0, kOvr = kComediLibBufferOverflow;
  const std::vector<Case> cases = {
      {KernelModel::Kernel::Mainline, true, {-1, -1, -1}, {kOvr, EINVAL, EINVAL}},
      {KernelModel::Kernel::Mainline, false, {0, -1, -1}, {kNone, EINVAL, EINVAL}},
      {KernelModel::Kernel::Staging3, true, {0, 0, 0}, {kNone, kNone, kNone}},
      {KernelModel::Kernel::Staging3, false, {0, 0, 0}, {kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.kernel)) + (c.error ? ", error" : ", end of acquisition"));
    KernelModel::Install().kernel = c.kernel;
    comedi_t* dev = comedi_open("/dev/comedi0");
    ASSERT_NE(dev, nullptr);
    comedi_cmd cmd{};
    ASSERT_EQ(comedi_get_cmd_generic_timed(dev, 0, &cmd, 2, 1000000), 0);
    unsigned chanlist[2] = {CR_PACK(0, 0, AREF_GROUND), CR_PACK(1, 0, AREF_GROUND)};
    cmd.chanlist = chanlist;
    cmd.chanlist_len = 2;
    cmd.stop_src = TRIG_NONE;
    cmd.stop_arg = 0;
    ASSERT_EQ(comedi_command(dev, &cmd), 0);
    EXPECT_EQ(comedi_command(dev, &cmd), -1);  // while busy
    EXPECT_EQ(errno, EBUSY);
    if (c.error)
      KernelModel::EndWithError(0);
    else
      KernelModel::EndOfAcquisition(0);
    std::vector<int> contents, errnos;
    for (int k = 0; k < 3; ++k) {
      const int n = comedi_get_buffer_contents(dev, 0);
      contents.push_back(n);
      errnos.push_back(n < 0 ? comedi_errno() : kNone);
    }
    EXPECT_EQ(contents, c.contents);
    EXPECT_EQ(errnos, c.errnos);
    EXPECT_FALSE(KernelModel::Busy() && c.kernel == KernelModel::Kernel::Mainline);
    EXPECT_EQ(comedi_cancel(dev, 0), 0);  // of a subdevice no longer busy
    EXPECT_FALSE(KernelModel::Busy());
    comedi_close(dev);
    KernelModel::Remove();
  }
}
