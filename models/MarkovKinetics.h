#pragma once
// Kinetic schemes of the Markov sodium channels: the rate matrices of the "Brenk" and allosteric schemes,
// their steady state and the step of the occupancies. Potentials in mV, rates in 1/ms, times in ms. States
// are 0-based here (state k of a scheme at index k - 1).
#include <memory>
#include <string_view>
#include <vector>

#include "ChannelO.h"

namespace MarkovKinetics {

enum class Scheme { Brenk4, Brenk3, BrenkVTh, Milescu13, Milescu26, Carter12, Refused };

// "Brenk" schemes by name. Any name other than "Brenk-3" and "Brenk-VT(h)" runs "Brenk-4"; the resurgent slot
// has no "Brenk-VT(h)" (its threshold variable belongs to the transient slot) and runs "Brenk-4" for it too.
Scheme BrenkScheme(std::string_view name, bool transientSlot);
// Allosteric schemes by name; Refused for any other name (their rates are undefined).
Scheme AllostericScheme(std::string_view name);
// Number of states; 0 for Refused.
int StateCount(Scheme scheme);
bool IsAllosteric(Scheme scheme);

// M[i][j]: rate from state i to state j (i != j) at v (mV), 0 where no transition exists; M[i][i] = 0. Only
// the first StateCount rows and columns are written. shift is subtracted from v in every voltage term; vth is
// the threshold variable of "Brenk-VT(h)" (read by that scheme only).
void BuildRates(Scheme scheme, double v, double shift, double vth, LinearMatrix& M);

// The "Brenk" rate function R(tauMax, k, V0, tauMin) (time constants in ms; tauMax 888: no upper bound).
double BrenkRate(double tauMax, double k, double V0, double tauMin, double v, double shift);

// Balance of the n states under M, summing to 1, by SolveLinearSystem. Rounding residue below zero is
// cleared; when the elimination fails or gives a clearly negative or non-finite occupancy, the long-time
// limit of the occupancy step is taken instead. P[n..] is left alone.
void SteadyState(int n, const LinearMatrix& M, LinearVector& P);

// Advances the occupancies by dt (ms) at the constant rates M. The step is the Crank-Nicolson substep
// (I - h/2 Q)^-1 (I + h/2 Q), Q the generator, repeated 2^k times with h = dt / 2^k small enough that
// h x (largest exit rate) <= kMaxRateStep; then every factor is a non-negative column-stochastic matrix, so
// the occupancies stay in [0, 1] and keep their sum (renormalised against rounding). Long runs of substeps
// are taken by squaring the substep matrix. No division by a rate. dt that is not a positive number leaves P
// unchanged.
inline constexpr double kMaxRateStep = 0.5;
// Where fewer operations, the step takes substeps of the strong-stability-preserving third-order Runge-Kutta
// method instead, with h x (largest exit rate) <= kMaxExplicitRateStep: convex combinations of forward-Euler
// substeps, non-negative and conserving alike; a small scheme takes up to five times as many.
inline constexpr double kMaxExplicitRateStep = 0.5;
void StepOccupancies(int n, const LinearMatrix& M, double dt, LinearVector& P);

// Exact occupancy propagator exp(G dt) of the n states at the constant rates M (G the generator acting on the
// occupancy vector), written column-major to E (n x n values: E[j * n + i] is the occupancy of state i after
// dt from state j alone). Uniformisation: on the scaled step h = dt / 2^s with c = h x (largest exit rate) <=
// 1, exp(hG) = e^-c exp(hG + cI) and hG + cI has no negative entry, so its power series adds only
// non-negative terms and is summed until the omitted tail is below 1e-18; then s squarings. Every column is
// renormalised against rounding. dt that is not a positive number, or no transition at all, gives the
// identity.
void Propagator(int n, const LinearMatrix& M, double dt, double* E);

// Propagators of one scheme and one step dt (ms) on a grid of potentials u = v - shift (mV), for the step
// of the allosteric schemes: a step there costs a few n x n multiply-adds instead of dozens of substeps.
// Between grid points the four nearest propagators are blended by cubic interpolation in u (error of order
// kTableStepMv^4, far below the accuracy of the rates); a blend may leave rounding-size negative occupancies,
// which are cleared before the sum is restored to 1.
inline constexpr double kTableFirstMv = -151;
inline constexpr double kTableLastMv = 101;
inline constexpr double kTableStepMv = 0.5;
struct PropagatorTable {
  Scheme scheme = Scheme::Refused;
  int n = 0;
  double dt = 0;  // ms
  int points = 0;
  // points blocks of n x n values as Propagator writes them; block k for u = kTableFirstMv + k x
  // kTableStepMv.
  std::vector<double> E;
};
// An empty table (n = 0) for a scheme that is not allosteric or a dt that is not a positive number.
PropagatorTable BuildPropagatorTable(Scheme scheme, double dt);
// The process-wide table for (scheme, dt), built on first request; tables are immutable once built and shared
// by every channel that asks, in any thread. nullptr where BuildPropagatorTable gives an empty table.
std::shared_ptr<const PropagatorTable> SharedPropagatorTable(Scheme scheme, double dt);
// Advances P by the table's step at u (mV). False, leaving P unchanged, when u lies outside the part of the
// grid that interpolation covers (or is not a number), or the result is unusable; the caller then steps by
// StepOccupancies.
bool StepByTable(const PropagatorTable& table, double u, LinearVector& P);

// Open probability: state 1 of the "Brenk" schemes; O (state 6) of the allosteric schemes, plus O' (state 19)
// in "Milescu-26".
double OpenProbability(Scheme scheme, const LinearVector& P);

}  // namespace MarkovKinetics
