// Threshold clamp, gel compensation, artifacts and "Dynamic VC" from the main window on the model cell: each
// trace written, read back by the viewer's reader and checked sample by sample.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtGlobal>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClampdeckFixture.h"
#include "DCUnit1.h"
#include "Init_DC.h"
#include "TextNumbers.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init_DC;

class ClampdeckClamps : public Clampdeck {
 protected:
  // The "Passive" model cell (10 nS, 21 ms at area 21), 100 ms of 0.1 ms steps, 300 pA from 20 to 80 ms.
  void PassiveCell() {
    Start();
    ShortTraces();
    form().ComboBox5->setCurrentIndex(form().ComboBox5->findText("Passive"));
    form().DDSpinEdit42->SetValue(21);
    form().DDSpinEdit1->SetValue(300);
    form().ComboBox1->setCurrentIndex(0);
    form().DDSpinEdit37->SetValue(0);  // g_stim
    form().DDSpinEdit53->SetValue(0);  // C
    form().DDSpinEdit67->SetValue(0);  // NstepsOfDelay
  }
  // Runs once and reads the recording back into the trace arrays; its name.
  std::string RunAndReadBack() {
    const std::size_t before = Listed().size();
    form().Button1->click();
    EXPECT_TRUE(Idle());
    const std::vector<std::string> names = Listed();
    if (names.size() != before + 1) {
      ADD_FAILURE() << "no recording written";
      return {};
    }
    EXPECT_TRUE(Measurement::ClearTraceArrays());
    const TraceFormat::ReadOutcome r = Reading::ReadTraceSamples(names.back());
    EXPECT_EQ(r.status, Files::Status::Done) << r.message;
    EXPECT_EQ(r.lastIndex, i_end.load());
    return names.back();
  }
  static std::vector<double> Column(const TraceArray& a) { return {a.get(), a.get() + i_end + 1}; }
  static int ColumnsOfFirstLine(const std::string& name) {
    std::ifstream in(name);
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line);
    int count = 0;
    for (std::string f; fields >> f;) ++count;
    return count;
  }
};

TEST_F(ClampdeckClamps, ThresholdClampPulsesAtEachRisingCrossingReplayedFromTheRecording) {
  PassiveCell();
  form().CheckBox15->setChecked(true);
  form().DDSpinEdit46->SetValue(-55);  // FixedThreshold_TC, mV
  form().DDSpinEdit47->SetValue(0.1);  // CurrentPulseAmplitude_TC, nA
  form().DDSpinEdit48->SetValue(2);    // CurrentPulseDuration_TC, ms
  form().DDSpinEdit49->SetValue(5);    // MinISI_TC, ms
  RunAndReadBack();
  const std::int32_t last = i_end;
  // The stimulus alone, then what the threshold clamp added.
  std::vector<double> pulse(last + 1);
  for (std::int32_t n = 0; n <= last; ++n) {
    const double stimulus = t[n] >= 20 && t[n] < 80 && n < last ? 300 : 0;
    pulse[n] = Icom[n] - stimulus;
    ASSERT_TRUE(pulse[n] == 0 || pulse[n] == 100) << n << ": " << Icom[n];
  }
  std::vector<std::int32_t> onsets, detections;
  for (std::int32_t n = 1; n < last; ++n)
    if (pulse[n] == 100 && pulse[n - 1] == 0) onsets.push_back(n);
  double lastSpike = 0;
  bool crossed = false;
  for (std::int32_t n = 5; n < last; ++n) {
    const double now = n * 0.1, v = V[n - 1];
    if ((!crossed || now - lastSpike > 5) && v >= -55 && V[n - 2] > V[n - 3] && v >= V[n - 2]) {
      detections.push_back(n);
      crossed = true;
      lastSpike = now;
    }
  }
  EXPECT_GE(onsets.size(), 3u);
  EXPECT_EQ(onsets, detections);
  for (std::int32_t n : onsets)
    for (std::int32_t k = 0; k < 20 && n + k < last; ++k) EXPECT_EQ(pulse[n + k], 100) << n << "+" << k;
}

