// The defaults of the six rigs, written through the controls so that their change handlers run as after a
// user's edit.
#include <QCheckBox>
#include <QComboBox>
#include <cmath>
#include <limits>

#include "DCUnit1.h"
#include "Init_DC.h"

namespace {

constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();

// One write per rig, in the order the writes are made; kKeep (or a null item) leaves the control as it is.
struct RigWrite {
  TDDSpinEdit* TDCForm1::*spin = nullptr;
  QCheckBox* TDCForm1::*check = nullptr;
  QComboBox* TDCForm1::*combo = nullptr;
  double value[6] = {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep};  // spin value; check box 0/1
  const char* item[6] = {};                                      // list item text
};

RigWrite Spin(TDDSpinEdit* TDCForm1::*m, double r0, double r1, double r2, double r3, double r4, double r5) {
  RigWrite w;
  w.spin = m;
  const double v[6] = {r0, r1, r2, r3, r4, r5};
  for (int i = 0; i < 6; ++i) w.value[i] = v[i];
  return w;
}

RigWrite Combo(QComboBox* TDCForm1::*m, const char* r0, const char* r1, const char* r2, const char* r3,
               const char* r4, const char* r5) {
  RigWrite w;
  w.combo = m;
  const char* v[6] = {r0, r1, r2, r3, r4, r5};
  for (int i = 0; i < 6; ++i) w.item[i] = v[i];
  return w;
}

RigWrite Check(QCheckBox* TDCForm1::*m, double r0, double r1, double r2, double r3, double r4, double r5) {
  RigWrite w = Spin(nullptr, r0, r1, r2, r3, r4, r5);
  w.check = m;
  return w;
}

constexpr double K = kKeep;
const char* const kNoItem = nullptr;

// Columns: "Real neuron", "Model cell", "Velmo", "R-C-circuit", "Dolin", "Brasko".
const RigWrite kRigWrites[] = {
    Spin(&TDCForm1::DDSpinEdit18, 3, 40, 1.8, 2.1, 2, 1.8),         // G_L, nS
    Spin(&TDCForm1::DDSpinEdit42, 3, 40, 3, 3, 3, 3),               // Area*10^5, cm^2
    Spin(&TDCForm1::DDSpinEdit43, 100, 12000, 100, 100, 100, 100),  // g_Na, nS
    Spin(&TDCForm1::DDSpinEdit44, 160, 16000, 160, 160, 160, 160),  // g_K, nS
    Combo(&TDCForm1::ComboBox5, "Brenk", "Chow", "Brenk", "Brenk", "Brenk", "Brenk"),
    Combo(&TDCForm1::ComboBox6, kNoItem, kNoItem, kNoItem, kNoItem, "Passive", kNoItem),
    Combo(&TDCForm1::ComboBox7, kNoItem, kNoItem, kNoItem, kNoItem, "Compensate G1 by Icom",
          "Compensate G1 by Icom"),
    Spin(&TDCForm1::DDSpinEdit45, -5, 0, -5, 0, 0, -5),                // dVshift, mV
    Spin(&TDCForm1::DDSpinEdit39, -6, 0, -14, -64, 0, 0),              // V_offset, mV
    Spin(&TDCForm1::DDSpinEdit38, 0, 0, 0, 0, 0, 0),                   // Icom_offset, pA
    Spin(&TDCForm1::DDSpinEdit25, 100, 200, 20, 2000, 100, 100),       // V_scale, mV/V
    Spin(&TDCForm1::DDSpinEdit26, 90, 400, 400, 200, 100, 90),         // Icom_scale, pA/V
    Spin(&TDCForm1::DDSpinEdit31, 900, 2000, 2000, 200, 100, 900),     // Ireal_scale, pA/V
    Spin(&TDCForm1::DDSpinEdit1, 50, 50, 20, 50, 20, 20),              // I_stim, pA
    Spin(&TDCForm1::DDSpinEdit4, 0.03, 0.03, 0.03, 0.06, 0.03, 0.03),  // AcqTime, ms
    Spin(&TDCForm1::DDSpinEdit27, 0.3, 0, 0.3, 0.3, 0.3, 0.3),         // dt_draw, ms
    Spin(&TDCForm1::DDSpinEdit30, -70, 0, -70, -70, -70, -60),         // Vus, mV
    Spin(&TDCForm1::DDSpinEdit46, -50, 10, -50, -50, -50, -50),        // FixedThreshold_TC, mV
    Spin(&TDCForm1::DDSpinEdit11, -75, 0, -75, -75, -75, -75),         // Vmin_FC, mV
    Spin(&TDCForm1::DDSpinEdit8, K, K, 200, 200, 200, 200),            // rate_FC, Hz
    Spin(&TDCForm1::DDSpinEdit12, K, K, 0.8, 1.2, 0.8, 0.8),           // PositivePulseCurrent_FC, nA
    Spin(&TDCForm1::DDSpinEdit13, K, K, 0.4, 0.6, 0.4, 0.4),           // NegativePulseCurrent_FC, nA
    Spin(&TDCForm1::DDSpinEdit51, K, K, 0.81, 0.81, 0.81, 0.81),       // PositivePulseDuration_FC, ms
    Check(&TDCForm1::CheckBox5, K, K, 0, 0, 0, 0),                     // Gel compensation
    Spin(&TDCForm1::DDSpinEdit27, K, K, 0, 0, 0, 0),                   // dt_draw again
    Spin(&TDCForm1::DDSpinEdit5, K, K, -40, -140, -40, -40),           // I_min, pA
    Spin(&TDCForm1::DDSpinEdit6, K, K, 40, 140, 40, 40),               // I_max, pA
    Spin(&TDCForm1::DDSpinEdit58, K, K, 0.035, 0.035, 0.035, 0.035),   // tau_Ifilt, ms
    Combo(&TDCForm1::ComboBox2, kNoItem, kNoItem, kNoItem, kNoItem, "No DAQ-card", kNoItem),
};

}  // namespace

void TDCForm1::ApplyRigDefaults() {
  // A series running keeps the results of its trials, which its caller reads when it has ended.
  if (!Hooks.SettingsHeld || !Hooks.SettingsHeld()) Init_DC::ResetResultsOfTrial();
  const int rig = RadioGroup1->ItemIndex();
  if (rig < 0 || rig > 5) return;
  for (const RigWrite& w : kRigWrites) {
    if (w.spin && !w.check && !std::isnan(w.value[rig])) (this->*w.spin)->SetValue(w.value[rig]);
    if (w.check && !std::isnan(w.value[rig])) (this->*w.check)->setChecked(w.value[rig] != 0);
    if (w.combo && w.item[rig]) {
      QComboBox* c = this->*w.combo;
      const int index = c->findText(QString::fromUtf8(w.item[rig]));
      if (index >= 0) c->setCurrentIndex(index);
    }
  }
  DDSpinEdit64->SetValue(DDSpinEdit1->GetValue());
}
