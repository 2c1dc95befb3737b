#include "MarkovKinetics.h"

#include <cmath>
#include <mutex>

namespace MarkovKinetics {

Scheme BrenkScheme(std::string_view name, bool transientSlot) {
  if (name == "Brenk-3") return Scheme::Brenk3;
  if (name == "Brenk-VT(h)" && transientSlot) return Scheme::BrenkVTh;
  return Scheme::Brenk4;
}

Scheme AllostericScheme(std::string_view name) {
  if (name == "Milescu-13") return Scheme::Milescu13;
  if (name == "Milescu-26") return Scheme::Milescu26;
  if (name == "Carter-12") return Scheme::Carter12;
  return Scheme::Refused;
}

int StateCount(Scheme scheme) {
  switch (scheme) {
    case Scheme::Brenk4:
      return 4;
    case Scheme::Brenk3:
    case Scheme::BrenkVTh:
      return 3;
    case Scheme::Milescu13:
      return 13;
    case Scheme::Milescu26:
      return 26;
    case Scheme::Carter12:
      return 12;
    case Scheme::Refused:
      break;
  }
  return 0;
}

bool IsAllosteric(Scheme scheme) {
  return scheme == Scheme::Milescu13 || scheme == Scheme::Milescu26 || scheme == Scheme::Carter12;
}

double BrenkRate(double tauMax, double k, double V0, double tauMin, double v, double shift) {
  const double e = ExpClamped((v - V0 - shift) / k);
  const double a = tauMax == 888 ? 0 : 1 / (tauMax - tauMin);
  if (a + e == 0) return 0;
  return 1 / (tauMin + 1 / (a + e));
}

namespace {

// Rate terms of the twelve-state allosteric core.
struct AllostericTerms {
  double alpha, beta, gamma, delta, kCO, kOC, kII, kIIr, kOI, kIO, a, b;
};

// States of the core relative to its first state: C1..C5, O, IC1..IC5, IO.
constexpr int kO = 5;
constexpr int kIC1 = 6;
constexpr int kIO = 11;

void AddCore(LinearMatrix& M, int o, const AllostericTerms& t) {
  for (int i = 0; i < 4; ++i) {
    M[o + i][o + i + 1] = (4 - i) * t.alpha;
    M[o + i + 1][o + i] = (i + 1) * t.beta;
    M[o + kIC1 + i][o + kIC1 + i + 1] = (4 - i) * t.alpha * t.a;
    M[o + kIC1 + i + 1][o + kIC1 + i] = (i + 1) * t.beta / t.b;
  }
  for (int i = 0; i < 5; ++i) {
    M[o + i][o + kIC1 + i] = t.gamma * IntPowerD(i, t.a);
    M[o + kIC1 + i][o + i] = t.delta / IntPowerD(i, t.b);
  }
  M[o + 4][o + kO] = t.kCO;
  M[o + kO][o + 4] = t.kOC;
  M[o + kIC1 + 4][o + kIO] = t.kII;
  M[o + kIO][o + kIC1 + 4] = t.kIIr;
  M[o + kO][o + kIO] = t.kOI;
  M[o + kIO][o + kO] = t.kIO;
}

void BuildBrenk(Scheme scheme, double v, double shift, double vth, LinearMatrix& M) {
  const auto R = [&](double tauMax, double k, double V0, double tauMin) {
    return BrenkRate(tauMax, k, V0, tauMin, v, shift);
  };
  // States: 0 open, 1 inactivated, 2 and 3 closed.
  M[0][1] = 3;
  M[0][2] = R(888, -2, -51, 1.0 / 3);
  switch (scheme) {
    case Scheme::Brenk3:
      M[1][2] = R(100, -1, -53, 1);
      M[2][0] = R(888, 1, -51, 1.0 / 3);
      break;
    case Scheme::BrenkVTh:
      M[1][2] = R(100, -2, -53, 1);
      M[2][0] = R(888, 0.2, 20 * vth - 55, 1.0 / 3);
      break;
    default:
      M[0][3] = R(888, -2, -57, 1.0 / 3);
      M[1][2] = R(100, -1, -53, 1);
      M[2][0] = R(888, 1, -42, 1.0 / 3);
      M[2][3] = R(100, -1, -60, 1);
      M[3][0] = R(888, 1, -51, 1.0 / 3);
      break;
  }
}

void BuildAllosteric(Scheme scheme, double v, double shift, LinearMatrix& M) {
  const auto E = [&](double k) { return ExpClamped((v - shift) * k); };
  AllostericTerms t;
  if (scheme == Scheme::Carter12) {
    t = {250 * E(1.0 / 24), 12 * E(-1.0 / 24), 0.01, 2, 250, 60, 250, 60, 8, 0.05, 2.51, 5.32};
  } else {
    t = {5.254 * E(0.01474),
         0.3454 * E(-0.08526),
         0.05954 * E(0.02803),
         0.01068 * E(-0.0427),
         85.07 * E(0.005784),
         5.895 * E(-0.01043),
         25.45 * E(0.005784),
         26.06 * E(-0.01043),
         1.805 * E(0.02803),
         0.004182 * E(-0.0427),
         0.71098,
         8.1799};
  }
  AddCore(M, 0, t);
  if (scheme == Scheme::Milescu13) {
    M[kO][12] = 0.4008 * E(-0.01101);
    M[12][kO] = 0.0002073 * E(-0.03096);
  } else if (scheme == Scheme::Milescu26) {
    M[kO][12] = 0.426 * E(0.01496);
    M[12][kO] = 5.987e-5 * E(-0.06819);
    constexpr int o = 13;  // the second copy of the core, C1' .. IO'
    AddCore(M, o, t);
    M[0][o] = 0.03731 * E(0.1111);
    M[o][0] = 0.001808 * E(0.01301);
    M[kO][o + kO] = 1.059 * E(0.0802);
    M[o + kO][kO] = 0.05132 * E(-0.01791);
    M[o + kO][25] = 0.3355 * E(-0.02956);
    M[25][o + kO] = 0.01876 * E(0.01534);
  }
}

// Total exit rate of each state.
double ExitRates(int n, const LinearMatrix& M, LinearVector& out) {
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j)
      if (j != i) s += M[i][j];
    out[i] = s;
    largest = MaxD(s, largest);
  }
  return largest;
}

