// The firing-clamp tables as the viewer reads them back: the calibration table with a surface fitted from it
// in every form and evaluated inside and far outside its rectangle, and "TrueAndEstimated_I_G.dat".
// Input: calibration table, estimates file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/ApproximateFC.h"
#include "analysis/EstimateFC.h"
#include "analysis/FCOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  const auto parts = FuzzSupport::Parts(data, size, 2);
  FuzzSupport::WriteFile(AnalyzeFC::kCalibrationTable, parts[0]);
  FuzzSupport::WriteFile(EstimateFC::kEstimatesFile, parts[1]);

  for (std::int32_t form = FCOptions::kCylindrical; form <= FCOptions::kQuadratic; ++form) {
    FCOptions::Form1.Form = form;
    ApproximateFC::TSurface s;
    const int type = 3 + static_cast<int>(parts[0].size() % 6);
    if (ApproximateFC::FitSurface(type, s))
      for (double x : {-1e6, -40.0, 0.0, 55.5, 1e6})
        for (double y : {-1e3, 0.0, 2.5, 1e3}) {
          volatile double v = ApproximateFC::SurfaceValue(s, x, y) + ApproximateFC::SurfaceDerivX(s, x, y) +
                              ApproximateFC::SurfaceDerivY(s, x, y);
          (void)v;
        }
  }
  double I = 0, G = 0;
  ApproximateFC::NearestCalibrationPoint(I, G, -60, 10, 0);
  EstimateFC::ReadTrueAndEstimated();
  std::remove(AnalyzeFC::kCalibrationTable);
  std::remove(EstimateFC::kEstimatesFile);
  return 0;
}
