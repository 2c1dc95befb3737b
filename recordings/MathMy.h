#pragma once
// Small numeric routines the analyses share: no state, no allocation.
#include <array>
#include <cstdint>

namespace MathMy {

double AbsValue(double x);
double MaxReal(double a, double b);
double MinReal(double a, double b);
int32_t MaxInt(int32_t a, int32_t b);
int32_t MinInt(int32_t a, int32_t b);

// Trunc(v) into `out` when it fits an int32; false (out unchanged) for a value out of range or not finite.
bool TruncToInt32(double v, int32_t& out);

// The argument nearer zero; the first one on a tie.
double SmallerMagnitude(double a, double b);

// e^x with the exponent clipped to [-20, 20], except that below -20 the result is 0.
double ExpClipped(double x);

// The factor a = sample interval / time constant by which one step of a first-order smoother,
// y += (x - y) a, moves. The recursion settles only for a below 2: at 2 or more, or for no number, the
// factor is 1 and the smoothed value follows its input.
inline bool FirstOrderSettles(double a) {
  return a < 2.0;
}
inline double FirstOrderFactor(double a) {
  return FirstOrderSettles(a) ? a : 1.0;
}

// x^y as e^(y ln x); meant for x > 0 (other bases give what the floating-point rules give).
double PowerReal(double x, double y);

// The least-squares fits use 1-based rows and columns; index 0 is never read.
inline constexpr int kGaussMaxN = 20;
using GaussMatrix = std::array<std::array<double, kGaussMaxN + 1>, kGaussMaxN + 1>;
using GaussVector = std::array<double, kGaussMaxN + 1>;

// Solves A X = B on the leading n x n block (n in 1..20) by elimination without row scaling; a row swap
// happens only when a pivot is below 1e-20 in magnitude. Returns false, with X[1..n] = 0, when n is out of
// range, a pivot is zero with no non-zero entry below it (singular system) or the solution is not finite.
// With `smallestPivot` set, it receives the smallest ratio of a pivot's magnitude to the magnitude of its own
// column's diagonal in A (0 for a zero diagonal): how near to singular the system is for its scale.
bool GaussSolve(int n, const GaussMatrix& A, const GaussVector& B, GaussVector& X,
                double* smallestPivot = nullptr);

// What Solve2x2 puts in both unknowns of a singular system; callers test for it.
inline constexpr double kSingular2x2 = -13.0;

// Solves m11 x1 + m12 x2 = r1, m21 x1 + m22 x2 = r2 with M = {m11, m12, m21, m22}. A singular (|det| <= 1e-8)
// or non-finite system gives kSingular2x2 in both unknowns and false.
bool Solve2x2(const std::array<double, 4>& M, const std::array<double, 2>& R, std::array<double, 2>& X);

// One semi-implicit Euler step of y'' + (a+b) y' + a b y = a b x (critically damped when a = b).
// Mode 1 uses a for both rates. When dt (a+b) >= 1 the output jumps to the input and z is kept.
void LowPass2Step(int32_t mode, double& y, double& z, double a, double b, double dt, double x);

}  // namespace MathMy
