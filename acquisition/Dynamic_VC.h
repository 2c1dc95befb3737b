#pragma once
// The "Dynamic VC" protocol (protocol 5): the rig runs with a voltage-clamp amplifier, ai0 carrying its
// current, ai1 the real potential and ao0 the holding potential Vh. Instead of other card code the protocol
// swaps the window's scales, offsets and limits for voltage-clamp ones, so the ordinary card step delivers
// the amplifier's current in MembraneV and sends CommandI as the holding potential. Vh follows a first-order
// law driven by the measured current and the cell's input conductance PP.G_L.
//
// Installing and restoring pair up: DynVcInit keeps the eight globals it replaces (whoever calls it has just
// copied the window's ordinary values into them) and switches the charts once, through
// EngineSinks::DynVcLayout; DynVcRestore puts them back and switches the charts back, and does nothing when
// nothing is installed.
//
// The law multiplies Vh - Vh* by 1 + k (1 - G_cell / G_L) per step, so it runs away for a cell conducting
// less than G_L or a large |k|. Vh is bounded by the ordinary "Vmin, mV=" .. "Vmax, mV=": leaving that range
// (or not being finite) ends the law for the trace, Vh0 is held, and one warning is kept for after the trace.
#include <string>

namespace Dynamic_VC {

void DynVcInit();
void DynVcRestore();
void DynVcStep();

// True from DynVcInit to DynVcRestore.
bool Installed();
// The ordinary limits kept by the last DynVcInit (they bound Vh).
double KeptVmin();
double KeptVmax();

// Why the present DynVC, PP.G_L and limits cannot run a "Dynamic VC" trace (only when it is the chosen
// protocol), or empty.
std::string DynVcRefusal();

}  // namespace Dynamic_VC
