#pragma once
// The artifacts subprotocol: estimates during the trace the conductance G1 of the recording electrode and the
// potential corrected for the drop across it and the amplifier's own compensation G2 (series resistance
// 1/G1 + 1/G2). G1 is adapted step by step so that the corrected potential agrees with a one-step prediction
// from low-pass filtered potential and current. It records V_corr and G1 of every step in ArtifactsVcorr and
// ArtifactsG1 and changes neither the command nor the reading.
//
// Where the resistances are undefined (G1 at 0 or -0.01, an overflow), a step keeps G1 and V_est and records
// the reading itself as V_corr.
#include <string>

namespace Artifacts {

// Starts a trace: filters at Vus and 0, G1 := -G2, FilterFactor from AcqTime and tau_filt 0.05 ms (1 where
// AcqTime / tau_filt would not settle, see OnlineComp::FilterFactor).
void ArtifactsInit();
void ArtifactsStep();

// Why Art's settings cannot run a trace with "Artifacts" checked, or empty.
std::string ArtifactsRefusal();

}  // namespace Artifacts
