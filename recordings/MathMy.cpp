/*
 * Shared numeric helpers: plain abs, min and max, a clipped exponential, a power taken through
 * logarithms, Gaussian elimination on 1-based fixed arrays, a 2x2 solver by Cramer's rule, one
 * step of a second-order low-pass, and a checked truncation to int32. No function keeps state
 * between calls. The solvers report failure through their return value and fill their outputs with
 * fixed values.
 */
#include "MathMy.h"

#include <cmath>
#include <limits>
#include <utility>

namespace MathMy {

double AbsValue(double x) {
  return x >= 0 ? x : -x;
}
double MaxReal(double a, double b) {
  return a > b ? a : b;
}
double MinReal(double a, double b) {
  return a < b ? a : b;
}
int32_t MaxInt(int32_t a, int32_t b) {
  return a > b ? a : b;
}
int32_t MinInt(int32_t a, int32_t b) {
  return a < b ? a : b;
}

double SmallerMagnitude(double a, double b) {
  return AbsValue(a) <= AbsValue(b) ? a : b;
}

// Above 20 the result is held at e^20 (about 4.85e8), so a large argument never overflows. Below
// -20 it drops to exactly 0, not to e^-20.
double ExpClipped(double x) {
  if (x < -20.0) return 0.0;
  if (x > 20.0) return std::exp(20.0);
  return std::exp(x);
}

double PowerReal(double x, double y) {
  return std::exp(y * std::log(x));
}

bool GaussSolve(int n, const GaussMatrix& A, const GaussVector& B, GaussVector& X, double* smallestPivot) {
  if (n < 1 || n > kGaussMaxN) return false;
  // The solver works on copies, so A stays intact for notePivot, which compares each pivot with
  // A's original diagonal.
  GaussMatrix a = A;
  GaussVector b = B;
  // On every failure path X[1..n] is zeroed and the pivot measure set to 0, so a caller never sees
  // a partial solution.
  auto fail = [&] {
    for (int i = 1; i <= n; ++i) X[i] = 0.0;
    if (smallestPivot) *smallestPivot = 0.0;
    return false;
  };
  if (smallestPivot) *smallestPivot = 1.0;
  auto notePivot = [&](int j) {
    if (!smallestPivot) return;
    const double scale = AbsValue(A[j][j]);
    const double ratio = scale > 0.0 ? AbsValue(a[j][j]) / scale : 0.0;
    if (ratio < *smallestPivot) *smallestPivot = ratio;
  };

  // Forward elimination runs over columns 1..n-1. Column n has no rows below it, so its pivot is
  // only noted after the loop.
  for (int j = 1; j < n; ++j) {
    if (AbsValue(a[j][j]) < 1e-20) {
      // Only rows below the pivot are candidates. Without one a tiny pivot is still used; a zero one means
      // the system is singular.
      int f = j + 1;
      while (f <= n && a[f][j] == 0.0) ++f;
      if (f <= n) {
        for (int k = j; k <= n; ++k) std::swap(a[j][k], a[f][k]);
        std::swap(b[j], b[f]);
      } else if (a[j][j] == 0.0) {
        return fail();
      }
    }
    notePivot(j);
    for (int i = j + 1; i <= n; ++i) {
      // Example: a[j][j] = 2 and a[i][j] = 4 give factor -2, so twice row j is subtracted from row
      // i. The zero in column j is written directly rather than computed.
      const double factor = -a[i][j] / a[j][j];
      a[i][j] = 0.0;
      for (int k = j + 1; k <= n; ++k) a[i][k] += factor * a[j][k];
      b[i] += factor * b[j];
    }
  }

  notePivot(n);
  // Back substitution runs from row n upward, so every X[k] with k > i is final when row i uses
  // it.
  for (int i = n; i >= 1; --i) {
    // Only a[n][n] can be zero here, since every earlier pivot was made non-zero or failed during
    // elimination.
    if (a[i][i] == 0.0) return fail();
    double sum = b[i];
    for (int k = i + 1; k <= n; ++k) sum -= a[i][k] * X[k];
    X[i] = sum / a[i][i];
    // A tiny pivot can drive an unknown to infinity or NaN; that fails the whole solve.
    if (!std::isfinite(X[i])) return fail();
  }
  return true;
}

bool Solve2x2(const std::array<double, 4>& M, const std::array<double, 2>& R, std::array<double, 2>& X) {
  double m11 = M[0], m12 = M[1];
  const double m21 = M[2], m22 = M[3];
  double r1 = R[0];
  const double r2 = R[1];
  // Adding row 2 to row 1 leaves both the solution and the determinant unchanged, but lifts a
  // near-zero m11.
  if (AbsValue(m11) < 1e-8) {
    m11 += m21;
    m12 += m22;
    r1 += r2;
  }
  const double det = m11 * m22 - m21 * m12;
  // Both unknowns by Cramer's rule: dividing by m11 would blow up when the row add leaves it near zero.
  if (std::isfinite(det) && AbsValue(det) > 1e-8) {
    const double x1 = (r1 * m22 - m12 * r2) / det;
    const double x2 = (m11 * r2 - m21 * r1) / det;
    if (std::isfinite(x1) && std::isfinite(x2)) {
      X = {x1, x2};
      return true;
    }
  }
  X = {kSingular2x2, kSingular2x2};
  return false;
}

void LowPass2Step(int32_t mode, double& y, double& z, double a, double b, double dt, double x) {
  // In mode 1 a single rate a is used for both, which makes the filter critically damped.
  if (mode == 1) b = a;
  // Example: a = b = 0.5 per ms with dt = 1 ms gives 1.0, so y jumps straight to x and z keeps its
  // old value.
  if (dt * (a + b) >= 1.0) {
    y = x;
    return;
  }
  // z is the rate of change of y. It is updated first, and y then moves by the new z, which makes
  // the step semi-implicit.
  z += dt * (a * b * (x - y) - (a + b) * z);
  y += dt * z;
}

// The value is truncated before the range test, so 2147483647.9 still fits. NaN and infinities
// fail the finite check.
bool TruncToInt32(double v, int32_t& out) {
  const double t = std::trunc(v);
  if (!std::isfinite(t) || t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(t);
  return true;
}

}  // namespace MathMy
