#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineSinks.h"
#include "EngineWarnings.h"
#include "FakeCardTrace.h"
#include "TextNumbers.h"

namespace {

void DescribeEarly(std::string& line, double timeMs) {
  line = "early at ";
  TextNumbers::AppendFixed(line, timeMs, 6, 1);
}
void DescribeLate(std::string& line, double) {
  line = "late";
}

class EngineWarningsList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EngineWarnings::EnsureList());
    EngineWarnings::Clear();
    EngineSinks::Warning = [this](std::string_view s) { texts.emplace_back(s); };
  }
  void TearDown() override {
    EngineWarnings::Clear();
    EngineSinks::Reset();
  }
  std::vector<std::string> texts;
};

TEST_F(EngineWarningsList, ADrainSendsEveryRecordInOrderAsOneTextThenNothingUntilTheNextRecord) {
  EngineWarnings::Drain();
  EXPECT_TRUE(texts.empty());

  EngineWarnings::Record(DescribeEarly, 5.8);
  EngineWarnings::Record(DescribeLate, 7);
  EngineWarnings::Record(DescribeEarly, 312.5);
  EXPECT_EQ(EngineWarnings::Pending(), 3u);
  EngineWarnings::Drain();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "early at    5.8\nlate\nearly at  312.5");
  EXPECT_EQ(EngineWarnings::Pending(), 0u);

  EngineWarnings::Drain();
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(EngineWarningsList, RecordsBeyondTheListAreCountedInALastLine) {
  for (std::size_t k = 0; k < EngineWarnings::kCapacity + 3; ++k) EngineWarnings::Record(DescribeLate, 0);
  EngineWarnings::Drain();
  ASSERT_EQ(texts.size(), 1u);
  const std::string& text = texts[0];
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, EngineWarnings::kCapacity + 1);
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "... and 3 more warnings not listed.");

  // The list is whole again after a drain.
  EngineWarnings::Record(DescribeLate, 0);
  EngineWarnings::Drain();
  EXPECT_EQ(texts.back(), "late");
}

// The card error report lets pending messages run inside the loop: what was recorded up to then is shown
// first; what is recorded after the last report is shown when the trace ends. What an earlier trace left
// is not shown again.
TEST(EngineWarningsOfATrace, AreDrainedBeforePendingMessagesRunAndAfterTheTrace) {
  FakeCardTrace trace;
  EngineWarnings::Record(DescribeLate, 1);  // left over from outside any trace
  trace.card.ScriptReads({{0, -0.6, 0}, {-5, 0, 0}, {0, -0.6, 0}, {-5, 0, 0}});
  std::vector<std::size_t> shownWhenProcessing;
  std::size_t labelsSeen = 0;
  trace.onProcessMessages = [&] {
    // Messages run again and again through a report's pause, each time after a drain.
    EXPECT_EQ(EngineWarnings::Pending(), 0u);
    if (trace.label85.size() == labelsSeen) return;
    labelsSeen = trace.label85.size();
    shownWhenProcessing.push_back(trace.warnings.size());
    EngineWarnings::Record(DescribeEarly, Init_DC::CurrentTime);
  };
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(shownWhenProcessing, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(trace.warnings.size(), 2u);
  EXPECT_EQ(trace.warnings[0], "early at    0.0");
  EXPECT_EQ(trace.warnings[1], "early at    0.2");
  EXPECT_EQ(EngineWarnings::Pending(), 0u);
}

}  // namespace