// A = I + c (diag(out) - M^T): an M-matrix with column sums 1 for c >= 0. Factored in place, without
// pivoting: every pivot stays >= 1, the multipliers and the off-diagonal entries of U stay <= 0, so the
// solves below add only non-negative terms.
void FactorShifted(int n, const LinearMatrix& M, const LinearVector& out, double c, LinearMatrix& A) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i][j] = i == j ? 1 + c * out[i] : -c * M[j][i];
  for (int i = 0; i < n - 1; ++i) {
    for (int r = i + 1; r < n; ++r) {
      if (A[r][i] == 0) continue;
      const double l = A[r][i] / A[i][i];
      A[r][i] = l;
      for (int col = i + 1; col < n; ++col) A[r][col] -= l * A[i][col];
    }
  }
}

void SolveFactored(int n, const LinearMatrix& LU, LinearVector& x) {
  for (int r = 1; r < n; ++r) {
    double s = x[r];
    for (int c = 0; c < r; ++c) s -= LU[r][c] * x[c];
    x[r] = s;
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = x[r];
    for (int c = r + 1; c < n; ++c) s -= LU[r][c] * x[c];
    x[r] = s / LU[r][r];
  }
}

// y = (I + c (M^T - diag(out))) x, non-negative for c x out <= 1.
void ApplyExplicit(int n, const LinearMatrix& M, const LinearVector& out, double c, const LinearVector& x,
                   LinearVector& y) {
  for (int i = 0; i < n; ++i) {
    double s = (1 - c * out[i]) * x[i];
    for (int j = 0; j < n; ++j)
      if (j != i) s += c * M[j][i] * x[j];
    y[i] = s;
  }
}

