// The process's pseudo-random generator as the stochastic channels, the SMOCs and the noise use it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "acquisition/Random.h"

namespace {

TEST(NaKRandom, SameSeedSameSequenceAcrossSingleAndBlockDraws) {
  const auto draw = [](std::uint64_t seed) {
    Random::Seed(seed);
    std::vector<std::uint64_t> out;
    for (int k = 0; k < 100; ++k) out.push_back(Random::Next());
    std::array<std::uint32_t, Random::Bits32Room(37)> block{};
    Random::FillBits32(block.data(), 37);
    for (std::uint32_t w : block) out.push_back(w);
    out.push_back(Random::Next());
    return out;
  };
  EXPECT_EQ(draw(5), draw(5));
  EXPECT_NE(draw(5), draw(6));

  Random::SetSeedOverride(5);
  Random::Randomize();
  const std::uint64_t first = Random::Next();
  Random::SetSeedOverride(std::nullopt);
  Random::Seed(5);
  EXPECT_EQ(Random::Next(), first);
}

// The block draws may run on wider registers than the single draws (chosen by processor); both must be one
// stream: each 64-bit draw gives the next two words, low half first, and the stream goes on after the block.
TEST(NaKRandom, BlockWordsContinueTheStreamOfSingleDraws) {
  Random::Seed(9);
  std::array<std::uint32_t, Random::Bits32Room(37)> block{};
  Random::FillBits32(block.data(), 37);
  const std::uint64_t afterBlock = Random::Next();
  Random::Seed(9);
  for (std::size_t k = 0; k < block.size(); k += 2) {
    const std::uint64_t w = Random::Next();
    ASSERT_EQ(block[k], static_cast<std::uint32_t>(w)) << k;
    ASSERT_EQ(block[k + 1], static_cast<std::uint32_t>(w >> 32)) << k;
  }
  EXPECT_EQ(Random::Next(), afterBlock);
}

TEST(NaKRandom, UniformStaysInItsIntervalAndGaussianHasItsMoments) {
  Random::Seed(11);
  double sum = 0, sumSq = 0;
  const int n = 200000;
  for (int k = 0; k < n; ++k) {
    const double u = Random::Uniform();
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
    const double g = Random::Gaussian(3, 2);
    sum += g;
    sumSq += g * g;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 3, 0.02);
  EXPECT_NEAR(std::sqrt(sumSq / n - mean * mean), 2, 0.02);
}

TEST(NaKRandom, Threshold32MatchesTheUniformComparison) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double p;
    std::uint32_t bound;
  } cases[] = {{0, 0},         {-0.5, 0},          {nan, 0},         {1e-300, 1},     {0x1.0p-32, 1},
               {0x1.8p-32, 2}, {0.5, 0x80000000u}, {1, 0xffffffffu}, {7, 0xffffffffu}};
  for (const Case& c : cases) EXPECT_EQ(Random::Threshold32(c.p), c.bound) << c.p;
  // Around the bound the integer test and the test on w 2^-32 agree.
  for (double p : {1 - std::exp(-0.03), 1 - std::exp(-0.3), 0.123456789}) {
    const std::uint32_t b = Random::Threshold32(p);
    for (std::uint32_t w : {b - 2, b - 1, b, b + 1}) EXPECT_EQ(w < b, w * 0x1.0p-32 < p) << p << " " << w;
  }
}

}  // namespace
