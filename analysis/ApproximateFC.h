#pragma once
// The calibration surfaces z(I, G): the calibration table read into arrays, least-squares fits of a chosen
// form for one feature, and the value and derivatives of a surface anywhere in the (I, G) plane, continued
// linearly along rays from the centre of the calibrated rectangle outside it. GUI thread only.
#include <array>
#include <cstdint>
#include <string>

namespace ApproximateFC {

// z = q1 x^2 + q2 y^2 + k1 x y + b1 x + k2 y + b2 with x = I (pA), y = G (nS); the calibrated rectangle; the
// means over the calibration rows.
struct TSurface {
  double q1 = 0, q2 = 0, k1 = 0, b1 = 0, k2 = 0, b2 = 0;
  double Imin = 0, Imax = 0, Gmin = 0, Gmax = 0;
  double MeanI = 0, MeanG = 0, MeanZ = 0, MeanZ2 = 0;
};

inline constexpr int kMaxCalibrationRows = 10000;
using CalArray = std::array<double, kMaxCalibrationRows + 1>;

// One entry per column of the calibration table, rows 1..CalCount.
extern CalArray CalI, CalG, CalVT, CalDV, CalSubV, CalPulseV, CalNegPulseDur, CalDVdt;
extern std::int32_t CalCount;

struct TSaturation {
  double UnderPulseVT = 0;  // pA, for feature type 4
  double UnderPulseV = 0;   // pA, for feature type 6
  double GScale = 0;        // nS
};
extern TSaturation Saturation;

// The calibration table of the current directory into the arrays. A missing or empty table gives the warning
// "Warning! Calibration has not been done yet!"; a malformed row is named (file, line) and changes nothing;
// rows beyond 10000 are not used (with a warning). Blank lines are skipped.
bool ReadCalibrationTable();

// Row k's I, G and feature of `type` (3..8); z = 0 for another type.
void CalibrationPoint(std::int32_t k, int type, double& I, double& G, double& z);

// Reads the table, captures Saturation and fits `surface` by the form of the options. False, with a warning,
// when the table cannot be read, the type is not 3..8, the normal matrix is singular for its scale, a
// coefficient is not finite or the calibrated rectangle has no width or height; `surface` is kept then.
bool FitSurface(int type, TSurface& surface);

// The rectangle (always containing I = 0, G = 0) and the means of the calibration rows for feature `type`.
void CalibrationRanges(int type, TSurface& surface);

double QuadraticSurfaceValue(const TSurface& s, double x, double y);
// Inside the closed rectangle the polynomial; outside it continued linearly along the ray from the centre.
double SurfaceValue(const TSurface& s, double x, double y);
double SurfaceDerivX(const TSurface& s, double x, double y);
double SurfaceDerivY(const TSurface& s, double x, double y);
double SurfaceDerivXX(const TSurface& s, double x, double y);
double SurfaceDerivXY(const TSurface& s, double x, double y);
double SurfaceDerivYY(const TSurface& s, double x, double y);

// I and G of the calibration row whose features (of the option types) are nearest to z1, z2 (and z3 with "If
// use 3"); I and G are kept when no row is nearer than 1e8.
void NearestCalibrationPoint(double& I, double& G, double z1, double z2, double z3);

// A feature type control's integer part; 0 when it is not a type 3..8.
int FeatureTypeOf(double control);

// "subV", "PulseV-VT", ... for messages.
std::string FeatureName(int type);

}  // namespace ApproximateFC
