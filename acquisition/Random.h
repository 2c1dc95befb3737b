#pragma once
// The process's one pseudo-random generator: the stochastic channels of the Na and K subprotocol, the SMOC
// event intervals and the noise draw from it, only from the thread that runs the trace.
//
// Four interleaved xoshiro256++ lanes, seeded together through splitmix64. The lanes are independent of each
// other, so a block of draws runs them side by side (the compiler keeps them in vector registers) instead of
// waiting on one long dependency chain: the thousand draws of the stochastic channels take about a third of a
// microsecond with AVX2 (twice that on the baseline instruction set). Single draws come from a small buffer
// of the same stream. Nothing here allocates.
//
// Tests and benchmarks fix the sequence with SetSeedOverride: Randomize then seeds from that value instead of
// the clock, so a whole trace is reproducible.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Random {

inline constexpr std::size_t kLanes = 4;

// Seeds from the clock (system-clock nanoseconds mixed with a steady-clock reading), or from the override
// when one is set.
void Randomize();
// Seeds with exactly this value (the same value gives the same sequence).
void Seed(std::uint64_t seed);
// While set, Randomize seeds with this value; std::nullopt returns to the clock.
void SetSeedOverride(std::optional<std::uint64_t> seed);

namespace detail {
inline constexpr std::size_t kBuffered = 16 * kLanes;
extern std::uint64_t buffer[kBuffered];
extern std::size_t used;  // entries of buffer already handed out
void Refill();
}  // namespace detail

// Next 64 random bits.
inline std::uint64_t Next() {
  if (detail::used == detail::kBuffered) detail::Refill();
  return detail::buffer[detail::used++];
}

// Uniform on [0, 1), multiples of 2^-53.
inline double Uniform() {
  return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

// Uniform integer in [0, n) for n > 0, every value equally likely (multiply-and-shift with rejection, no
// remainder bias); 0 for n = 0.
inline std::uint64_t Below(std::uint64_t n) {
  if (n == 0) return 0;
  unsigned __int128 m = static_cast<unsigned __int128>(Next()) * n;
  auto low = static_cast<std::uint64_t>(m);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(Next()) * n;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

// Normal with this mean and standard deviation (polar method; the second value of a pair is kept for the next
// call).
double Gaussian(double mean, double sd);

// Room a caller's array needs for FillBits32(out, count): count rounded up to whole blocks of the lanes.
constexpr std::size_t Bits32Room(std::size_t count) {
  return (count + 2 * kLanes - 1) / (2 * kLanes) * (2 * kLanes);
}
// Writes Bits32Room(count) random 32-bit words to out. Each word w stands for the uniform number w 2^-32.
void FillBits32(std::uint32_t* out, std::size_t count);
// The bound with w < Threshold32(p) exactly when w 2^-32 < p, for 0 <= p < 1 - 2^-32; 0 for p <= 0 (and NaN),
// and the largest word for p near or above 1 (which then fails once in 2^32 draws).
std::uint32_t Threshold32(double p);

}  // namespace Random
