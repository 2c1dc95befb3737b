/*
 * Fills a NeuronProperties record in three stages: base values, then a stage that zeroes the
 * conductances, writes shared values and calls the setter kFamilies lists for ModelName, then the
 * resurgent sodium stage. Because setters run after the zeroing, a family writes only what it
 * differs by; afterwards EK2, EKM and EKD still at 0 take EK and RestMode 0 becomes 2.
 * Compartments must be set beforehand, since ByMode, TwoPointAreaFactor and SetBrenk read it. A
 * ModelName with no entry keeps only the base and shared values.
 */
#include "SetNrnParsO.h"

#include <string_view>

#include "ChannelO.h"

namespace {

// Value of a field that differs by integration mode: "1-point" takes the first, "2-points" the second, other
// modes leave the field as it was.
void ByMode(const NeuronProperties& p, double& field, double onePoint, double twoPoints) {
  // Any other string, "2-p-MainenSejn" included, keeps the field.
  if (p.Compartments == "1-point")
    field = onePoint;
  else if (p.Compartments == "2-points")
    field = twoPoints;
}

// Area of the soma when a dendrite takes part of the membrane.
double TwoPointAreaFactor(const NeuronProperties& p) {
  // With the base DendRatio 37/13 ≈ 2.846: 5.846 / 8.692 ≈ 0.673; a ratio of 0 gives 1.
  return (3 + p.DendRatio) / (3 + 2 * p.DendRatio);
}

void SetCalmar(NeuronProperties& p) {
  p.gNa = 120;
  p.gK = 36;
  p.gL = 0.3;
  p.Vrest = -0.06;
  p.EL = -0.05;
  p.NaKVOffset = -60;
  p.ENa = 0.05;
  p.ENaR = 0.05;
  p.EK = -0.077;
  // EK was written on the line above, so EKM copies -0.077.
  p.EKM = p.EK;
  p.NaRates = {0.1, 25, 10, 1, 4, 0, 18, 0, 0.07, 0, 20, 0, 1, 30, 10, -1};
  p.KRates = {0.01, 10, 10, 0.125, 0, 80};
  p.KnAfterSpike = 0.72;
  p.RefractoryPeriod = 0.00195;
  p.NasFactor = -0.02;
  // TauGLMode 1 makes TauM follow from gL; RestMode 1 finds Vrest by relaxation.
  p.TauGLMode = 1;
  p.RestMode = 1;
  p.NaModel = "Calmar";
  p.NaRModel = "Calmar";
}

// No TauGLMode here, so the shared 2 stands: gL follows from TauM.
void SetDestexhe(NeuronProperties& p) {
  p.gNa = 7;
  p.gK = 10;
  p.gKM = 0.5;
  p.gCaH = 1;
  p.gKCa = 1.5;
  p.NaKVOffset = -63;
  p.ENa = 0.05;
  p.ENaR = 0.05;
  p.EK = -0.09;
  p.EKM = p.EK;
  p.NaRates = {0.32, 13, 4, 1, -0.28, 40, -5, 1, 0.128, 17, 18, 0, 4, 40, 5, -1};
  p.KnAfterSpike = 0.5;
  p.NasFactor = -0.02;
  p.NaModel = "Calmar";
  p.NaRModel = "Calmar";
}

void SetMigliore(NeuronProperties& p) {
  p.gNa = 32;
  p.gK = 10;
  p.gKA = 0;
  p.ENa = 0.055;
  p.EK = -0.072;
  // Only "1-point" (0.17) and "2-points" (0.07) write KnAfterSpike.
  ByMode(p, p.KnAfterSpike, 0.17, 0.07);
  p.NasFactor = -0.1;
  p.NaModel = "Migliore";
  p.NaRModel = "Migliore";
}

void SetCummins(NeuronProperties& p) {
  p.gNa = 35;
  p.gK = 2.1;
  p.gL = 0.14;
  p.EL = -0.0543;
  p.NaKVOffset = 0;
  p.ENa = 0.06294;
  p.ENaR = 0.06294;
  p.EK = -0.09234;
  p.gNaR = 6.9;
  p.NasFactor = -0.4;
  p.NaModel = "Cummins";
  p.NaRModel = "Cummins";
}

void SetChow(NeuronProperties& p) {
  p.Area = 1e-4;
  // With the base DendRatio the area becomes about 0.673e-4 cm².
  if (p.Compartments == "2-points") p.Area = p.Area * TwoPointAreaFactor(p);
  p.gNa = 30;
  p.gK = 40;
  p.gL = 0.1;
  p.Vrest = -0.06;
  p.NaKVOffset = 0;
  p.ENa = 0.045;
  p.EK = -0.08;
  ByMode(p, p.KnAfterSpike, 0.45, 0);
  p.RefractoryPeriod = 0.0014;
  p.TauGLMode = 1;
  // RestMode 2 makes EL follow from Vrest.
  p.RestMode = 2;
  p.NaModel = "Chow";
  p.NaRModel = "Chow";
}

void SetNaundorf(NeuronProperties& p) {
  p.Area = 1e-4;
  p.gNa = 35;
  p.gK = 9;
  p.gL = 0.1;
  p.Vrest = -0.065;
  p.EL = -0.065;
  p.NaKVOffset = 0;
  p.ENa = 0.055;
  p.EK = -0.09;
  ByMode(p, p.KnAfterSpike, 0.68, 0.66);
  p.RefractoryPeriod = 0.0014;
  p.TauGLMode = 1;
  p.RestMode = 2;
  // The Naundorf sodium channel shifts its activation by (0.1 - AHPGate) x 10 mV, so an AHP gate
  // at 0 gives +1 mV.
  p.NaundorfCoupling = 10;
  p.NaModel = "Naundorf";
  // An empty name chooses no resurgent class name.
  p.NaRModel = "";
}

void SetWhite(NeuronProperties& p) {
  p.Cm = 0.0015;
  p.Area = 1e-4;
  p.gNa = 20;
  p.gCaH = 0.025;
  p.gK = 3.65;
  p.gAHP = 0.18;
  p.gL = 0.02;
  p.EL = -0.07;
  p.ENa = 0.045;
  p.ECa = 0.12;
  p.EK = -0.095;
  p.TauGLMode = 1;
  p.RestMode = 1;
  p.NaModel = "White";
  p.NaRModel = "";
}

void SetWhite2(NeuronProperties& p) {
  p.Cm = 0.0015;
  p.Area = 1e-4;
  p.gL = 0.03;
  p.EL = -0.065;
  p.Vrest = -0.065;
  p.ENa = 0.05;
  p.TauGLMode = 1;
  p.RestMode = 3;
  // With the threshold model on, the later stage zeroes gNa and gNaR, then gives White2 gNa = 6.
  p.IsThresholdModel = 1;
  // EL is set above, so this gives 0.015 + 0.065 = 0.08 V.
  p.ThetaHypBase = 0.015 - p.EL;
  p.ThetaHypScale = 0;
  p.NaModel = "White2";
  p.NaRModel = "";
}

void SetShu(NeuronProperties& p) {
  // TShuNa subtracts this 14 mV as well as 5 mV; TShuNaR subtracts only the 5.
  p.KineticsVShift = 14;
  p.Area = 1e-4;
  if (p.Compartments == "2-points") p.Area = p.Area * TwoPointAreaFactor(p);
  p.gNaR = 20;
  p.gNa = 20;
  p.gK = 2;
  p.gL = 0.05;
  p.Vrest = -0.065;
  p.NaKVOffset = 0;
  p.ENa = 0.06;
  p.EK = -0.09;
  ByMode(p, p.KnAfterSpike, 0.91, 1.0);
  p.RefractoryPeriod = 0.0014;
  p.TauGLMode = 1;
  p.RestMode = 2;
  p.NaRBlock = 0;
  p.NaModel = "Shu";
  p.NaRModel = "Shu";
}

void SetBazhenov(NeuronProperties& p) {
  p.Cm = 0.00075;
  p.Area = 1e-4;
  p.gNaR = 0;
  p.gNa = 3450;
  p.gK = 200;
  p.gL = 0.0618;
  p.Vrest = -0.065;
  p.ENa = 0.06;
  p.EK = -0.09;
  p.KnAfterSpike = 0.5;
  p.RefractoryPeriod = 0.0014;
  p.ThetaHypBase = 0.004;
  p.TauGLMode = 1;
  p.RestMode = 2;
  // NaRModel is not written here, so it keeps what the record held before.
  p.NaModel = "Bazhenov";
}

void SetBrenk(NeuronProperties& p) {
  p.Cm = 0.0007;
  p.TauM = 0.0144;
  // An input resistance of 39 MOhm.
  if (p.Compartments == "1-point")
    p.Area = p.TauM / p.Cm / 39000;
  else if (p.Compartments == "2-points" || p.Compartments == "2-p-MainenSejn")
    p.Area = p.TauM / p.Cm / 39000 * TwoPointAreaFactor(p);
  p.gNaR = 0;
  p.gNa = 2.28;
  p.gK = 0.76;
  p.gKA = 4.36;
  p.gKM = 0.76;
  p.gKD = 0.095;
  p.gAHP = 0.6;
  p.gH = 0.0057;
  p.Vrest = -0.065;
  p.ENa = 0.065;
  p.EK2 = -0.07;
  p.EK = -0.07;
  p.EKM = -0.08;
  p.EKD = -0.095;
  p.EH = -0.017;
  p.Temperature = 309;
  p.KnAfterSpike = 0.262;
  p.Kn2AfterSpike = 0.473;
  p.KAaAfterSpike = 0.743;
  p.KAbAfterSpike = 0.691;
  p.RefractoryPeriod = 0.0015;
  p.dADP = 0.0177;
  p.dAHP = 0.0177;
  p.HAfterSpike = 0.002;
  p.KDmAfterSpike = 0.96;
  p.TauGLMode = 2;
  p.RestMode = 2;
  p.NaModel = "Brenk";
  p.NaMarkovScheme = "Brenk-4";
  p.NaRModel = "Brenk";
  p.NaRMarkovScheme = "Brenk-4";
}

// Setter of one ModelName; kFamilies is scanned in order and the first matching name wins.
struct FamilyDefaults {
  std::string_view name;
  void (*set)(NeuronProperties&);
};
constexpr FamilyDefaults kFamilies[] = {
    {"Calmar", SetCalmar}, {"Destexhe", SetDestexhe}, {"Migliore", SetMigliore}, {"Cummins", SetCummins},
    {"Chow", SetChow},     {"Naundorf", SetNaundorf}, {"White", SetWhite},       {"White2", SetWhite2},
    {"Shu", SetShu},       {"Bazhenov", SetBazhenov}, {"Brenk", SetBrenk},
};

}  // namespace