TEST_F(ClampdeckClamps, GelCompensationByTheCommandTakesThePreviousCommandsDropOffEveryReading) {
  PassiveCell();
  form().CheckBox5->setChecked(true);
  form().ComboBox7->setCurrentIndex(1);  // "Compensate G1 by Icom"
  form().DDSpinEdit57->SetValue(0);      // tau_Vfilt
  form().DDSpinEdit58->SetValue(0);      // tau_Ifilt
  form().DDSpinEdit56->SetValue(0);
  RunAndReadBack();
  const std::vector<double> V0 = Column(V), Icom0 = Column(Icom);
  form().DDSpinEdit56->SetValue(10);  // Electrode's G1, nS
  RunAndReadBack();
  EXPECT_EQ(Column(Icom), Icom0);
  EXPECT_NEAR(V[0], V0[0], 0.0005);
  for (std::int32_t n = 1; n <= i_end; ++n) ASSERT_NEAR(V[n], V0[n] - Icom[n - 1] / 10, 0.0011) << n;
  EXPECT_NEAR(V[500] - V0[500], -30, 0.0011);
}

TEST_F(ClampdeckClamps, ArtifactsAddTwoColumnsAndLeaveTheCommandAlone) {
  PassiveCell();
  RunAndReadBack();
  const std::vector<double> Icom0 = Column(Icom);
  form().DDSpinEdit50->SetValue(20);  // G2, compensation by amplifier, nS
  form().CheckBox17->setChecked(true);
  const std::string name = RunAndReadBack();
  EXPECT_EQ(ColumnsOfFirstLine(name), 8);
  EXPECT_EQ(Column(Icom), Icom0);
  // Without a measured current (the model cell has none) the corrected potential is the reading the step
  // worked on, and both errors are always equal: G1 only rises, from -G2.
  for (std::int32_t n = 1; n <= i_end; ++n) {
    ASSERT_NEAR(ArtifactsVcorr[n], V[n - 1], 0.001) << n;
    ASSERT_GE(ArtifactsG1[n], ArtifactsG1[n - 1]) << n;
  }
  EXPECT_GE(ArtifactsG1[0], -20);
  EXPECT_LT(ArtifactsG1[0], -19.9);
  EXPECT_GT(ArtifactsG1[i_end], ArtifactsG1[0]);
  // The "Artifacts" page plots the columns.
  EXPECT_EQ(form().Series2->Count(), i_end + 1);
}

