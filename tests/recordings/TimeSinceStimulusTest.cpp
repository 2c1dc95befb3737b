#include <gtest/gtest.h>

#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"

namespace {

TEST(TimeSinceLastStimulus, CursorGoesAsFarAsTheTimeNeeds) {
  using namespace ExtracelStim;
  StimCount = 3;
  StimTimes[1] = 100;
  StimTimes[2] = 200;
  StimTimes[3] = 300;
  StimTimes[4] = 150;  // stale beyond StimCount: never read
  struct Case {
    double t;
    double since;
    std::int32_t k;
  };
  // In order, with jumps over several stimuli and back.
  const Case cases[] = {{50, 0, 0},   {100, 0, 1}, {120, 20, 1}, {350, 50, 3}, {400, 100, 3},
                        {210, 10, 2}, {99, 0, 0},  {250, 50, 2}, {300, 0, 3},  {-5, 0, 0}};
  std::int32_t k = 0;
  for (const Case c : cases) {
    double t = c.t;
    TimeSinceLastStimulus(t, k);
    EXPECT_EQ(t, c.since) << c.t;
    EXPECT_EQ(k, c.k) << c.t;
  }
  k = 57;  // a cursor from another table starts over
  double t = 250;
  TimeSinceLastStimulus(t, k);
  EXPECT_EQ(k, 2);
  StimCount = 0;
  t = 250;
  TimeSinceLastStimulus(t, k);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(k, 0);
}

}  // namespace
