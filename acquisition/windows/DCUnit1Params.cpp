// The parameter controls of the main window: one table creates them, copies them into the globals before a
// trace, checks them for a trace and writes a parameter file back into them.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "DCUnit1.h"
#include "DCUnit1Table.h"
#include "Init_DC.h"
#include "MathMy.h"
#include "Measurement.h"
#include "NaKSubprotocol.h"
#include "Writing.h"

namespace DCUnit1 {

using namespace Init_DC;
using Measurement::WindowChoices;

namespace {

const std::vector<const char*> kModelNames{"Calmar", "Destexhe", "Brenk", "Migliore", "Cummins",
                                           "Chow",   "Naundorf", "White", "Shu",      "Passive"};

// Chained setters keep each row of the table on a line or two.
struct Row : ParamRow {
  // Sets the global that CopyRow fills with the control's value times s, and that ParamsToForm
  // divides by s on the way back. For example, "Epoch, s=" at 10 with scale 1000 writes Epoch =
  // 10000, and a file's Epoch 10000 shows as 10.
  Row& To(double* p, double s = 1) {
    real = p;
    scale = s;
    return *this;
  }
  // Truncating rows are copied through TruncToInt32. A value it cannot convert leaves the integer
  // unchanged. ControlsRefusal refuses such a value, and any negative count, before a trace.
  Row& Trunc(std::int32_t* p) {
    truncates = true;
    copyInt = p;
    return *this;
  }
  // Combo and radio rows store the item index plus offset. ListIndexFor subtracts the offset
  // again. For example, EC.Source with offset 1 gets 1 for item 0 and 2 for item 1.
  Row& Int(std::int32_t* p, int offset = 0) {
    copyInt = p;
    indexOffset = offset;
    return *this;
  }
  // Check rows only. In CopyRow a choice takes precedence over copyInt, so a row with a choice
  // never writes copyInt.
  Row& Choice(bool WindowChoices::*c) {
    choice = c;
    return *this;
  }
  // Written in addition to any choice or integer. These rows have no Back order, so a parameter
  // file never sets them.
  Row& Flag(bool* f) {
    flag = f;
    return *this;
  }
  // The combo's current text, or an empty string while no item is selected.
  Row& Text(std::string* s) {
    text = s;
    return *this;
  }
  // Receives 1000 / value, or 0 for a zero value. For example, tau_raise = 5 gives al = 200.
  Row& Reciprocal(double* p) {
    reciprocal = p;
    return *this;
  }
  // Only a positive order puts the row into BackRows. For check, combo and radio rows,
  // ParamsToForm reads `from` when given and copyInt otherwise. Spin rows always read their real
  // or copyInt.
  Row& Back(int order, std::int32_t* from = nullptr, OutOfList o = OutOfList::SelectNothing) {
    back = order;
    backInt = from;
    outOfList = o;
    return *this;
  }
  // Become the spin's MinValue and MaxValue in CreateParameterControls. ControlsRefusal enforces
  // them only with RefuseOutsideLimits on a truncating row.
  Row& Limits(double lo, double hi) {
    minValue = lo;
    maxValue = hi;
    return *this;
  }
  // A step of 0 means the spin's step comes from SpinIncrement(decimals) instead.
  Row& Step(double by) {
    increment = by;
    return *this;
  }
  // Written as !(v > 0), so a NaN is refused as well as zero and negatives.
  Row& Positive() {
    positive = true;
    return *this;
  }
  Row& NoZero(ZeroRefused when) {
    zeroRefused = when;
    return *this;
  }
  // Checked only inside ControlsRefusal's truncation branch, so it has no effect on a
  // non-truncating row.
  Row& RefuseOutsideLimits() {
    outsideLimitsRefused = true;
    return *this;
  }
  // Live rows get change signals from BindLiveRows. Their rule runs once per ApplyHeldEdits, after
  // every marked row has been copied. A row with no rule is only copied.
  Row& Live(void (TDCForm1::*rule)() = nullptr) {
    live = true;
    onLive = rule;
    return *this;
  }
};

// The fields every kind of row shares.
Row Base(CtlKind kind, const char* name, int page, const char* group, const char* caption, double value) {
  Row r;
  r.kind = kind;
  r.name = name;
  r.page = page;
  r.group = group;
  r.caption = caption;
  r.formValue = value;
  return r;
}

// The decimals set both the shown precision and, without a Step, the spin's increment.
Row Spin(TDDSpinEdit* TDCForm1::*m, const char* name, int page, const char* group, const char* caption,
         int decimals, double value) {
  Row r = Base(CtlKind::Spin, name, page, group, caption, value);
  r.spin = m;
  r.decimals = decimals;
  return r;
}

// A check row's start state is stored as formValue 1 or 0.
Row Check(QCheckBox* TDCForm1::*m, const char* name, int page, const char* group, const char* caption,
          bool checked) {
  Row r = Base(CtlKind::Check, name, page, group, caption, checked ? 1 : 0);
  r.check = m;
  return r;
}

// The start item index is stored as formValue.
Row Combo(QComboBox* TDCForm1::*m, const char* name, int page, const char* group, const char* caption,
          std::vector<const char*> items, int item) {
  Row r = Base(CtlKind::Combo, name, page, group, caption, item);
  r.combo = m;
  r.items = std::move(items);
  return r;
}

// The member pointer plus the quoted name, e.g. "DDSpinEdit64". That name is what FindRow,
// RowIndex and setObjectName use.
#define SPIN(n) &TDCForm1::DDSpinEdit##n, "DDSpinEdit" #n
#define CHECK(n) &TDCForm1::CheckBox##n, "CheckBox" #n
#define COMBO(n) &TDCForm1::ComboBox##n, "ComboBox" #n

// Page -1 keys the top strip's groups in groupGrids_.
constexpr int kTop = -1;

// Table order is the order of the grids' lines, of CopyControlsToGlobals, of ApplyHeldEdits and of
// ties in BackRows. Moving a row changes all four.
std::vector<ParamRow> BuildRows() {
  std::vector<ParamRow> rows;
  auto add = [&rows](const Row& r) { rows.push_back(r); };

  // ---- Top strip
  {
    // Items 4 ("SMOCs") and 5 ("Dynamic VC") are the indices that ControlsRefusal and ParamsToForm
    // test. The control is copied into Choices.ProtocolItemIndex but written back from Protocol.
    // The start value 1 is "Current-Clamp".
    Row r = Base(CtlKind::Radio, "RadioGroup2", kTop, "Protocol", "", 1);
    r.radio = &TDCForm1::RadioGroup2;
    r.items = {"BackGround", "Current-Clamp", "Passive Properties", "Tongue", "SMOCs", "Dynamic VC"};
    r.Int(&Measurement::Choices.ProtocolItemIndex).Back(30, &Protocol).Live(&TDCForm1::ProtocolChosen);
    add(r);
  }
  // Each subprotocol check goes into Measurement::Choices. A file checks it only when its If_
  // global equals 1.
  add(Check(CHECK(15), kTop, "SubProtocol", "Threshold-Clamp", false)
          .Choice(&WindowChoices::ThresholdClamp)
          .Back(31, &If_ThresholdClamp));
  add(Check(CHECK(16), kTop, "SubProtocol", "Firing-Clamp", false)
          .Choice(&WindowChoices::FiringClamp)
          .Back(32, &If_FiringClamp));
  add(Check(CHECK(17), kTop, "SubProtocol", "Artifacts", false)
          .Choice(&WindowChoices::Artifacts)
          .Back(33, &If_KillArtifacts));
  add(Check(CHECK(5), kTop, "SubProtocol", "Gel compensation", false)
          .Choice(&WindowChoices::GelCompensation)
          .Back(63, &If_CondCompensation));
  add(Check(CHECK(6), kTop, "SubProtocol", "Na and K channels", false)
          .Choice(&WindowChoices::NaAndK)
          .Back(34, &If_NaAndK)
          .Live(&TDCForm1::NaAndKChosen));
  // No Back order, so loading a parameter file leaves "Noise" as it is.
  add(Check(CHECK(14), kTop, "SubProtocol", "Noise", false).Choice(&WindowChoices::Noise));
  // This spin has no global, no count and no Back order. CopyRow, ControlsRefusal and ParamsToForm
  // therefore pass over it.
  add(Spin(SPIN(64), kTop, "I_stim", "I_stim, pA =", 0, 0));

  // ---- Measure
  add(Spin(SPIN(56), kMeasure, "", "Electrode's G1, nS:", 1, 0).To(&EC.G1).Back(61));

  // ---- Tongue
  const char* u = "Range of \"u\" amplitudes";
  const char* s = "Range of \"s\" amplitudes";
  // The Tongue ranges and times have no refusal rules; only the truncated step counts are checked.
  add(Spin(SPIN(19), kTongue, u, "u_min, mV=", 0, 0).To(&US.u_min).Back(21));
  add(Spin(SPIN(20), kTongue, u, "u_max, mV=", 0, 20).To(&US.u_max).Back(22));
  add(Spin(SPIN(21), kTongue, u, "Nu_steps=", 0, 9).Trunc(&US.Nu_steps).Back(25));
  add(Spin(SPIN(22), kTongue, s, "s_min=", 0, 0).To(&US.s_min).Back(23));
  add(Spin(SPIN(23), kTongue, s, "s_max=", 1, 4).To(&US.s_max).Back(24));
  add(Spin(SPIN(24), kTongue, s, "Ns_steps=", 0, 9).Trunc(&US.Ns_steps).Back(26));
  add(Spin(SPIN(55), kTongue, "Time", "T_pause, ms=", 0, 5000).To(&US.T_pause).Back(60));
  // Unlike DDSpinEdit3 with the same caption, this spin has no global and no Back order, so the
  // copying and loading pass over it.
  add(Spin(SPIN(83), kTongue, "Time", "T_end, ms=", 0, 1000));
  add(Spin(SPIN(59), kTongue, "Time", "t_StartStim_u, ms=", 0, 500).To(&US.t_StartStim_u).Back(56));
  add(Spin(SPIN(60), kTongue, "Time", "t_EndStim_u, ms=", 0, 2000).To(&US.t_EndStim_u).Back(57));
  add(Spin(SPIN(61), kTongue, "Time", "t_StartStim_s, ms=", 0, 100).To(&US.t_StartStim_s).Back(58));
  add(Spin(SPIN(62), kTongue, "Time", "t_EndStim_s, ms=", 0, 2100).To(&US.t_EndStim_s).Back(59));

  // ---- Options
  add(Spin(SPIN(3), kOptions, "Time", "T_end, ms=", 0, 1000).To(&T_end).Back(1).Positive());
  // The start value 0 is refused by both this row's NoZero and the final AcqTime check in
  // ControlsRefusal, until the control is changed.
  add(Spin(SPIN(4), kOptions, "Time", "AcqTime, ms=", 3, 0).To(&AcqTime).Back(2).NoZero(ZeroRefused::Always));
  add(Spin(SPIN(9), kOptions, "Time", "t_StartStim, ms=", 0, 100).To(&t_StartStim).Back(3));
  add(Spin(SPIN(10), kOptions, "Time", "t_EndStim, ms=", 0, 600).To(&t_EndStim).Back(4));
  // The "Scales:" and "Range checking" groups are what CopyScalesAndLimits copies. All but the
  // offsets are among the eight globals that a "Dynamic VC" file does not write back.
  add(Spin(SPIN(25), kOptions, "Scales:", "V_scale, mV/V=", 3, 0).To(&V_scale).Back(5));
  // Zero is refused only while ComboBox2 selects a card (index other than 0).
  add(Spin(SPIN(26), kOptions, "Scales:", "Icom_scale, pA/V=", 3, 0)
          .To(&Icom_scale)
          .Back(6)
          .NoZero(ZeroRefused::CardChosen));
  add(Spin(SPIN(31), kOptions, "Scales:", "Ireal_scale, pA/V=", 3, 0).To(&Ireal_scale).Back(7));
  // Each offset is live on its own: a parameter file shown offset by offset must not see the other two
  // globals overwritten by controls not yet written.
  add(Spin(SPIN(39), kOptions, "Scales:", "V_offset, mV=", 3, 0).To(&V_offset).Back(8).Live());
  add(Spin(SPIN(38), kOptions, "Scales:", "Icom_offset, pA=", 3, 0).To(&Icom_offset).Back(9).Live());
  add(Spin(SPIN(40), kOptions, "Scales:", "Ireal_offset, pA=", 3, 0).To(&Ireal_offset).Back(10).Live());
  // Live, so a changed dt_draw reaches the global at once unless the settings are held.
  // SampleIsDrawn treats 0 as every sample and negatives as none.
  add(Spin(SPIN(27), kOptions, "Show curves", "dt_draw, ms=", 2, 0).To(&dt_draw).Back(11).Live());
  add(Spin(SPIN(28), kOptions, "Show curves", "Epoch, s=", 0, 10).To(&Epoch, 1000).Back(12));
  // Stored as IfAddIreal 1 or 0. Its rule also brings "Ireal_scale" along, and no parameter file
  // sets it.
  add(Check(CHECK(7), kOptions, "Control options", "Add Ireal (from AI1) to Icom", false)
          .Int(&IfAddIreal)
          .Live(&TDCForm1::AddIrealChosen));
  add(Check(CHECK(9), kOptions, "Control options", "Write in files", true)
          .Flag(&Writing::WriteInFiles)
          .Live());
  // Read by the background protocol's own initialisation, which runs after the engine has cleared the switch.
  add(Check(CHECK(10), kOptions, "Control options", "No plots in the Background mode", false)
          .Choice(&WindowChoices::NoPlotsInBackground)
          .Live(&TDCForm1::NoPlotsChosen));
  add(Check(CHECK(12), kOptions, "Control options", "Don't read parameters from file", true)
          .Flag(&Writing::DontReadParameters)
          .Live());
  // With offset 0 the item index is DeviceNumber itself, 0 meaning no card. Nearest clamps a
  // file's number: 7 with six items selects index 5, and -1 selects index 0.
  add(Combo(COMBO(2), kOptions, "Control options", "",
            {"No DAQ-card", "Device number for DAQ-card is 1", "Device number for DAQ-card is 2",
             "Device number for DAQ-card is 3", "Device number for DAQ-card is 4",
             "Device number for DAQ-card is 5"},
            2)
          .Int(&DeviceNumber)
          .Back(62, nullptr, OutOfList::Nearest));
  // The trailing spaces are part of the group key and must equal the kGroups entry exactly.
  const char* tc = "Threshold-Clamp  ";
  add(Spin(SPIN(46), kOptions, tc, "FixedThreshold_TC, mV", 1, 0).To(&TC.FixedThreshold).Back(36));
  // A scale of 1000 turns the control's nA into pA. For example, 0.5 nA gives 500.
  add(Spin(SPIN(47), kOptions, tc, "CurrentPulseAmplitude_TC, nA", 2, 0)
          .To(&TC.CurrentPulseAmplitude, 1000)
          .Back(37));
  add(Spin(SPIN(48), kOptions, tc, "CurrentPulseDuration_TC, ms", 2, 0)
          .To(&TC.CurrentPulseDuration)
          .Back(38));
  add(Spin(SPIN(49), kOptions, tc, "MinISI_TC, ms", 2, 0).To(&TC.MinISI).Back(39));
  add(Spin(SPIN(30), kOptions, "Vus:", "Vus, mV=", 0, -70).To(&Vus).Back(35).Live());
  const char* fc = "Firing-Clamp:";
  add(Spin(SPIN(8), kOptions, fc, "rate_FC, Hz", 0, 200).To(&FC_online.rate).Back(40));
  add(Spin(SPIN(11), kOptions, fc, "Vmin_FC, mV", 0, -75).To(&FC_online.Vmin).Back(41));
  add(Spin(SPIN(12), kOptions, fc, "PositivePulseCurrent_FC, nA", 2, 0)
          .To(&FC_online.PositivePulseCurrent, 1000)
          .Back(42));
  add(Spin(SPIN(13), kOptions, fc, "NegativePulseCurrent_FC, nA", 2, 0)
          .To(&FC_online.NegativePulseCurrent, 1000)
          .Back(43));
  add(Spin(SPIN(51), kOptions, fc, "PositivePulseDuration_FC, ms", 2, 0)
          .To(&FC_online.PositivePulseDuration)
          .Back(44));
  add(Spin(SPIN(57), kOptions, "Filtering", "V:     tau_Vfilt, ms=", 3, 0).To(&EC.tau_Vfilt).Back(64));
  add(Spin(SPIN(58), kOptions, "Filtering", "Ireal: tau_Ifilt, ms=", 3, 0).To(&EC.tau_Ifilt).Back(65));
  // Offset 1: the first item stores EC.Source = 1, the second 2. No Back order, so a file does not
  // set it.
  add(Combo(COMBO(7), kOptions, "Filtering", "", {"Compensate G1 by Ireal", "Compensate G1 by Icom"}, 0)
          .Int(&EC.Source, 1));
  // The spin's range and the refusal in ControlsRefusal both use 0 .. kMaxNstepsOfDelay.
  add(Spin(SPIN(67), kOptions, "Filtering", "NstepsOfDelay=", 0, 0)
          .Trunc(&EC.NstepsOfDelay)
          .Limits(0, kMaxNstepsOfDelay)
          .RefuseOutsideLimits());
  // The noise parameters have no Back order and keep their controls' values when a file is loaded.
  add(Spin(SPIN(68), kOptions, "Noise parameters", "tau_I, ms=", 1, 3).To(&Noise.tau_I));
  add(Spin(SPIN(69), kOptions, "Noise parameters", "tau_G, ms=", 1, 3).To(&Noise.tau_G));
  add(Spin(SPIN(70), kOptions, "Noise parameters", "sgm_I, pA=", 1, 0).To(&Noise.sgm_I));
  add(Spin(SPIN(71), kOptions, "Noise parameters", "sgm_G, nS=", 2, 0).To(&Noise.sgm_G));
  add(Spin(SPIN(80), kOptions, "Range checking", "Vmin, mV=", 0, -150).To(&Vmin).Back(82));
  add(Spin(SPIN(81), kOptions, "Range checking", "Vmax, mV=", 0, 100).To(&Vmax).Back(83));
  add(Spin(SPIN(82), kOptions, "Range checking", "dVmax, mV=", 2, 20).To(&dVmax).Back(84));

  // ---- Current-Clamp
  add(Combo(
          COMBO(1), kCurrentClamp, "Stimulation", "",
          {"Icom=I_stim - g_stim*(V-Vus) - C dV/dt", "Icom=I_stim * sin(2 pi/ T_I t)  - g_stim*(V-Vus)",
           "Icom=I_stim - g_stim*(1+cos(2 pi/T_g t))*(V-Vus)",
           "Icom=I_stim* sin(2 pi/ T_I t) - g_stim*(1+cos(2 pi/T_g t))*(V-Vus)", "Icom: 'I-steps, g-const'"},
          0)
          .Int(&CC.TypeOfInputIndex)
          .Back(53));
  // Step(10) replaces the increment SpinIncrement(2) would give, 0.1.
  add(Spin(SPIN(1), kCurrentClamp, "Stimulation", "I_stim, pA=", 2, 0).Step(10).To(&CC.I_stim).Back(27));
  add(Spin(SPIN(37), kCurrentClamp, "Stimulation", "g_stim, nS=", 2, 0).To(&CC.g_stim).Back(28));
  add(Spin(SPIN(53), kCurrentClamp, "Stimulation", "C=tau*GL, pF =", 2, 0).To(&CC.C_stim).Back(54));
  add(Spin(SPIN(2), kCurrentClamp, "Stimulation", "T_I, ms=", 2, 0).To(&CC.T_I).Back(29));
  add(Spin(SPIN(52), kCurrentClamp, "Stimulation", "T_g, ms=", 2, 0).To(&CC.T_g).Back(52));

  // ---- SMOCs
  const char* smoc = "Single SMOC parameters";
  // A zero time constant gives al = 0 in CopyRow. It is refused only when protocol item 4
  // ("SMOCs") is chosen.
  add(Spin(SPIN(32), kSMOCs, smoc, "tau_raise, ms=", 0, 5)
          .To(&SMOC.tau_raise)
          .Reciprocal(&SMOC.al)
          .Back(45)
          .NoZero(ZeroRefused::SMOCsChosen));
  add(Spin(SPIN(34), kSMOCs, smoc, "tau_decay, ms=", 0, 200)
          .To(&SMOC.tau_decay)
          .Reciprocal(&SMOC.be)
          .Back(46)
          .NoZero(ZeroRefused::SMOCsChosen));
  add(Spin(SPIN(35), kSMOCs, smoc, "g_max, nS=", 3, 0).To(&SMOC.g_max).Back(47));
  add(Spin(SPIN(36), kSMOCs, smoc, "V_rev, mV=", 0, -70).To(&SMOC.V_rev).Back(48));
  // Offset 1 and Nearest: OrderOfKinetics 1 selects item 0, 2 selects item 1, and any larger value
  // also selects item 1.
  add(Combo(COMBO(3), kSMOCs, smoc, "", {"I-order kinetics", "II-order kinetics"}, 0)
          .Int(&SMOC.OrderOfKinetics, 1)
          .Back(50, nullptr, OutOfList::Nearest));
  add(Spin(SPIN(33), kSMOCs, "Timing", "rate, Hz=", 2, 10).To(&SMOC.rate).Back(49));
  add(Combo(COMBO(4), kSMOCs, "Timing", "", {"Deterministic", "Poisson process"}, 0)
          .Int(&SMOC.IfPoisson)
          .Back(51, nullptr, OutOfList::Nearest));

  // ---- Na and K channels
  add(Spin(SPIN(41), kNaAndK, "Electric couplings", "g_GJ, nS=", 2, 0).To(&NaK.g_GJ).Back(72));
  // The model neuron's name is copied as combo text. Item 5 of kModelNames is the start item, and
  // no file writes it back.
  add(Combo(COMBO(5), kNaAndK, "Model neuron", "", kModelNames, 5).Text(&NaK.TypeOfModNrn));
  // A scale of 1e-5 turns the shown "Area*10^5" into cm^2, e.g. 2 gives 2e-5. Zero is refused only
  // when ControlsRefusal's modelNeuron case holds.
  add(Spin(SPIN(42), kNaAndK, "Model neuron", "Area*10^5, cm^2=", 2, 0)
          .To(&Na_and_K::ModelArea, 1e-5)
          .NoZero(ZeroRefused::ModelNeuronUsed));
  // Live with no rule: a change only copies IfTurnOnModelNeuron as 1 or 0.
  add(Check(CHECK(13), kNaAndK, "Model neuron", "Turn on model neuron", false)
          .Int(&NaK.IfTurnOnModelNeuron)
          .Back(73)
          .Live());
  add(Spin(SPIN(45), kNaAndK, "Real neuron", "dVshift, mV=", 2, 0).To(&NaK.Vshift).Back(71));
  add(Combo(COMBO(6), kNaAndK, "Real neuron", "", kModelNames, 5).Text(&NaK.TypeOfExpNrn));
  add(Spin(SPIN(43), kNaAndK, "Real neuron", "g_Na, nS=", 1, 0).To(&NaK.gNa).Back(69));
  add(Spin(SPIN(44), kNaAndK, "Real neuron", "g_K, nS=", 1, 0).To(&NaK.gK).Back(70));
  add(Spin(SPIN(63), kNaAndK, "Real neuron", "g_NaP, nS=", 1, 0).To(&NaK.gNaP).Back(67));
  add(Spin(SPIN(72), kNaAndK, "Real neuron", "g_AHP, nS=", 1, 0).To(&NaK.gAHP).Back(68));
  add(Check(CHECK(11), kNaAndK, "Real neuron", "Vshift=Vrest+dVshift  (for analog cell)", true)
          .Int(&NaK.IfIncludeVrestInVshift)
          .Back(74));
  add(Spin(SPIN(65), kNaAndK, "Real neuron", "gC, nS=", 2, 0.05).To(&NaK.gC));
  // Limits set only the spin's range here. Without RefuseOutsideLimits, ControlsRefusal checks
  // just that the count converts and is not negative.
  add(Spin(SPIN(66), kNaAndK, "Real neuron", "NofChan=", 0, 0).Trunc(&NaK.NofChan).Limits(0, 1001));

  // ---- PassiveProperties
  const char* range = "Range of current amplitudes";
  const char* intervals = "Intervals for analysis";
  add(Spin(SPIN(5), kPassiveProperties, range, "I_min, pA=", 0, -200).To(&PP.I_min).Back(13));
  add(Spin(SPIN(6), kPassiveProperties, range, "I_max, pA=", 0, 200).To(&PP.I_max).Back(14));
  add(Spin(SPIN(7), kPassiveProperties, range, "N_steps=", 0, 9).Trunc(&PP.N_steps).Back(15));
  add(Spin(SPIN(14), kPassiveProperties, intervals, "t1_start, ms=", 0, 40).To(&PP.t1_start).Back(16));
  add(Spin(SPIN(15), kPassiveProperties, intervals, "t1_end, ms=", 0, 100).To(&PP.t1_end).Back(17));
  add(Spin(SPIN(16), kPassiveProperties, intervals, "t2_start, ms=", 0, 350).To(&PP.t2_start).Back(18));
  add(Spin(SPIN(17), kPassiveProperties, intervals, "t2_end, ms=", 0, 550).To(&PP.t2_end).Back(19));
  // The fits are drawn with the values they draw.
  add(Spin(SPIN(18), kPassiveProperties, "Fit G_L:", "G_L, nS=", 2, 0)
          .To(&PP.G_L)
          .Back(20)
          .Live(&TDCForm1::GLChanged));
  // Both fit rows are live: GLChanged and TauMChanged redraw the fit after the value has been
  // copied into PP.
  add(Spin(SPIN(54), kPassiveProperties, "Fit tau_m:", "tau_m, ms=", 1, 20)
          .To(&PP.tau_m)
          .Back(55)
          .Live(&TDCForm1::TauMChanged));

  // ---- Artifacts
  add(Spin(SPIN(50), kArtifacts, "Artifacts ", "G2, compensation by amplifier, nS", 2, 0)
          .To(&Art.G2)
          .NoZero(ZeroRefused::ArtifactsChecked));

  // ---- Dynamic VC
  // Installed at once while "Dynamic VC" is shown (DynVcValuesChanged).
  const auto vc = &TDCForm1::DynVcValuesChanged;
  // All seven rows share the rule vc. ApplyHeldEdits therefore runs it once however many of them
  // changed together.
  const char* vcModel = "Model parameters";
  const char* vcScales = "Scales in VC:";
  add(Spin(SPIN(73), kDynamicVC, vcModel, "VL, mV=", 1, 0).To(&DynVC.VL).Back(75).Live(vc));
  add(Spin(SPIN(74), kDynamicVC, vcModel, "Vh0, mV=", 1, 0).To(&DynVC.Vh0).Back(76).Live(vc));
  add(Spin(SPIN(79), kDynamicVC, vcModel, "k=", 4, 0.001).To(&DynVC.k).Back(77).Live(vc));
  // DynamicVCAbove0 refuses zero and negative values alike while protocol item 5 is chosen.
  add(Spin(SPIN(76), kDynamicVC, vcScales, "I_scale, pA/V=", 0, 40)
          .To(&DynVC.I_scale)
          .Back(78)
          .Live(vc)
          .NoZero(ZeroRefused::DynamicVCAbove0));
  // Only zero is refused here, and only with protocol item 5; negatives pass.
  add(Spin(SPIN(77), kDynamicVC, vcScales, "Vh_scale, mV/V=", 0, 20)
          .To(&DynVC.Vh_scale)
          .Back(79)
          .Live(vc)
          .NoZero(ZeroRefused::DynamicVCChosen));
  add(Spin(SPIN(78), kDynamicVC, vcScales, "Vreal_scale, pA/V=", 0, 100)
          .To(&DynVC.Vreal_scale)
          .Back(80)
          .Live(vc));
  add(Spin(SPIN(75), kDynamicVC, vcScales, "I_offset, pA=", 0, 0).To(&DynVC.I_offset).Back(81).Live(vc));
  return rows;
}

#undef SPIN
#undef CHECK
#undef COMBO

// The place of the "Sketch view" check mark in the order of ParamsToForm: after the filter times, before the
// Na and K values.
constexpr int kSketchViewBack = 66;

// Rows in the order ParamsToForm writes them.
const std::vector<const ParamRow*>& BackRows() {
  // The pointers point into ParamRows' static vector, which never changes after it is built.
  // stable_sort keeps table order for rows with the same back order.
  static const std::vector<const ParamRow*> rows = [] {
    std::vector<const ParamRow*> v;
    for (const ParamRow& r : ParamRows())
      if (r.back > 0) v.push_back(&r);
    std::stable_sort(v.begin(), v.end(),
                     [](const ParamRow* a, const ParamRow* b) { return a->back < b->back; });
    return v;
  }();
  return rows;
}

// Each group name must match the rows' group strings exactly, trailing spaces included.
// CreateParameterControls looks grids up with groupGrids_.at, which throws std::out_of_range for
// an unregistered page and group.
const GroupPlacement kGroups[] = {
    {kTongue, "Range of \"u\" amplitudes", 0, 0, 1},
    {kTongue, "Range of \"s\" amplitudes", 1, 0, 1},
    {kTongue, "Time", 0, 1, 2},
    {kOptions, "Time", 0, 0, 1},
    {kOptions, "Scales:", 1, 0, 1},
    {kOptions, "Show curves", 2, 0, 1},
    {kOptions, "Vus:", 3, 0, 1},
    {kOptions, "Control options", 0, 1, 1},
    {kOptions, "Filtering", 1, 1, 1},
    {kOptions, "Range checking", 2, 1, 1},
    {kOptions, "Threshold-Clamp  ", 0, 2, 1},
    {kOptions, "Firing-Clamp:", 1, 2, 1},
    {kOptions, "Noise parameters", 2, 2, 1},
    {kOptions, "Data directory", 1, 3, 3},
    {kCurrentClamp, "Stimulation", 0, 0, 1},
    {kSMOCs, "Single SMOC parameters", 0, 0, 1},
    {kSMOCs, "Timing", 1, 0, 1},
    {kNaAndK, "Electric couplings", 0, 0, 1},
    {kNaAndK, "Model neuron", 1, 0, 1},
    {kNaAndK, "Real neuron", 2, 0, 1},
    {kPassiveProperties, "Range of current amplitudes", 0, 0, 1},
    {kPassiveProperties, "Intervals for analysis", 1, 0, 1},
    {kPassiveProperties, "Fit G_L:", 2, 0, 1},
    {kPassiveProperties, "Fit tau_m:", 3, 0, 1},
    {kArtifacts, "Artifacts ", 0, 0, 1},
    {kDynamicVC, "Model parameters", 0, 0, 1},
    {kDynamicVC, "Scales in VC:", 1, 0, 1},
};

const char* const kRigNames[] = {"Real neuron", "Model cell", "Velmo", "R-C-circuit", "Dolin", "Brasko"};

}  // namespace

// Built once, on the first call, by BuildRows. RowIndex depends on the rows being one contiguous
// vector.
const std::vector<ParamRow>& ParamRows() {
  static const std::vector<ParamRow> rows = BuildRows();
  return rows;
}

// A linear search by name; it returns the first match, or nullptr when no row has that name.
const ParamRow* FindRow(const char* name) {
  for (const ParamRow& r : ParamRows())
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

// The index is the row's distance from the start of ParamRows. An unknown name throws
// std::logic_error instead of returning a sentinel.
std::size_t RowIndex(const char* name) {
  const ParamRow* r = FindRow(name);
  if (!r) throw std::logic_error(std::string("No parameter row is named \"") + name + "\".");
  return static_cast<std::size_t>(r - ParamRows().data());
}

// Resolved on the first call. A renamed control among these four makes that call throw from
// RowIndex.
const MarkedRows& Marked() {
  static const MarkedRows rows{RowIndex("CheckBox10"), RowIndex("DDSpinEdit31"), RowIndex("CheckBox6"),
                               RowIndex("DDSpinEdit73")};
  return rows;
}

std::span<const GroupPlacement> Groups() {
  return kGroups;
}

std::span<const char* const> RigNames() {
  return kRigNames;
}

}  // namespace DCUnit1

using namespace DCUnit1;

using MathMy::TruncToInt32;

namespace {

// Gives 10^(1 - decimals) with decimals capped at 6. For example, 0 gives 1, 2 gives 0.1, 3 gives
// 0.01 and 6 or more gives 1e-5.
double SpinIncrement(int decimals) {
  return decimals <= 0 ? 1.0 : std::pow(10.0, -std::min(decimals, 6)) * 10;
}

// The eight values "Dynamic VC" replaces while it is installed; a ".VC" parameter file holds its own.
bool InstalledByDynVc(const ParamRow& r) {
  // A row is matched by the address of its real global, so only the spins that copy into one of
  // these eight globals qualify.
  for (const double* g : {&Icom_offset, &V_offset, &Icom_scale, &V_scale, &Ireal_scale, &Vmin, &Vmax, &dVmax})
    if (r.real == g) return true;
  return false;
}

// With offset 1 and count 2, a value of 2 gives index 1. A value of 5 gives -1 under SelectNothing
// but count - 1 = 1 under Nearest. An empty list always gives -1.
int ListIndexFor(const ParamRow& r, std::int32_t value, int count) {
  const long long index = static_cast<long long>(value) - r.indexOffset;
  if (index >= 0 && index < count) return static_cast<int>(index);
  if (r.outOfList == OutOfList::SelectNothing || count == 0) return -1;
  return index < 0 ? 0 : count - 1;
}

// One row's control into its globals, as the trace start copies it.
void CopyRow(const TDCForm1& form, const ParamRow& r) {
  switch (r.kind) {
    case CtlKind::Spin: {
      // A non-finite product leaves the global at its old value. A failed truncation leaves the
      // integer unchanged.
      const double v = (form.*r.spin)->GetValue();
      // A value that overflows its scale or reciprocal is refused at trace start (ControlsRefusal), as is a
      // zero time constant; the globals keep finite values meanwhile.
      if (r.real && std::isfinite(v * r.scale)) *r.real = v * r.scale;
      if (r.reciprocal) *r.reciprocal = v != 0 && std::isfinite(1000.0 / v) ? 1000.0 / v : 0.0;
      if (r.truncates && r.copyInt) {
        std::int32_t n = 0;
        if (TruncToInt32(v, n)) *r.copyInt = n;
      }
      break;
    }
    case CtlKind::Check: {
      // choice and copyInt exclude each other, while flag is written besides whichever of them
      // applies.
      const bool on = (form.*r.check)->isChecked();
      if (r.choice)
        Measurement::Choices.*r.choice = on;
      else if (r.copyInt)
        *r.copyInt = on ? 1 : 0;
      if (r.flag) *r.flag = on;
      break;
    }
    case CtlKind::Combo: {
      const QComboBox* c = form.*r.combo;
      // With no item selected, currentIndex is -1, so copyInt receives -1 + offset.
      const int index = c->currentIndex();
      if (r.copyInt) *r.copyInt = index + r.indexOffset;
      if (r.text) *r.text = index >= 0 ? c->currentText().toStdString() : std::string();
      break;
    }
    case CtlKind::Radio:
      if (r.copyInt) *r.copyInt = (form.*r.radio)->ItemIndex() + r.indexOffset;
      break;
  }
}

}  // namespace

// Copies every row, live or not, without running any rule and without touching heldRows_.
void TDCForm1::CopyControlsToGlobals() {
  for (const ParamRow& r : ParamRows()) CopyRow(*this, r);
}

// Must run after CreateParameterControls has filled the members. Spin and radio handlers are
// wrapped, so an OnChange or OnClick assigned after this call replaces the wrap, and the row is no
// longer marked.
void TDCForm1::BindLiveRows() {
  const std::vector<ParamRow>& rows = ParamRows();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const ParamRow& r = rows[k];
    if (!r.live) continue;
    // After the control's own handler, which may write other controls first.
    const auto changed = [this, k] { ControlsChanged({k}); };
    switch (r.kind) {
      case CtlKind::Spin: {
        TDDSpinEdit* e = this->*r.spin;
        // The previous handler runs first, so controls it writes are marked before this row.
        e->OnChange = [handler = std::move(e->OnChange), changed] {
          if (handler) handler();
          changed();
        };
        break;
      }
      case CtlKind::Check:
        // toggled and currentIndexChanged also fire for changes made by setChecked and
        // setCurrentIndex, so ParamsToForm's writes pass through ControlsChanged.
        connect(this->*r.check, &QCheckBox::toggled, this, changed);
        break;
      case CtlKind::Combo:
        connect(this->*r.combo, &QComboBox::currentIndexChanged, this, changed);
        break;
      case CtlKind::Radio: {
        TRadioGroup* g = this->*r.radio;
        g->OnClick = [handler = std::move(g->OnClick), changed] {
          if (handler) handler();
          changed();
        };
        break;
      }
    }
  }
}