void Normalise(int n, LinearVector& P) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += P[i];
  if (!(s > 0) || !std::isfinite(s)) return;
  for (int i = 0; i < n; ++i) P[i] /= s;
}

struct Transition {
  int from;
  int to;
  double rate;
};

// One forward-Euler substep y = (I + h Q^T) x over the transition list; non-negative for h x out <= 1.
void EulerSubstep(int n, const Transition* t, int count, const LinearVector& keep, double h,
                  const LinearVector& x, LinearVector& y) {
  for (int i = 0; i < n; ++i) y[i] = keep[i] * x[i];
  for (int k = 0; k < count; ++k) y[t[k].to] += h * t[k].rate * x[t[k].from];
}

// m substeps of the strong-stability-preserving third-order Runge-Kutta method: convex combinations of Euler
// substeps, so each stays non-negative and keeps the sum.
void ListExplicitSteps(int n, const LinearMatrix& M, const LinearVector& out, double h, long m,
                       LinearVector& P) {
  Transition t[kMaxMarkovStates * kMaxMarkovStates];
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (j != i && M[i][j] != 0) t[count++] = {i, j, M[i][j]};
  LinearVector keep;
  for (int i = 0; i < n; ++i) keep[i] = MaxD(1 - h * out[i], 0);
  LinearVector u1, u2, e;
  for (long step = 0; step < m; ++step) {
    EulerSubstep(n, t, count, keep, h, P, u1);
    EulerSubstep(n, t, count, keep, h, u1, e);
    for (int i = 0; i < n; ++i) u2[i] = 0.75 * P[i] + 0.25 * e[i];
    EulerSubstep(n, t, count, keep, h, u2, e);
    for (int i = 0; i < n; ++i) P[i] = P[i] / 3 + 2.0 / 3 * e[i];
  }
}

// ListExplicitSteps for the small schemes, with the transitions as a dense matrix held in registers instead
// of a list: each state adds the same terms in the same order (by ascending source state), the absent ones as
// exact zeros, so the result is the same to the last bit.
template <int N>
void SmallExplicitSteps(const LinearMatrix& M, const LinearVector& out, double h, long m, LinearVector& P) {
  double rate[N][N];  // h x rate from state f to state i, at [i][f]
  double keep[N];
  for (int i = 0; i < N; ++i) {
    for (int f = 0; f < N; ++f) rate[i][f] = f != i && M[f][i] != 0 ? h * M[f][i] : 0;
    keep[i] = MaxD(1 - h * out[i], 0);
  }
  const auto euler = [&](const double* x, double* y) {
    for (int i = 0; i < N; ++i) {
      double s = keep[i] * x[i];
      for (int f = 0; f < N; ++f)
        if (f != i) s += rate[i][f] * x[f];
      y[i] = s;
    }
  };
  double p[N], u1[N], u2[N], e[N];
  for (int i = 0; i < N; ++i) p[i] = P[i];
  for (long step = 0; step < m; ++step) {
    euler(p, u1);
    euler(u1, e);
    for (int i = 0; i < N; ++i) u2[i] = 0.75 * p[i] + 0.25 * e[i];
    euler(u2, e);
    for (int i = 0; i < N; ++i) p[i] = p[i] / 3 + 2.0 / 3 * e[i];
  }
  for (int i = 0; i < N; ++i) P[i] = p[i];
}

void ExplicitSteps(int n, const LinearMatrix& M, const LinearVector& out, double h, long m, LinearVector& P) {
  if (n == 4) {
    SmallExplicitSteps<4>(M, out, h, m, P);
  } else if (n == 3) {
    SmallExplicitSteps<3>(M, out, h, m, P);
  } else {
    ListExplicitSteps(n, M, out, h, m, P);
  }
}

}  // namespace