// "Dynamic VC" on the model cell: Vh goes in as a current, the cell's potential comes back as I_VC.
class ClampdeckDynamicVc : public ClampdeckClamps {
 protected:
  void SetUp() override {
    ClampdeckClamps::SetUp();
    previousHandler = qInstallMessageHandler(FailOnWarnings);
  }
  void TearDown() override {
    qInstallMessageHandler(previousHandler);
    ClampdeckClamps::TearDown();
  }
  static void FailOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The offscreen platform's own notes that it neither sizes nor stacks windows are no warnings of ours.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains("propagateSizeHints") &&
        !text.contains("does not support raise"))
      ADD_FAILURE() << "Qt: " << text.toStdString();
  }

  void DynamicVc() {
    PassiveCell();
    form().DDSpinEdit3->SetValue(300);   // T_end
    form().DDSpinEdit4->SetValue(0.03);  // AcqTime
    form().DDSpinEdit9->SetValue(100);   // t_StartStim
    form().DDSpinEdit10->SetValue(600);  // t_EndStim
    form().DDSpinEdit18->SetValue(10);   // G_L, nS
    form().DDSpinEdit73->SetValue(0);    // VL
    form().DDSpinEdit74->SetValue(0);    // Vh0
    form().DDSpinEdit79->SetValue(0.001);
    form().CheckBox4->setChecked(true);
  }
  // The ordinary scales, offsets and limits the window holds, as the globals hold them outside "Dynamic VC".
  void ExpectOrdinaryGlobals() {
    EXPECT_EQ(V_scale, form().DDSpinEdit25->GetValue());
    EXPECT_EQ(Icom_scale, form().DDSpinEdit26->GetValue());
    EXPECT_EQ(Ireal_scale, form().DDSpinEdit31->GetValue());
    EXPECT_EQ(V_offset, form().DDSpinEdit39->GetValue());
    EXPECT_EQ(Icom_offset, form().DDSpinEdit38->GetValue());
    EXPECT_EQ(Vmin, form().DDSpinEdit80->GetValue());
    EXPECT_EQ(Vmax, form().DDSpinEdit81->GetValue());
    EXPECT_EQ(dVmax, form().DDSpinEdit82->GetValue());
  }
  void ExpectOrdinaryCharts() {
    EXPECT_EQ(form().LineSeries2->ParentChart(), form().Chart2);
    EXPECT_EQ(form().LineSeries4->ParentChart(), form().Chart1);
    EXPECT_EQ(form().LineSeries6->ParentChart(), form().Chart1);
    EXPECT_EQ(form().LineSeries2->Title(), "V");
    EXPECT_EQ(form().LineSeries4->Title(), "Icom");
    EXPECT_EQ(form().LineSeries6->Title(), "Ireal");
    EXPECT_TRUE(form().CheckBox4->isChecked());
  }
  void ExpectClampCharts() {
    EXPECT_EQ(form().LineSeries2->ParentChart(), form().Chart1);
    EXPECT_EQ(form().LineSeries4->ParentChart(), form().Chart2);
    EXPECT_EQ(form().LineSeries6->ParentChart(), form().Chart2);
    EXPECT_EQ(form().LineSeries2->Title(), "I from VC");
    EXPECT_EQ(form().LineSeries4->Title(), "Vh for VC");
    EXPECT_EQ(form().LineSeries6->Title(), "Vreal for VC");
    EXPECT_FALSE(form().CheckBox4->isChecked());
  }
  // Checks the recording just read back: the law replayed from the potential of the step before, until the
  // guard trips; Vh0 from then on. The step that tripped.
  std::int32_t ExpectTheLawThenVh0(const std::string& name) {
    EXPECT_EQ(name.substr(name.size() - 3), ".VC");
    EXPECT_EQ(ColumnsOfFirstLine(name), 7);
    std::int32_t tripped = -1;
    for (std::int32_t n = 0; n <= i_end; ++n) {
      EXPECT_EQ(ModelV[n], 0) << n;
      if (n == i_end) break;
      const bool inside = t[n] >= 100 && t[n] < 600;
      if (!inside || tripped >= 0 || n == 0) {
        EXPECT_EQ(Icom[n], 0) << n;
        continue;
      }
      const double law = Icom[n - 1] + 0.001 * ((Icom[n - 1] - 0) - V[n - 1] / 10);
      if (Icom[n] == 0 && std::abs(law) > 1) {
        tripped = n;
        EXPECT_TRUE(law < form().DDSpinEdit80->GetValue() || law > form().DDSpinEdit81->GetValue())
            << n << ": " << law;
        continue;
      }
      // Both values come from the file, each to 0.0005.
      EXPECT_NEAR(Icom[n], law, 0.0011) << n;
    }
    return tripped;
  }

  QtMessageHandler previousHandler = nullptr;
};

TEST_F(ClampdeckDynamicVc, TheLawRunsAwayOnAPassiveCellAndIsHeldAtVh0WithOneWarning) {
  DynamicVc();
  form().PageControl1->setCurrentIndex(DCUnit1::kDynamicVC);
  ExpectClampCharts();
  EXPECT_EQ(V_scale, 40);
  // Model potentials of an older trace with the Na and K subprotocol: a ".VC" recording must not carry them.
  ASSERT_TRUE(EnsureTraceArrays());
  for (std::size_t n = 0; n < 20000; ++n) ModelV[n] = -70;
  const std::string name = RunAndReadBack();
  const std::int32_t tripped = ExpectTheLawThenVh0(name);
  ASSERT_GT(tripped, 0);
  EXPECT_NEAR(t[tripped], 185, 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Dynamic VC: Vh left Vmin..Vmax at t=" + TextNumbers::FormatFixed(t[tripped], 0, 3) +
                             "ms; Vh0 held to the end of the trace");
  ExpectClampCharts();

  form().PageControl1->setCurrentIndex(DCUnit1::kCurrentClamp);
  ExpectOrdinaryCharts();
  ExpectOrdinaryGlobals();
  EXPECT_EQ(form().RadioGroup2->ItemIndex(), 1);
}

TEST_F(ClampdeckDynamicVc, ChosenOnTheRadioGroupAndRunInTheThreadItSwitchesTheChartsOnceAndBack) {
  DynamicVc();
  form().RadioGroup2->SetItemIndex(5);
  ExpectOrdinaryCharts();
  form().Button2->click();  // "Run Once in Thread"
  WaitForIdle();
  ASSERT_TRUE(Idle());
  ExpectClampCharts();
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_EQ(Listed().size(), 1u);
  ASSERT_TRUE(Measurement::ClearTraceArrays());
  ASSERT_EQ(Reading::ReadTraceSamples(Listed()[0]).status, Files::Status::Done);
  EXPECT_GT(ExpectTheLawThenVh0(Listed()[0]), 0);

  form().RadioGroup2->SetItemIndex(1);
  ExpectOrdinaryCharts();
  ExpectOrdinaryGlobals();
}