// An index beyond the table is ignored, and a row already marked is not added twice. The rows stay
// marked while the settings are held.
void TDCForm1::ControlsChanged(std::initializer_list<std::size_t> rows) {
  const bool held = Hooks.SettingsHeld && Hooks.SettingsHeld();
  for (std::size_t k : rows)
    if (k < ParamRows().size() && std::find(heldRows_.begin(), heldRows_.end(), k) == heldRows_.end())
      heldRows_.push_back(k);
  if (!held) ApplyHeldEdits();
}

// While the settings are held nothing is applied and heldRows_ is kept. The swap empties heldRows_
// first, so a rule that writes another live control marks it anew; if the settings are not held,
// that nested ControlsChanged applies it at once.
void TDCForm1::ApplyHeldEdits() {
  if (Hooks.SettingsHeld && Hooks.SettingsHeld()) return;
  std::vector<std::size_t> marked;
  marked.swap(heldRows_);
  // Sorting applies the marked rows in table order, not in the order they changed.
  std::sort(marked.begin(), marked.end());
  const std::vector<ParamRow>& rows = ParamRows();
  for (std::size_t k : marked) CopyRow(*this, rows[k]);
  // Each rule once, in table order: the seven "Dynamic VC" values install the voltage clamp once.
  std::vector<void (TDCForm1::*)()> rules;
  for (std::size_t k : marked)
    if (rows[k].onLive && std::find(rules.begin(), rules.end(), rows[k].onLive) == rules.end())
      rules.push_back(rows[k].onLive);
  for (auto rule : rules) (this->*rule)();
}

