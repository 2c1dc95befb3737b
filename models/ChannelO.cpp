#include "ChannelO.h"

#include <algorithm>
#include <cmath>

bool SolveLinearSystem(int n, const LinearMatrix& A, const LinearVector& B, LinearVector& X) {
  if (n < 2 || n > kMaxMarkovStates) return false;
  LinearMatrix a;
  LinearVector b;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) a[r][c] = A[r][c];
    b[r] = B[r];
  }
  for (int i = 0; i < n - 1; ++i) {
    if (std::fabs(a[i][i]) < 1e-20) {
      int k = i + 1;
      while (k < n && a[k][i] == 0) ++k;
      if (k == n) return false;
      for (int c = i; c < n; ++c) std::swap(a[i][c], a[k][c]);
      std::swap(b[i], b[k]);
    }
    for (int r = i + 1; r < n; ++r) {
      const double f = -a[r][i] / a[i][i];
      a[r][i] = 0;
      for (int c = i + 1; c < n; ++c) a[r][c] += f * a[i][c];
      b[r] += f * b[i];
    }
  }
  if (a[n - 1][n - 1] == 0) return false;
  LinearVector x;
  x[n - 1] = b[n - 1] / a[n - 1][n - 1];
  for (int r = n - 2; r >= 0; --r) {
    double s = b[r];
    for (int c = r + 1; c < n; ++c) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  for (int r = 0; r < n; ++r)
    if (!std::isfinite(x[r])) return false;
  for (int r = 0; r < n; ++r) X[r] = x[r];
  return true;
}

double DualExpPeakFactor(double a, double b) {
  if (a == b) return a * std::exp(-1.0);
  const double L = std::log(a / b);
  return (ExpClamped(-a * L / (a - b)) - ExpClamped(-b * L / (a - b))) * a * b / (b - a);
}

bool DualExpRatesValid(double a, double b) {
  return std::isfinite(a) && std::isfinite(b) && a > 0 && b > 0;
}

bool DualExpSynapseStep(int kind, double& g, double& dg, double a, double b, double dt, double x) {
  if (kind == 1) b = a;
  if (!DualExpRatesValid(a, b)) return false;
  return DualExpSynapseStepWithFactor(g, dg, a, b, DualExpPeakFactor(a, b), dt, x);
}

bool DualExpSynapseStepWithFactor(double& g, double& dg, double a, double b, double F, double dt, double x) {
  if (!DualExpRatesValid(a, b) || !std::isfinite(dt) || dt <= 0 || !std::isfinite(x)) return false;
  if (!(F > 0) || !std::isfinite(F)) return false;
  const double target = x / F;
  if ((a + b) * dt < 1) {
    dg = dg + dt * (a * b * (target - g) - (a + b) * dg);
    g = g + dt * dg;
    return true;
  }
  // A step as long as the time constants: Euler would be unstable here, so the equation is integrated exactly
  // over the step with x held constant. With u = g - x/F the solution is a mix of e^-at and e^-bt; D is
  // (e^-a dt - e^-b dt) / (b - a), taken in a form that neither cancels as b approaches a nor overflows when
  // they are far apart.
  const double Ea = std::exp(-a * dt);
  const double Eb = std::exp(-b * dt);
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double D =
      hi == lo ? std::exp(-lo * dt) * dt : std::exp(-lo * dt) * -std::expm1(-(hi - lo) * dt) / (hi - lo);
  const double u0 = g - target;
  const double dg0 = dg;
  g = target + u0 * (Ea + a * D) + dg0 * D;
  dg = -a * b * D * u0 + (Eb - a * D) * dg0;
  return true;
}