void BuildRates(Scheme scheme, double v, double shift, double vth, LinearMatrix& M) {
  const int n = StateCount(scheme);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M[i][j] = 0;
  if (IsAllosteric(scheme))
    BuildAllosteric(scheme, v, shift, M);
  else if (n > 0)
    BuildBrenk(scheme, v, shift, vth, M);
}

void StepOccupancies(int n, const LinearMatrix& M, double dt, LinearVector& P) {
  if (n < 1 || n > kMaxMarkovStates || !(dt > 0) || !std::isfinite(dt)) return;
  LinearVector out;
  const double largest = ExitRates(n, M, out);
  if (!(largest > 0) || !std::isfinite(largest)) return;

  // Explicit substeps where they cost fewer operations than the factored ones (m x 3 (n + transitions)
  // against about (k + 2) n³ for k halvings of the implicit substep) or about a thousand at most; small
  // schemes then afford substeps up to five times finer.
  const double perSubstep = 4.0 * n;
  const double explicitSubsteps =
      MaxD(std::ceil(dt * largest / kMaxExplicitRateStep),
           MinD(std::ceil(dt * largest / (kMaxExplicitRateStep / 5)), std::floor(1000 / perSubstep)));
  const auto implicitHalvings = [&] { return MaxD(std::ceil(std::log2(dt * largest / kMaxRateStep)), 0); };
  const double explicitCost = explicitSubsteps * 3 * perSubstep;
  if ((explicitCost <= 3 * 1000 || explicitCost <= (implicitHalvings() + 2) * n * n * n) &&
      explicitSubsteps < 1e6) {
    const long m = long(explicitSubsteps);
    ExplicitSteps(n, M, out, dt / double(m), m, P);
    Normalise(n, P);
    return;
  }

  int halvings = 0;
  double h = dt;
  while (h * largest > kMaxRateStep && halvings < 200) {
    h *= 0.5;
    ++halvings;
  }
  LinearMatrix LU;
  FactorShifted(n, M, out, h / 2, LU);

  // Substeps one by one cost 2^k x 2n² against (k + 1) n³ for forming and squaring the substep matrix.
  if (halvings < 30 && 2.0 * std::ldexp(1.0, halvings) <= double(halvings + 1) * n) {
    const long substeps = 1L << halvings;
    LinearVector y;
    for (long s = 0; s < substeps; ++s) {
      ApplyExplicit(n, M, out, h / 2, P, y);
      SolveFactored(n, LU, y);
      for (int i = 0; i < n; ++i) P[i] = y[i];
    }
  } else {
    LinearMatrix T;  // column j: the substep applied to state j
    LinearVector e;
    LinearVector col;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) e[i] = i == j ? 1 : 0;
      ApplyExplicit(n, M, out, h / 2, e, col);
      SolveFactored(n, LU, col);
      for (int i = 0; i < n; ++i) T[i][j] = col[i];
    }
    LinearMatrix S;
    for (int k = 0; k < halvings; ++k) {
      for (int i = 0; i < n; ++i) {
        double* row = S[i].data();
        for (int j = 0; j < n; ++j) row[j] = 0;
        for (int m = 0; m < n; ++m) {
          const double t = T[i][m];
          if (t == 0) continue;
          const double* other = T[m].data();
          for (int j = 0; j < n; ++j) row[j] += t * other[j];
        }
      }
      T = S;
    }
    LinearVector y;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += T[i][j] * P[j];
      y[i] = s;
    }
    for (int i = 0; i < n; ++i) P[i] = y[i];
  }
  Normalise(n, P);
}

namespace {

constexpr int kMaxSquare = kMaxMarkovStates * kMaxMarkovStates;

void NormaliseColumns(int n, double* E) {
  for (int j = 0; j < n; ++j) {
    double* col = E + j * n;
    double s = 0;
    for (int i = 0; i < n; ++i) s += col[i];
    if (!(s > 0) || !std::isfinite(s)) continue;
    for (int i = 0; i < n; ++i) col[i] /= s;
  }
}

void Identity(int n, double* E) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) E[j * n + i] = i == j ? 1 : 0;
}

}  // namespace