// Builds every control of the table into its group. The groups of the pages are made by CreatePages; the top
// strip's are registered by CreateTopStrip under page -1.
void TDCForm1::CreateParameterControls() {
  for (const ParamRow& r : ParamRows()) {
    // CreatePages and CreateTopStrip must have registered the group; a missing entry throws from
    // at().
    QGridLayout* grid = groupGrids_.at({r.page, r.group});
    const int line = grid->rowCount();
    QLabel* label = nullptr;
    // A check shows its caption on the box itself. Any control without a label spans both grid
    // columns.
    if (r.caption[0] != '\0' && r.kind != CtlKind::Check) label = new QLabel(QString::fromUtf8(r.caption));
    QWidget* control = nullptr;
    switch (r.kind) {
      case CtlKind::Spin: {
        auto* e = new TDDSpinEdit;
        TDDSpinEditSettings s;
        s.MinValue = r.minValue;
        s.MaxValue = r.maxValue;
        // Rows without a Step use SpinIncrement, e.g. 3 decimals gives 0.01.
        s.Increment = r.increment != 0 ? r.increment : SpinIncrement(r.decimals);
        s.StrWidth = 1;
        s.StrDecimals = r.decimals;
        s.Value = r.formValue;
        e->Apply(s);
        e->setObjectName(r.name);
        this->*r.spin = e;
        control = e;
        break;
      }
      case CtlKind::Check: {
        auto* c = new QCheckBox(QString::fromUtf8(r.caption));
        c->setChecked(r.formValue != 0);
        c->setObjectName(r.name);
        this->*r.check = c;
        control = c;
        break;
      }
      case CtlKind::Combo: {
        auto* c = new QComboBox;
        for (const char* item : r.items) c->addItem(QString::fromUtf8(item));
        c->setCurrentIndex(static_cast<int>(r.formValue));
        c->setObjectName(r.name);
        this->*r.combo = c;
        control = c;
        break;
      }
      case CtlKind::Radio: {
        QStringList items;
        for (const char* item : r.items) items << QString::fromUtf8(item);
        // The radio group's title is the row's group, "Protocol", while its caption is empty.
        auto* g = new TRadioGroup(QString::fromUtf8(r.group), items);
        g->SetItemIndex(static_cast<int>(r.formValue));
        g->setObjectName(r.name);
        this->*r.radio = g;
        control = g;
        break;
      }
    }
    if (label) {
      grid->addWidget(label, line, 0);
      grid->addWidget(control, line, 1);
    } else {
      grid->addWidget(control, line, 0, 1, 2);
    }
  }
}

