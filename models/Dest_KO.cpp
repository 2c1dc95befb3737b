/*
 * The gate's rates use the potential measured from NaKVOffset.
 */
#include "Dest_KO.h"

TDestexheK::KineticsArray TDestexheK::Kinetics(double Vm) const {
  const double Vr = Vm - Owner->Props.NaKVOffset;
  return {FromRates(0.032 * Vtrap(15 - Vr, 5), 0.5 * ExpClamped((10 - Vr) / 40))};
}