void Propagator(int n, const LinearMatrix& M, double dt, double* E) {
  if (n < 1 || n > kMaxMarkovStates) return;
  Identity(n, E);
  LinearVector out;
  const double largest = ExitRates(n, M, out);
  if (!(dt > 0) || !std::isfinite(dt) || !(largest > 0) || !std::isfinite(largest)) return;

  int squarings = 0;
  double h = dt;
  while (h * largest > 1 && squarings < 4096) {
    h *= 0.5;
    ++squarings;
  }
  const double c = h * largest;

  // B = hG + cI, kept sparse: its diagonal and the transitions (from -> to, h x rate).
  LinearVector diagonal;
  for (int j = 0; j < n; ++j) diagonal[j] = c - h * out[j];
  Transition t[kMaxMarkovStates * kMaxMarkovStates];
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (j != i && M[i][j] != 0) t[count++] = {i, j, h * M[i][j]};

  // Terms up to the degree where the Poisson weight e^-c c^k / k! of the next one drops below 1e-18.
  int degree = 0;
  for (double weight = std::exp(-c); weight >= 1e-18 && degree < 200;) {
    ++degree;
    weight *= c / degree;
  }

  // Horner: S = I + B S / k for k = degree .. 1, column by column.
  double S[kMaxSquare];
  double column[kMaxMarkovStates];
  Identity(n, S);
  for (int k = degree; k >= 1; --k) {
    const double inverse = 1.0 / k;
    for (int col = 0; col < n; ++col) {
      double* s = S + col * n;
      for (int i = 0; i < n; ++i) column[i] = diagonal[i] * s[i];
      for (int m = 0; m < count; ++m) column[t[m].to] += t[m].rate * s[t[m].from];
      for (int i = 0; i < n; ++i) s[i] = column[i] * inverse;
      s[col] += 1;
    }
  }
  const double damping = std::exp(-c);
  for (int i = 0; i < n * n; ++i) S[i] *= damping;
  NormaliseColumns(n, S);

  double R[kMaxSquare];
  for (int k = 0; k < squarings; ++k) {
    for (int j = 0; j < n; ++j) {
      double* r = R + j * n;
      for (int i = 0; i < n; ++i) r[i] = 0;
      const double* sj = S + j * n;
      for (int m = 0; m < n; ++m) {
        const double a = sj[m];
        if (a == 0) continue;
        const double* sm = S + m * n;
        for (int i = 0; i < n; ++i) r[i] += a * sm[i];
      }
    }
    NormaliseColumns(n, R);
    for (int i = 0; i < n * n; ++i) S[i] = R[i];
  }
  for (int i = 0; i < n * n; ++i) E[i] = S[i];
}

PropagatorTable BuildPropagatorTable(Scheme scheme, double dt) {
  PropagatorTable table;
  if (!IsAllosteric(scheme) || !(dt > 0) || !std::isfinite(dt)) return table;
  const int n = StateCount(scheme);
  table.scheme = scheme;
  table.n = n;
  table.dt = dt;
  table.points = int(std::lround((kTableLastMv - kTableFirstMv) / kTableStepMv)) + 1;
  table.E.resize(std::size_t(table.points) * n * n);
  LinearMatrix M;
  for (int k = 0; k < table.points; ++k) {
    BuildRates(scheme, kTableFirstMv + k * kTableStepMv, 0, 0, M);
    Propagator(n, M, dt, table.E.data() + std::size_t(k) * n * n);
  }
  return table;
}

std::shared_ptr<const PropagatorTable> SharedPropagatorTable(Scheme scheme, double dt) {
  if (!IsAllosteric(scheme) || !(dt > 0) || !std::isfinite(dt)) return nullptr;
  static std::mutex guard;
  // A few step lengths per scheme are kept; a channel keeps its own table alive after it leaves this list.
  static std::vector<std::shared_ptr<const PropagatorTable>> kept;
  constexpr std::size_t kKeptTables = 8;
  const std::lock_guard<std::mutex> lock(guard);
  for (const auto& table : kept)
    if (table->scheme == scheme && table->dt == dt) return table;
  auto table = std::make_shared<const PropagatorTable>(BuildPropagatorTable(scheme, dt));
  if (kept.size() >= kKeptTables) kept.erase(kept.begin());
  kept.push_back(table);
  return table;
}

