/*
 * Swaps the Init_DC scales, offsets and limits for voltage-clamp ones, runs the holding-potential
 * law each control step, and puts the window's values back afterwards. DynVcInit saves eight
 * globals into `kept` before overwriting them, DynVcStep reads the amplifier's current from
 * MembraneV and writes Vh into CommandI, and DynVcRestore copies `kept` back. The `installed` flag
 * makes the layout sink fire once per install and once per restore. The `tripped` flag stops the
 * law for the rest of a trace. DynVcRefusal is the check made before a trace.
 */
#include "Dynamic_VC.h"

#include <cmath>
#include <limits>

#include "EngineSinks.h"
#include "EngineWarnings.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "TextNumbers.h"

namespace Dynamic_VC {

using namespace Init_DC;

namespace {

// The window's ordinary values while the voltage-clamp ones are installed.
struct Kept {
  // The field order matches the positional brace list in DynVcInit, so reordering fields here
  // silently swaps saved values.
  double Icom_offset = 0, V_offset = 0, Icom_scale = 0, V_scale = 0, Ireal_scale = 0;
  double Vmin = 0, Vmax = 0, dVmax = 0;
};
Kept kept;
// Set by DynVcInit and cleared by DynVcRestore; it keeps a second DynVcInit from switching the
// charts again and makes DynVcRestore a no-op without a prior install.
bool installed = false;

// Set when the law pushes Vh out of range; only DynVcInit clears it, so Vh stays at Vh0 until the
// next trace is initialised.
bool tripped = false;

// With V_scale set to I_scale, Vmin..Vmax become the current that a ±10 V input can carry, e.g.
// I_scale 100 pA/V gives -1000..1000.
constexpr double kFullInputVolts = 10;  // the card's input range
constexpr double kNoStepLimit = 1000000;

void DescribeVhLeftRange(std::string& line, double timeMs) {
  line = "Dynamic VC: Vh left Vmin..Vmax at t=";
  TextNumbers::AppendFixed(line, timeMs, 0, 3);
  line += "ms; Vh0 held to the end of the trace";
}

std::string Quoted(const char* caption) {
  return std::string("\"") + caption + "\"";
}

}  // namespace

bool Installed() {
  return installed;
}
double KeptVmin() {
  return kept.Vmin;
}
double KeptVmax() {
  return kept.Vmax;
}

void DynVcInit() {
  if (!installed) EngineSinks::Notify(EngineSinks::DynVcLayout, true);
  installed = true;
  // Must run before the assignments below, since it captures the window's ordinary values just
  // copied into these globals.
  kept = {Icom_offset, V_offset, Icom_scale, V_scale, Ireal_scale, Vmin, Vmax, dVmax};
  Icom_offset = 0;
  // The channels change roles: the potential's offset and scale now describe the amplifier's
  // current, and the command's scale describes Vh.
  V_offset = DynVC.I_offset;
  Icom_scale = DynVC.Vh_scale;
  V_scale = DynVC.I_scale;
  Ireal_scale = DynVC.Vreal_scale;
  Vmin = -kFullInputVolts * V_scale;
  Vmax = kFullInputVolts * V_scale;
  dVmax = kNoStepLimit;
  DynVC.Vh = DynVC.Vh0;
  // The card's first write, before step 0, sends the holding potential too.
  CommandI = DynVC.Vh0;
  tripped = false;
  EngineSinks::Notify(EngineSinks::ProcessPendingMessages);
}

void DynVcRestore() {
  if (!installed) return;
  installed = false;
  EngineSinks::Notify(EngineSinks::DynVcLayout, false);
  Icom_offset = kept.Icom_offset;
  V_offset = kept.V_offset;
  V_scale = kept.V_scale;
  Icom_scale = kept.Icom_scale;
  Ireal_scale = kept.Ireal_scale;
  Vmin = kept.Vmin;
  Vmax = kept.Vmax;
  dVmax = kept.dVmax;
  EngineSinks::Notify(EngineSinks::ProcessPendingMessages);
}

void DynVcStep() {
  // Without a conductance there is no law: the cell is held at Vh0.
  if (PP.G_L == 0 || tripped) {
    DynVC.Vh = DynVC.Vh0;
    CommandI = DynVC.Vh;
    return;
  }
  // While installed, MembraneV holds the amplifier's current (ai0 through I_scale), so I_VC is a
  // current in pA.
  PreviousV = MembraneV;
  DynVC.I_VC = MembraneV;
  // The law only acts between t_StartStim and t_EndStim; outside that window Vh returns to Vh0.
  if (t_StartStim <= CurrentTime && CurrentTime < t_EndStim) {
    // pA divided by nS gives mV. With Vh=-60, VL=-70, I_VC=40 pA, G_L=5 nS and k=0.1, the result
    // is -60 + 0.1·(10 − 8) = -59.8.
    const double Vh = DynVC.Vh + DynVC.k * ((DynVC.Vh - DynVC.VL) - DynVC.I_VC / PP.G_L);
    // The bound uses the ordinary mV limits kept at install, not the current limits now in
    // Vmin/Vmax. A NaN Vh fails both comparisons and trips.
    if (Vh >= kept.Vmin && Vh <= kept.Vmax) {
      DynVC.Vh = Vh;
    } else {
      tripped = true;
      // Only the describing function and the time are stored here; the text is built when the
      // warnings are drained outside the loop.
      EngineWarnings::Record(DescribeVhLeftRange, CurrentTime);
      DynVC.Vh = DynVC.Vh0;
    }
  } else {
    DynVC.Vh = DynVC.Vh0;
  }
  CommandI = DynVC.Vh;
}

// Returns the first failing check as a user sentence, or empty; it checks nothing unless protocol
// 5 is chosen.
std::string DynVcRefusal() {
  if (Measurement::Choices.ProtocolItemIndex != 5) return {};
  const struct {
    const char* caption;
    double value;
  } fields[] = {{"VL, mV=", DynVC.VL},
                {"Vh0, mV=", DynVC.Vh0},
                {"k=", DynVC.k},
                {"I_scale, pA/V=", DynVC.I_scale},
                {"Vh_scale, mV/V=", DynVC.Vh_scale},
                {"Vreal_scale, pA/V=", DynVC.Vreal_scale},
                {"I_offset, pA=", DynVC.I_offset}};
  for (const auto& f : fields)
    if (!std::isfinite(f.value)) return Quoted(f.caption) + " on the \"Dynamic VC\" page must be a number.";
  if (!std::isfinite(PP.G_L))
    return "\"G_L, nS=\" on the \"PassiveProperties\" page must be a number: \"Dynamic VC\" divides by it.";
  if (DynVC.Vh_scale == 0)
    return "\"Vh_scale, mV/V=\" on the \"Dynamic VC\" page must not be 0: the holding potential is sent "
           "through it.";
  // Written as !(x > 0) so that NaN also fails.
  if (!(DynVC.I_scale > 0))
    return "\"I_scale, pA/V=\" on the \"Dynamic VC\" page must be above 0: it sets the current's range "
           "and scale.";
  // Compares against whatever Vmin/Vmax hold when it is called; the law later bounds Vh by the
  // values DynVcInit keeps from them.
  if (!(DynVC.Vh0 >= Vmin && DynVC.Vh0 <= Vmax))
    return "\"Vh0, mV=\" on the \"Dynamic VC\" page must lie within \"Vmin, mV=\" .. \"Vmax, mV=\" (" +
           TextNumbers::FormatFixed(Vmin, 0, 3) + " .. " + TextNumbers::FormatFixed(Vmax, 0, 3) +
           "); it is " + TextNumbers::FormatFixed(DynVC.Vh0, 0, 3) + ".";
  return {};
}

}  // namespace Dynamic_VC
