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
  double LastOutVolts() override { return KernelModel::LastWrittenVolts(); }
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

TEST_F(KernelStack, TheLibrarysAnswersAfterAnEndThroughTheRealLibrary) {
  KernelLevel level;
  CardCases::CheckAnswersAfterAnEnd(level);
}
