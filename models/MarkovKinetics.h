#pragma once
// Kinetic schemes of the Markov sodium channels: the rate matrices of the "Brenk" and allosteric schemes,
// their steady state and the step of the occupancies. Potentials in mV, rates in 1/ms, times in ms. States
// are 0-based here (state k of a scheme at index k - 1).
#include <string_view>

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

// Open probability: state 1 of the "Brenk" schemes; O (state 6) of the allosteric schemes, plus O' (state 19)
// in "Milescu-26".
double OpenProbability(Scheme scheme, const LinearVector& P);

}  // namespace MarkovKinetics
