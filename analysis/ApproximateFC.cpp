#include "ApproximateFC.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "AnalyzeFC.h"
#include "FCFiles.h"
#include "FCOptions.h"
#include "platform/text/TextNumbers.h"
#include "recordings/MathMy.h"
#include "recordings/Reading.h"

namespace ApproximateFC {

// Entry j holds row j of the table for j in 1..CalCount; the reader never writes entry 0.
CalArray CalI{}, CalG{}, CalVT{}, CalDV{}, CalSubV{}, CalPulseV{}, CalNegPulseDur{}, CalDVdt{};
// Changes only on a successful read: a failed or empty read leaves the earlier rows and count in
// place.
std::int32_t CalCount = 0;
TSaturation Saturation;

namespace {

// The columns are, in file order, I, G, VT, DV, SubV, PulseV, NegPulseDur and DVdt, the order of
// the array at the end of ReadCalibrationTable.
constexpr int kCalColumns = 8;
// A pivot this much smaller than its column's own diagonal means the rows do not fix that coefficient: what
// elimination makes of it is round-off.
constexpr double kMinPivotRatio = 1e-10;

const CalArray* FeatureColumn(int type) {
  switch (type) {
    case FCOptions::kFeatureVT:
      return &CalVT;
    case FCOptions::kFeatureDV:
      return &CalDV;
    case FCOptions::kFeatureSubV:
      return &CalSubV;
    case FCOptions::kFeaturePulseV:
      return &CalPulseV;
    case FCOptions::kFeatureNegPulseDur:
      return &CalNegPulseDur;
    case FCOptions::kFeatureDVdt:
      return &CalDVdt;
    default:
      return nullptr;
  }
}

// The default also names kNearestPoint; FitSurface checks the form before naming it.
std::string FormName(std::int32_t form) {
  switch (form) {
    case FCOptions::kCylindrical:
      return "cylindrical";
    case FCOptions::kPlane:
      return "linear plane";
    case FCOptions::kQuadratic:
      return "quadratic";
    default:
      return "nearest point";
  }
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A NaN limit also counts as degenerate, since every comparison with it fails.
bool Degenerate(const TSurface& s) {
  return !(s.Imax > s.Imin) || !(s.Gmax > s.Gmin);
}

// A degenerate surface counts as inside everywhere, so the quadratic is used at every point and
// the finite differences below, whose step would be 0, are never reached.
bool Inside(const TSurface& s, double x, double y) {
  return Degenerate(s) || (s.Imin <= x && x <= s.Imax && s.Gmin <= y && y <= s.Gmax);
}

// Angle of (px, py) seen from (xc, yc), in (-pi/2, 3pi/2).
double AngleFromCentre(double px, double py, double xc, double yc) {
  // asin gives the right half in [-pi/2, pi/2]; a point left of the centre is mirrored to pi - a.
  const double a = std::asin((py - yc) / std::hypot(px - xc, py - yc));
  return px < xc ? std::numbers::pi - a : a;
}

}  // namespace

// The range check keeps the int conversion defined; truncation toward zero makes 3.9 give 3 and
// -0.5 give 0, which is no feature.
int FeatureTypeOf(double control) {
  if (!std::isfinite(control) || std::abs(control) > 1e6) return 0;
  const int type = static_cast<int>(std::trunc(control));
  return FCOptions::IsFeatureType(type) ? type : 0;
}

std::string FeatureName(int type) {
  switch (type) {
    case FCOptions::kFeatureVT:
      return "VT";
    case FCOptions::kFeatureDV:
      return "PulseV-VT";
    case FCOptions::kFeatureSubV:
      return "subV";
    case FCOptions::kFeaturePulseV:
      return "PulseV";
    case FCOptions::kFeatureNegPulseDur:
      return "NegPulseDur";
    case FCOptions::kFeatureDVdt:
      return "dVdt";
    default:
      return "no feature";
  }
}

// Blank lines are skipped; a single line that is not eight numbers rejects the whole table,
// leaving the arrays as they were, while rows past kMaxCalibrationRows are dropped with a warning
// and the rest used.
bool ReadCalibrationTable() {
  const std::string path = AnalyzeFC::kCalibrationTable;
  std::string text;
  const Files::Result got = Reading::ReadWhole(path, text);
  if (got.IsFailed()) {
    FCOptions::Warn(got.message);
    return false;
  }
  std::vector<std::array<double, kCalColumns>> rows;
  std::size_t pos = 0, lineNumber = 0;
  std::string_view line;
  while (got.IsDone() && TextNumbers::NextLine(text, pos, line)) {
    ++lineNumber;
    if (IsBlank(line)) continue;
    if (rows.size() == static_cast<std::size_t>(kMaxCalibrationRows)) {
      std::string m = "\"" + path + "\" holds more than ";
      TextNumbers::AppendInt(m, kMaxCalibrationRows);
      m += " rows; the rows from line ";
      TextNumbers::AppendInt(m, static_cast<long long>(lineNumber));
      FCOptions::Warn(m + " on were not used.");
      break;
    }
    std::array<double, kCalColumns> row{};
    if (FCFiles::ParseRow(line, row) != kCalColumns) {
      FCOptions::Warn(FCFiles::Where(path, lineNumber) +
                      " is not a row of eight numbers; the calibration table was not read.");
      return false;
    }
    rows.push_back(row);
  }
  if (rows.empty()) {
    FCOptions::Warn("Warning! Calibration has not been done yet!");
    FCOptions::ProcessEvents();
    return false;
  }
  CalArray* columns[kCalColumns] = {&CalI,    &CalG,      &CalVT,          &CalDV,
                                    &CalSubV, &CalPulseV, &CalNegPulseDur, &CalDVdt};
  // Row j of the file goes to entry j + 1.
  for (std::size_t j = 0; j < rows.size(); ++j)
    for (int c = 0; c < kCalColumns; ++c) (*columns[c])[j + 1] = rows[j][static_cast<std::size_t>(c)];
  CalCount = static_cast<std::int32_t>(rows.size());
  return true;
}

// An out-of-range k leaves I, G and z untouched.
void CalibrationPoint(std::int32_t k, int type, double& I, double& G, double& z) {
  if (k < 0 || k > kMaxCalibrationRows) return;
  const auto j = static_cast<std::size_t>(k);
  I = CalI[j];
  G = CalG[j];
  const CalArray* column = FeatureColumn(type);
  z = column ? (*column)[j] : 0;
}

void CalibrationRanges(int type, TSurface& s) {
  s.Imin = s.Imax = s.Gmin = s.Gmax = 0;
  s.MeanI = s.MeanG = s.MeanZ = s.MeanZ2 = 0;
  for (std::int32_t j = 1; j <= CalCount; ++j) {
    double x = 0, y = 0, z = 0;
    CalibrationPoint(j, type, x, y, z);
    s.Imin = std::min(s.Imin, x);
    s.Imax = std::max(s.Imax, x);
    s.Gmin = std::min(s.Gmin, y);
    s.Gmax = std::max(s.Gmax, y);
    // Running means: after rows with z = 4 and z = 6, MeanZ is 4 and then (1 * 4 + 6) / 2 = 5.
    s.MeanI = ((j - 1) * s.MeanI + x) / j;
    s.MeanG = ((j - 1) * s.MeanG + y) / j;
    s.MeanZ = ((j - 1) * s.MeanZ + z) / j;
    s.MeanZ2 = ((j - 1) * s.MeanZ2 + z * z) / j;
  }
}

bool FitSurface(int type, TSurface& surface) {
  const std::int32_t form = FCOptions::Form1.Form;
  if (!FCOptions::IsFeatureType(type)) {
    FCOptions::Warn(
        "The feature types are 3 to 8 (3-VT, 4-PulseV-VT, 5-subV, 6-PulseV, 7-NegPulseDur, 8-dVdt); "
        "no surface was fitted.");
    return false;
  }
  if (form < FCOptions::kCylindrical || form > FCOptions::kNearestPoint) {
    FCOptions::Warn("Unknown surface form; no surface was fitted.");
    return false;
  }
  if (!ReadCalibrationTable()) return false;
  // Refreshed on every successful read, the nearest-point form included.
  Saturation = {FCOptions::Form1.SaturationUnder, FCOptions::Form1.SaturationUnder,
                FCOptions::Form1.SaturationGScale};
  // The nearest-point form uses the table itself: surface is left unchanged.
  if (form == FCOptions::kNearestPoint) return true;

  // Basis functions of the form, in the order of their coefficients.
  enum Basis { kXX, kYY, kXY, kX, kY, kOne };
  static constexpr Basis kCylinder[] = {kXY, kX, kY, kOne};
  static constexpr Basis kPlaneBasis[] = {kX, kY, kOne};
  static constexpr Basis kQuad[] = {kXX, kYY, kXY, kX, kY, kOne};
  std::span<const Basis> basis = form == FCOptions::kCylindrical ? std::span<const Basis>(kCylinder)
                                 : form == FCOptions::kPlane     ? std::span<const Basis>(kPlaneBasis)
                                                                 : std::span<const Basis>(kQuad);
  const int m = static_cast<int>(basis.size());
  MathMy::GaussMatrix M{};
  MathMy::GaussVector r{}, c{};
  const double n = CalCount;
  for (std::int32_t j = 1; j <= CalCount; ++j) {
    double x = 0, y = 0, z = 0;
    CalibrationPoint(j, type, x, y, z);
    const double value[] = {x * x, y * y, x * y, x, y, 1.0};
    for (int a = 0; a < m; ++a) {
      const double fa = value[basis[static_cast<std::size_t>(a)]];
      // Each sum is divided by n, so the equations hold means of products and their size does not
      // grow with the row count.
      for (int b = 0; b < m; ++b) M[a + 1][b + 1] += fa * value[basis[static_cast<std::size_t>(b)]] / n;
      r[a + 1] += fa * z / n;
    }
  }
  // The constant basis comes last in every form; its diagonal is n terms of 1/n, set exactly to 1.
  M[m][m] = 1;

  double pivot = 0;
  const bool solved = MathMy::GaussSolve(m, M, r, c, &pivot);
  // A copy, so surface changes only on success; q1, q2 and k1 are zeroed for forms without them,
  // while b1, k2 and b2 are set by every form.
  TSurface fitted = surface;
  fitted.q1 = fitted.q2 = fitted.k1 = 0;
  double* target[6] = {&fitted.q1, &fitted.q2, &fitted.k1, &fitted.b1, &fitted.k2, &fitted.b2};
  // The Basis order matches target: for the cylindrical form c[1] goes to k1, c[2] to b1, c[3] to
  // k2 and c[4] to b2.
  for (int a = 0; a < m; ++a) *target[basis[static_cast<std::size_t>(a)]] = c[a + 1];
  CalibrationRanges(type, fitted);

  std::string why;
  if (!solved || pivot < kMinPivotRatio)
    why = "the calibration rows do not determine it (singular normal matrix)";
  else if (!std::isfinite(fitted.q1) || !std::isfinite(fitted.q2) || !std::isfinite(fitted.k1) ||
           !std::isfinite(fitted.b1) || !std::isfinite(fitted.k2) || !std::isfinite(fitted.b2) ||
           !std::isfinite(fitted.MeanZ2))
    why = "a coefficient is not a number";
  else if (Degenerate(fitted))
    why = "the calibrated rectangle has no width or no height (all rows at I = 0 or all at G = 0)";
  if (!why.empty()) {
    std::string msg = "The " + FormName(form) + " surface of " + FeatureName(type) + " (type ";
    TextNumbers::AppendInt(msg, type);
    FCOptions::Warn(msg + ") cannot be fitted: " + why + "; the previous surface is kept.");
    return false;
  }
  surface = fitted;
  return true;
}

double QuadraticSurfaceValue(const TSurface& s, double x, double y) {
  return s.q1 * x * x + s.q2 * y * y + s.k1 * x * y + s.b1 * x + s.k2 * y + s.b2;
}

double SurfaceValue(const TSurface& s, double x, double y) {
  if (Inside(s, x, y)) return QuadraticSurfaceValue(s, x, y);
  const double xc = (s.Imin + s.Imax) / 2, yc = (s.Gmin + s.Gmax) / 2;
  const double r = std::hypot(x - xc, y - yc);
  const double zc = QuadraticSurfaceValue(s, xc, yc);
  const double phi = AngleFromCentre(x, y, xc, yc);
  const double a1 = AngleFromCentre(s.Imax, s.Gmax, xc, yc);
  const double a2 = AngleFromCentre(s.Imin, s.Gmax, xc, yc);
  const double a3 = AngleFromCentre(s.Imin, s.Gmin, xc, yc);
  const double a4 = AngleFromCentre(s.Imax, s.Gmin, xc, yc);
  const double tanPhi = std::tan(phi);
  // Straight above or below the centre the tangent is huge (of either sign, by the rounding of pi/2).
  auto xOnEdge = [&](double yb) { return std::abs(tanPhi) >= 1e8 ? xc : (yb - yc) / tanPhi + xc; };
  double xb, yb;
  // The corner angles satisfy a4 < 0 < a1 < pi/2 < a2 < pi < a3 < 3pi/2; the last branch takes the
  // bottom edge, phi above a3 or at most a4.
  if (a4 < phi && phi <= a1) {
    xb = s.Imax;
    yb = tanPhi * (xb - xc) + yc;
  } else if (a1 < phi && phi <= a2) {
    yb = s.Gmax;
    xb = xOnEdge(yb);
  } else if (a2 < phi && phi <= a3) {
    xb = s.Imin;
    yb = tanPhi * (xb - xc) + yc;
  } else {
    yb = s.Gmin;
    xb = xOnEdge(yb);
  }
  const double zb = QuadraticSurfaceValue(s, xb, yb);
  const double rb = std::hypot(xb - xc, yb - yc);
  // At the edge r equals rb, so the extension meets the quadratic there without a step.
  return zc + (zb - zc) / rb * r;
}

double SurfaceDerivX(const TSurface& s, double x, double y) {
  if (Inside(s, x, y)) return 2 * s.q1 * x + s.k1 * y + s.b1;
  // Forward difference with a step of a thousandth of the calibrated width.
  const double h = (s.Imax - s.Imin) / 1000;
  return (SurfaceValue(s, x + h, y) - SurfaceValue(s, x, y)) / h;
}

double SurfaceDerivY(const TSurface& s, double x, double y) {
  if (Inside(s, x, y)) return 2 * s.q2 * y + s.k1 * x + s.k2;
  const double h = (s.Gmax - s.Gmin) / 1000;
  return (SurfaceValue(s, x, y + h) - SurfaceValue(s, x, y)) / h;
}

// Outside the rectangle the second derivatives are taken as 0.
double SurfaceDerivXX(const TSurface& s, double x, double y) {
  return Inside(s, x, y) ? 2 * s.q1 : 0;
}

double SurfaceDerivXY(const TSurface& s, double x, double y) {
  return Inside(s, x, y) ? s.k1 : 0;
}

double SurfaceDerivYY(const TSurface& s, double x, double y) {
  return Inside(s, x, y) ? 2 * s.q2 : 0;
}

void NearestCalibrationPoint(double& I, double& G, double z1, double z2, double z3) {
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  const CalArray* c1 = FeatureColumn(FeatureTypeOf(o.TypeZ1));
  const CalArray* c2 = FeatureColumn(FeatureTypeOf(o.TypeZ2));
  const CalArray* c3 = FeatureColumn(FeatureTypeOf(o.TypeZ3));
  if (!c1 || !c2 || (o.UseThree && !c3)) return;
  // A row farther than 1e8 from the measured features is never taken, and among equally near rows
  // the first is kept.
  double best = 1e8;
  for (std::int32_t k = 1; k <= CalCount; ++k) {
    const auto j = static_cast<std::size_t>(k);
    double d2 = ((*c1)[j] - z1) * ((*c1)[j] - z1) + ((*c2)[j] - z2) * ((*c2)[j] - z2);
    if (o.UseThree) d2 += ((*c3)[j] - z3) * ((*c3)[j] - z3);
    if (std::sqrt(d2) < best) {
      I = CalI[j];
      G = CalG[j];
      best = std::sqrt(d2);
    }
  }
}

}  // namespace ApproximateFC