// Only spin rows are checked, in table order, and the first failure is returned. The final AcqTime
// check runs only after every row has passed.
std::string TDCForm1::ControlsRefusal() const {
  const int protocol = RadioGroup2->ItemIndex();
  // The model area divides only where a model neuron carries current: the model cell (no card), or the Na and
  // K subprotocol with its model neuron turned on or coupled by a gap junction. Channels alone on a real cell
  // never read it.
  const bool card = ComboBox2->currentIndex() != 0;
  const bool modelNeuron =
      !card || (CheckBox6->isChecked() && (CheckBox13->isChecked() || DDSpinEdit41->GetValue() != 0));
  for (const ParamRow& r : ParamRows()) {
    if (r.kind != CtlKind::Spin) continue;
    const TDDSpinEdit* e = this->*r.spin;
    const double v = e->GetValue();
    // For example, "\"T_end, ms=\" (DDSpinEdit3)": the trimmed caption, then the object name.
    const QString where = QStringLiteral("\"%1\" (%2)").arg(QString::fromUtf8(r.caption).trimmed(), r.name);
    if (r.truncates) {
      std::int32_t n = 0;
      if (!TruncToInt32(v, n) || n < 0)
        return (where + QStringLiteral(" must be a count from 0 to 2147483647.")).toStdString();
      // The limits are compared with the truncated count. For NstepsOfDelay a control value of 3.7
      // is checked as 3.
      if (r.outsideLimitsRefused && (n < r.minValue || n > r.maxValue))
        return (where + QStringLiteral(" must be from %1 to %2.").arg(r.minValue).arg(r.maxValue))
            .toStdString();
    }
    // The same finiteness test CopyRow uses before writing, so a value refused here is one CopyRow
    // would have skipped.
    if (r.real && !std::isfinite(v * r.scale))
      return (where + QStringLiteral(" is too large: the value it gives is no finite number.")).toStdString();
    if (r.reciprocal && v != 0 && !std::isfinite(1000.0 / v))
      return (where + QStringLiteral(" is too close to 0: its rate 1000 / value is no finite number."))
          .toStdString();
    if (r.positive && !(v > 0)) return (where + QStringLiteral(" must be above 0.")).toStdString();
    bool refused = false;
    switch (r.zeroRefused) {
      case ZeroRefused::Never:
        break;
      case ZeroRefused::Always:
        refused = v == 0;
        break;
      case ZeroRefused::SMOCsChosen:
        // Protocol item 4 is "SMOCs", item 5 "Dynamic VC"; ZeroRefused::Always ignores the
        // protocol.
        refused = v == 0 && protocol == 4;
        break;
      case ZeroRefused::ModelNeuronUsed:
        refused = v == 0 && modelNeuron;
        break;
      case ZeroRefused::CardChosen:
        refused = v == 0 && card;
        break;
      case ZeroRefused::DynamicVCChosen:
        refused = v == 0 && protocol == 5;
        break;
      case ZeroRefused::DynamicVCAbove0:
        if (!(v > 0) && protocol == 5)
          return (where + QStringLiteral(" must be above 0 while \"Dynamic VC\" is chosen.")).toStdString();
        break;
      case ZeroRefused::ArtifactsChecked:
        refused = v == 0 && CheckBox17->isChecked();
        break;
    }
    if (refused) return (where + QStringLiteral(" must not be 0: the trace divides by it.")).toStdString();
  }
  // Also refuses negative and NaN values, which the row's NoZero(Always) alone lets through.
  if (!(DDSpinEdit4->GetValue() > 0))
    return "\"AcqTime, ms=\" (DDSpinEdit4) must be a positive number of ms.";
  return {};
}