TEST_F(ClampdeckDynamicVc, EveryWayOutOfTheProtocolRestoresAndAVcFileLeavesTheScalesAlone) {
  DynamicVc();
  for (int page : {DCUnit1::kPassiveProperties, DCUnit1::kTongue, DCUnit1::kSMOCs, DCUnit1::kCurrentClamp}) {
    form().PageControl1->setCurrentIndex(DCUnit1::kDynamicVC);
    ExpectClampCharts();
    form().PageControl1->setCurrentIndex(page);
    ExpectOrdinaryCharts();
    ExpectOrdinaryGlobals();
  }
  // Showing the page twice in a row and changing one of its values switches the charts once.
  form().PageControl1->setCurrentIndex(DCUnit1::kDynamicVC);
  form().DDSpinEdit76->SetValue(50);  // I_scale
  EXPECT_EQ(V_scale, 50);
  ExpectClampCharts();
  form().PageControl1->setCurrentIndex(DCUnit1::kMeasure);
  ExpectClampCharts();

  // A recording of "Dynamic VC" shown back: its file holds the clamp's scales; the window keeps its own.
  form().CheckBox12->setChecked(false);  // "Don't read parameters from file"
  const std::string name = RunAndReadBack();
  form().PageControl1->setCurrentIndex(DCUnit1::kCurrentClamp);
  const double ordinaryVScale = form().DDSpinEdit25->GetValue();
  const double ordinaryVmin = form().DDSpinEdit80->GetValue();
  ASSERT_NE(ordinaryVScale, 50);
  ASSERT_TRUE(Writing::LoadTraceFile(name));
  EXPECT_EQ(form().RadioGroup2->ItemIndex(), 5);
  EXPECT_EQ(form().DDSpinEdit25->GetValue(), ordinaryVScale);
  EXPECT_EQ(form().DDSpinEdit80->GetValue(), ordinaryVmin);
  form().RadioGroup2->SetItemIndex(1);
  ExpectOrdinaryCharts();
}

TEST_F(ClampdeckDynamicVc, SettingsThatCannotHoldTheCellAreRefusedAndNothingIsWritten) {
  DynamicVc();
  form().PageControl1->setCurrentIndex(DCUnit1::kDynamicVC);
  struct Case {
    TDDSpinEdit* edit;
    double value, good;
    const char* caption;
  } cases[] = {
      {form().DDSpinEdit77, 0, 20, "\"Vh_scale, mV/V=\""},
      {form().DDSpinEdit76, -40, 40, "\"I_scale, pA/V=\""},
      {form().DDSpinEdit74, form().DDSpinEdit81->GetValue() + 20, 0, "\"Vh0, mV=\""},
  };
  for (const Case& c : cases) {
    warnings.clear();
    c.edit->SetValue(c.value);
    form().Button1->click();
    EXPECT_TRUE(Idle()) << c.caption;
    ASSERT_EQ(warnings.size(), 1u) << c.caption;
    EXPECT_NE(warnings[0].find(c.caption), std::string::npos) << warnings[0];
    c.edit->SetValue(c.good);
  }
  EXPECT_TRUE(Listed().empty());
}

TEST_F(ClampdeckClamps, ATypedDelayBeyondTheLineAndArtifactsWithoutG2AreRefused) {
  PassiveCell();
  form().DDSpinEdit67->setText("25");  // NstepsOfDelay=, typed: the edit clamps only on leaving
  form().Button1->click();
  EXPECT_TRUE(Idle());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("\"NstepsOfDelay=\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("0 to 20"), std::string::npos) << warnings[0];
  form().DDSpinEdit67->setText("2");
  form().CheckBox17->setChecked(true);
  form().DDSpinEdit50->SetValue(0);
  form().Button1->click();
  EXPECT_TRUE(Idle());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("\"G2, compensation by amplifier, nS\""), std::string::npos) << warnings[1];
  EXPECT_TRUE(Listed().empty());
}

}  // namespace
