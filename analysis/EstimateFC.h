#pragma once
// Estimation of the input current I and conductance G of every meander by inverting the calibration surfaces
// at the measured features, their corrections, the excitatory and inhibitory conductances they imply, and the
// file "TrueAndEstimated_I_G.dat". GUI thread only.
#include <array>
#include <cstdint>

#include "AnalyzeFC.h"

namespace EstimateFC {

extern double InvEps;            // convergence tolerance
extern double InvMinAngle;       // least sine of the angle between the gradients of z1 and z2
extern std::int32_t InvMaxIter;  // iteration limit
// Whether the last estimation split G into GE and GI; settings that allow no split leave them at 0, which the
// estimations window must not draw as if they had been measured.
extern bool SplitEstimated;
extern double VsynConc;      // mM, concentration state of the dynamic reversal potential
extern double VsynConcRate;  // its rate, the second state of the second-order filter

// 1 for a meander whose inversion did not converge or whose compensation has no value: it is reported as
// I = 0, G = 0. Entries 1..MeanderCount of the last estimation.
extern std::array<std::uint8_t, AnalyzeFC::kMaxMeander + 1> MeanderNotEstimated;

inline constexpr const char* kEstimatesFile = "TrueAndEstimated_I_G.dat";

enum class Estimation {
  Estimated,   // I and G of every meander (those that gave none as 0), the file and the plot
  NoMeander,   // the sweep has no complete meander: the plot is cleared and the file holds no rows
  Refused,     // the settings are refused, with a warning; nothing changed
  NotWritten,  // the file could not be written (told); the plot shows the estimates
};

// The whole estimation for the meanders of the last analysed sweep: inversion, compensation, conductances,
// the file and the plot. Refused settings: feature types outside 3..8, "w to filter z1,z2" not inside
// (-1, 1), a surface without spread for the three-surface inversion, type-6 saturation with PP.G_L <= 0.
// Settings that allow no split into GE and GI (D = 0, tau2 < 0) leave I and G estimated and those columns 0.
// No meander is not told here: the caller knows which recording it was.
Estimation RunEstimation();
// Meanders of the last estimation that gave an estimate (MeanderNotEstimated = 0), of 1..MeanderCount.
std::int32_t EstimatedMeanderCount();

// The feature of meander k by type 3..8; 0 for another type.
double MeanderFeature(int type, std::int32_t k);
double SaturationCorrection(int type, double Gtot);

// I and G carry the start point in and the result out: the result when it converged, else 0 and 0. True
// when it converged.
bool InvertTwoSurfaces(double& I, double& G, double z1, double z2);
bool InvertThreeSurfaces(double& I, double& G, double z1, double z2, double z3);

// False when the compensation has no value (a division by zero); the estimates are then left as they were.
bool CompensateEstimate(std::int32_t k);
bool TauGCompensation(std::int32_t k);

// GE, GI, Vsyn and the potential from GE and GI for every meander. False, with a warning naming the setting,
// when the conductances cannot be split (D = 0) or tau2 < 0: those four are then 0.
bool BuildEstimatedTimeCourses();
double DynamicReversalPotential(std::int32_t k, double G);

bool WriteTrueAndEstimated();
// The file back into the meander arrays; MeanderCount := its rows. A missing file or a malformed line
// (named) changes nothing.
bool ReadTrueAndEstimated();

}  // namespace EstimateFC