bool StepByTable(const PropagatorTable& table, double u, LinearVector& P) {
  const int n = table.n;
  if (n < 1 || n > kMaxMarkovStates || table.points < 4) return false;
  const double x = (u - kTableFirstMv) / kTableStepMv;
  if (!(x >= 1 && x <= table.points - 2)) return false;
  int k = int(x);
  if (k > table.points - 3) k = table.points - 3;
  const double w = x - k;
  // Cubic Lagrange weights of grid points k - 1 .. k + 2; they sum to 1, so every blend keeps the sum.
  const double weights[4] = {-w * (w - 1) * (w - 2) / 6, (w + 1) * (w - 1) * (w - 2) / 2,
                             -(w + 1) * w * (w - 2) / 2, (w + 1) * w * (w - 1) / 6};
  const std::size_t block = std::size_t(n) * n;
  const double* E0 = table.E.data() + std::size_t(k - 1) * block;
  const double* E1 = E0 + block;
  const double* E2 = E1 + block;
  const double* E3 = E2 + block;
  double y[kMaxMarkovStates] = {};
  for (int j = 0; j < n; ++j) {
    const double a0 = weights[0] * P[j];
    const double a1 = weights[1] * P[j];
    const double a2 = weights[2] * P[j];
    const double a3 = weights[3] * P[j];
    const int c = j * n;
    for (int i = 0; i < n; ++i) y[i] += a0 * E0[c + i] + a1 * E1[c + i] + a2 * E2[c + i] + a3 * E3[c + i];
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    y[i] = MaxD(y[i], 0);
    sum += y[i];
  }
  if (!(sum > 0) || !std::isfinite(sum)) return false;
  for (int i = 0; i < n; ++i) P[i] = y[i] / sum;
  return true;
}

void SteadyState(int n, const LinearMatrix& M, LinearVector& P) {
  if (n < 1 || n > kMaxMarkovStates) return;
  if (n == 1) {
    P[0] = 1;
    return;
  }
  LinearVector out;
  const double largest = ExitRates(n, M, out);

  LinearMatrix A;
  LinearVector B;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = 0; j < n; ++j) A[i][j] = j == i ? -out[i] : M[j][i];
    B[i] = 0;
  }
  for (int j = 0; j < n; ++j) A[n - 1][j] = 1;
  B[n - 1] = 1;

  LinearVector X;
  bool usable = SolveLinearSystem(n, A, B, X);
  for (int i = 0; usable && i < n; ++i) usable = X[i] > -1e-9;
  if (usable) {
    for (int i = 0; i < n; ++i) P[i] = MaxD(X[i], 0);
    Normalise(n, P);
    return;
  }

  // The long-time limit: implicit Euler steps far longer than the slowest relaxation, from equal occupancies.
  for (int i = 0; i < n; ++i) P[i] = 1.0 / n;
  if (!(largest > 0) || !std::isfinite(largest)) return;
  LinearMatrix LU;
  FactorShifted(n, M, out, 1e8 / largest, LU);
  for (int k = 0; k < 8; ++k) {
    SolveFactored(n, LU, P);
    Normalise(n, P);
  }
}

double OpenProbability(Scheme scheme, const LinearVector& P) {
  switch (scheme) {
    case Scheme::Brenk4:
    case Scheme::Brenk3:
    case Scheme::BrenkVTh:
      return P[0];
    case Scheme::Milescu13:
    case Scheme::Carter12:
      return P[5];
    case Scheme::Milescu26:
      return P[5] + P[18];
    case Scheme::Refused:
      break;
  }
  return 0;
}

}  // namespace MarkovKinetics
