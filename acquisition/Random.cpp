#include "Random.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace Random {

namespace {

// Two lanes per vector register (the baseline x86-64 and ARM vector width); kLanes / 2 registers per word.
using Pair = std::uint64_t __attribute__((vector_size(16)));
constexpr std::size_t kPairs = kLanes / 2;
static_assert(kLanes % 2 == 0);

// The state of the lanes as N vectors of kLanes / N lanes each; every width has the same bytes in the same
// order, so the block draws may take a wider register than the single draws and both continue one stream.
template <class V, std::size_t N>
struct LanesOf {
  V s0[N], s1[N], s2[N], s3[N];
};
using Lanes = LanesOf<Pair, kPairs>;

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

Lanes Seeded(std::uint64_t seed) {
  Lanes g;
  std::uint64_t x = seed;
  for (std::size_t h = 0; h < kPairs; ++h) {
    for (int j = 0; j < 2; ++j) {
      g.s0[h][j] = SplitMix64(x);
      g.s1[h][j] = SplitMix64(x);
      g.s2[h][j] = SplitMix64(x);
      g.s3[h][j] = SplitMix64(x);
      // A lane must not be all zero; splitmix64 practically never gives that, but the lane would stick.
      if ((g.s0[h][j] | g.s1[h][j] | g.s2[h][j] | g.s3[h][j]) == 0) g.s0[h][j] = 1;
    }
  }
  return g;
}

alignas(32) Lanes lanes = Seeded(0);  // 32: the AVX2 block draws load it whole
std::optional<std::uint64_t> seedOverride;
bool haveSpare = false;
double spare = 0;

inline std::uint64_t Rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
// One xoshiro256++ step of every lane; r[h] holds the outputs of the lanes of vector h. Always inlined, so
// that it takes the instruction set of the function it is used in.
template <class V, std::size_t N>
[[gnu::always_inline]] inline void Advance(LanesOf<V, N>& g, V (&r)[N]) {
  for (std::size_t h = 0; h < N; ++h) {
    const V sum = g.s0[h] + g.s3[h];
    r[h] = ((sum << 23) | (sum >> 41)) + g.s0[h];
    const V t = g.s1[h] << 17;
    g.s2[h] ^= g.s0[h];
    g.s3[h] ^= g.s1[h];
    g.s1[h] ^= g.s2[h];
    g.s0[h] ^= g.s3[h];
    g.s2[h] ^= t;
    g.s3[h] = (g.s3[h] << 45) | (g.s3[h] >> 19);
  }
}

template <class V, std::size_t N>
[[gnu::always_inline]] inline void FillBits32With(std::uint32_t* out, std::size_t count) {
  static_assert(sizeof(LanesOf<V, N>) == sizeof(Lanes));
  LanesOf<V, N> g;  // a local copy stays in registers
  std::memcpy(&g, &lanes, sizeof g);
  const std::size_t room = Bits32Room(count);
  for (std::size_t b = 0; b < room; b += 2 * kLanes) {
    V r[N];
    Advance(g, r);
    // Each 64-bit output gives two words. One copy per vector: GCC sends a copy of the whole array through
    // the stack.
    for (std::size_t h = 0; h < N; ++h) std::memcpy(out + b + h * (sizeof(V) / 4), &r[h], sizeof(V));
  }
  std::memcpy(&lanes, &g, sizeof g);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// All four lanes in one AVX2 register halve the instructions of a block; the baseline build cannot assume
// AVX2, so the processor is asked once.
using Quad = std::uint64_t __attribute__((vector_size(32)));
static_assert(kLanes == 4);

__attribute__((target("avx2"))) void FillBits32Avx2(std::uint32_t* out, std::size_t count) {
  FillBits32With<Quad, 1>(out, count);
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

}  // namespace

namespace detail {
std::uint64_t buffer[kBuffered];
std::size_t used = kBuffered;

void Refill() {
  Lanes g = lanes;  // a local copy stays in registers
  for (std::size_t b = 0; b < kBuffered; b += kLanes) {
    Pair r[kPairs];
    Advance(g, r);
    std::memcpy(buffer + b, r, sizeof r);
  }
  lanes = g;
  used = 0;
}
}  // namespace detail

void Seed(std::uint64_t seed) {
  lanes = Seeded(seed);
  detail::used = detail::kBuffered;
  haveSpare = false;
}

void SetSeedOverride(std::optional<std::uint64_t> seed) {
  seedOverride = seed;
}

void Randomize() {
  if (seedOverride) {
    Seed(*seedOverride);
    return;
  }
  const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const auto steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Seed(wall ^ Rotl(steady, 32));
}

double Gaussian(double mean, double sd) {
  if (haveSpare) {
    haveSpare = false;
    return mean + sd * spare;
  }
  double u, v, q;
  do {
    u = 2 * Uniform() - 1;
    v = 2 * Uniform() - 1;
    q = u * u + v * v;
  } while (q >= 1 || q == 0);
  const double f = std::sqrt(-2 * std::log(q) / q);
  spare = v * f;
  haveSpare = true;
  return mean + sd * u * f;
}

void FillBits32(std::uint32_t* out, std::size_t count) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (HaveAvx2()) {
    FillBits32Avx2(out, count);
    return;
  }
#endif
  FillBits32With<Pair, kPairs>(out, count);
}

std::uint32_t Threshold32(double p) {
  if (!(p > 0)) return 0;
  const double bound = std::ceil(p * 0x1.0p32);  // exact: a power-of-two scaling
  if (bound >= 0x1.0p32) return 0xffffffffu;
  return static_cast<std::uint32_t>(bound);
}

}  // namespace Random