void SetNeuronDefaults(NeuronProperties& p) {
  p.Cm = 0.001;
  p.DendRatio = 37.0 / 13.0;
  p.DendCoupling = 1;
  p.Vrest = -0.064;
  p.TauM = 0.021;
  // The area whose leak conductance Cm / TauM totals 1.3 nS.
  p.Area = 1.3 * p.TauM / p.Cm * 1e-6;
  // 0.001 / 0.021 ≈ 0.0476 mS/cm² over an area of 2.73e-5 cm².
  p.gL = p.Cm / p.TauM;
  p.gLDend = p.gL;
  p.ELDend = p.Vrest;
  p.Faraday = 96485;
  p.GasConstant = 8.314;
  p.Temperature = 309;
  p.ShellDepth = 1e-4;
  p.CaRest = 0.00024;
  p.ReservedCa = 2;
  p.TauCa = 0.005;
  // Run last so the family values override these base values.
  SetNeuronDefaultsByModel(p);
}

void SetNeuronDefaultsByModel(NeuronProperties& p) {
  // Any value set since the last call is lost here.
  NeuronO::SynapticReversal = -0.065;
  // Every maximal conductance starts at 0, so a family turns on only the channels it gives a
  // density.
  p.gNa = p.gNaR = p.gK = p.gKM = p.gKA = p.gKD = p.gCaH = 0;
  p.gKCa = p.gADP = p.gAHP = p.gCaT = p.gSpare = p.gNaP = p.gH = 0;
  p.EK2 = p.EKM = p.EKD = 0;
  p.EADP = 0.12;
  p.EK = -0.07;
  p.dADP = p.dAHP = 0.0177;
  p.TauADP = 0.01;
  p.dKM = 0.175;
  p.KDhFactor = -0.3;
  p.NasFactor = 0;
  p.RefractoryPeriod = 0;
  p.Mg = 2;
  p.ENMDA = 0;
  p.KineticsVShift = 0;
  p.TauGLMode = 2;
  p.PredictorCorrector = 1;

  // Names with no entry, such as "Passive", run no setter.
  for (const auto& family : kFamilies) {
    if (family.name == p.ModelName) {
      family.set(p);
      break;
    }
  }

  if (p.EK2 == 0) p.EK2 = p.EK;
  if (p.EKM == 0) p.EKM = p.EK;
  if (p.EKD == 0) p.EKD = p.EK;
  // RestMode and IsThresholdModel are not reset in this stage, so a reused record keeps a previous
  // family's values.
  if (p.RestMode == 0) p.RestMode = 2;
  if (p.IsThresholdModel == 1) {
    p.gNa = 0;
    p.gNaR = 0;
  }
  // Threshold models other than "Passive" reset to -0.04 V; all others to Vrest.
  p.ResetV = (p.IsThresholdModel == 1 && p.ModelName != "Passive") ? -0.04 : p.Vrest;
  if (p.ModelName == "White2") {
    p.gNa = 6;
    p.ResetV = -0.065;
  }
  p.ReservedTheta = 0.0041;
  p.ThetaTau = 0.002;
  p.ThetaAfterSpike = 0.05;
  p.ThetaSlope = 0.8;
  // Runs last because it reads NaRModel and ENa as the family left them.
  SetResurgentNaDefaults(p);
}

void SetResurgentNaDefaults(NeuronProperties& p) {
  p.NaRVOffset = -60;
  p.NaRRates = {0.043, 30, 3.85, 1, 0.52, 0, 65, 0, 0.042, 0, 8.6, 0, 0.5, 65, 12, -1};
  // This overwrites every family's ENaR: Calmar's 0.05 becomes 0.031.
  p.ENaR = 0.031;
  if (p.NaRModel == "Cummins") {
    p.NaRVOffset = 0;
    p.NaRRates = {1.032,   -6.99,  14.87, -1, 5.79,  -130.4, -22.9, -1,
                  0.06435, -73.26, -3.72, -1, 0.135, -10.28, 9.093, -1};
    // Cummins takes its ENa, 0.06294 V.
    p.ENaR = p.ENa;
  }
}