// Writes scale times value for every spin of the two groups on "Options", without a finiteness
// test and without running any rule.
void TDCForm1::CopyScalesAndLimits() {
  for (const ParamRow& r : ParamRows())
    if (r.kind == CtlKind::Spin && r.real && r.page == kOptions &&
        (std::strcmp(r.group, "Scales:") == 0 || std::strcmp(r.group, "Range checking") == 0))
      *r.real = (this->*r.spin)->GetValue() * r.scale;
}

// fillingForm_ stays set while the controls are written. dynVcPending_ is cleared first, so only
// "Dynamic VC" changes made during this load count.
void TDCForm1::ParamsToForm() {
  fillingForm_ = true;
  dynVcPending_ = false;
  // A "Dynamic VC" recording's file holds the voltage-clamp scales and limits: shown, they would become the
  // next current-clamp trace's.
  const bool voltageClampFile = Protocol == 5;
  bool sketchViewShown = false;
  // Sketch view is checked exactly when dt_draw is not 0, using the value already written back at
  // order 11.
  const auto showSketchView = [&] {
    Sketchview1->setChecked(DDSpinEdit27->GetValue() != 0);
    sketchViewShown = true;
  };
  for (const ParamRow* p : BackRows()) {
    const ParamRow& r = *p;
    // Placed before the first row above order 66, which is "g_NaP" at 67, after the filter times
    // at 64 and 65.
    if (!sketchViewShown && r.back > kSketchViewBack) showSketchView();
    // For a "Dynamic VC" file the eight installed globals stay as the controls show them.
    if (voltageClampFile && InstalledByDynVc(r)) continue;
    const std::int32_t* from = r.backInt ? r.backInt : r.copyInt;
    switch (r.kind) {
      case CtlKind::Spin:
        // A spin with a scale shows the global divided by it; a truncating spin without a real
        // shows its count.
        if (r.real) {
          (this->*r.spin)->SetValue(*r.real / r.scale);
        } else if (r.copyInt) {
          (this->*r.spin)->SetValue(*r.copyInt);
        }
        break;
      case CtlKind::Check:
        // Only the value 1 checks the box; any other value unchecks it.
        if (from) (this->*r.check)->setChecked(*from == 1);
        break;
      case CtlKind::Combo:
        if (from) {
          QComboBox* c = this->*r.combo;
          c->setCurrentIndex(ListIndexFor(r, *from, c->count()));
        }
        break;
      case CtlKind::Radio:
        if (from) {
          TRadioGroup* g = this->*r.radio;
          g->SetItemIndex(ListIndexFor(r, *from, static_cast<int>(g->Items().size())));
        }
        break;
    }
  }
  // A fallback for when no row has a Back order above 66, so the check mark is still set once.
  if (!sketchViewShown) showSketchView();
  fillingForm_ = false;
  // After an ordinary file, "Dynamic VC" is left, and the scales and limits just shown become the
  // globals again.
  if (!voltageClampFile) {
    LeaveDynVc();
    CopyScalesAndLimits();
  }
  // The seven "Dynamic VC" values are then applied through one marked row, so their shared rule
  // runs once after the whole file has been written.
  if (dynVcPending_) {
    dynVcPending_ = false;
    ControlsChanged({Marked().dynVcValue});
  }
}
