#pragma once
// The "Noise" subprotocol: a fluctuating current xI (pA) and a fluctuating conductance xG (nS, reversal Vus),
// two independent Ornstein-Uhlenbeck processes advanced by one Euler step per control step:
//   xI := xI - AcqTime / tau_I * xI + sqrt(2 AcqTime / tau_I) * sgm_I * r1
//   xG likewise with r2, drawn after r1;  CommandI += xI - (MembraneV - Vus) * xG.
// Both draws come from Random::Gaussian every step, whatever the amplitudes, so a seeded trace is the same
// sequence with any settings.
#include <string>

namespace NoiseO {

// xI, xG := 0 and the per-step factors of the present Noise record and AcqTime. A process with sgm 0 stays at
// exactly 0 whatever its tau.
void NoiseInit();

void NoiseStep();

// Why a trace with "Noise" checked cannot run, else empty. A process with sgm other than 0 needs a finite tau
// above AcqTime / 2: below it the Euler step grows without bound.
std::string NoiseRefusal();

}  // namespace NoiseO
