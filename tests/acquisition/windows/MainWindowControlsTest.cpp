// The main window's parameter controls: rig defaults, mirrors, page and double-click handlers, the copy into
// the globals, the refusals and the parameter file shown back in the controls.
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

#include "DCUnit1Table.h"
#include "DaqBackend.h"
#include "FakeBackend.h"
#include "MainWindowFixture.h"
#include "NaKSubprotocol.h"
#include "ReadWrite_pars.h"
#include "Writing.h"

using namespace Init_DC;

namespace {

constexpr double K = std::numeric_limits<double>::quiet_NaN();  // the rig leaves the control alone

struct RigExpectation {
  TDDSpinEdit* TDCForm1::*edit;
  double value[6];  // "Real neuron", "Model cell", "Velmo", "R-C-circuit", "Dolin", "Brasko"
};

// The rig table, written out again here so that a slip in the window's table shows.
const RigExpectation kRigSpins[] = {
    {&TDCForm1::DDSpinEdit18, {3, 40, 1.8, 2.1, 2, 1.8}},
    {&TDCForm1::DDSpinEdit42, {3, 40, 3, 3, 3, 3}},
    {&TDCForm1::DDSpinEdit43, {100, 12000, 100, 100, 100, 100}},
    {&TDCForm1::DDSpinEdit44, {160, 16000, 160, 160, 160, 160}},
    {&TDCForm1::DDSpinEdit45, {-5, 0, -5, 0, 0, -5}},
    {&TDCForm1::DDSpinEdit39, {-6, 0, -14, -64, 0, 0}},
    {&TDCForm1::DDSpinEdit38, {0, 0, 0, 0, 0, 0}},
    {&TDCForm1::DDSpinEdit25, {100, 200, 20, 2000, 100, 100}},
    {&TDCForm1::DDSpinEdit26, {90, 400, 400, 200, 100, 90}},
    {&TDCForm1::DDSpinEdit31, {900, 2000, 2000, 200, 100, 900}},
    {&TDCForm1::DDSpinEdit1, {50, 50, 20, 50, 20, 20}},
    {&TDCForm1::DDSpinEdit64, {50, 50, 20, 50, 20, 20}},
    {&TDCForm1::DDSpinEdit4, {0.03, 0.03, 0.03, 0.06, 0.03, 0.03}},
    {&TDCForm1::DDSpinEdit27, {0.3, 0, 0, 0, 0, 0}},
    {&TDCForm1::DDSpinEdit30, {-70, 0, -70, -70, -70, -60}},
    {&TDCForm1::DDSpinEdit46, {-50, 10, -50, -50, -50, -50}},
    {&TDCForm1::DDSpinEdit11, {-75, 0, -75, -75, -75, -75}},
    {&TDCForm1::DDSpinEdit8, {K, K, 200, 200, 200, 200}},
    {&TDCForm1::DDSpinEdit12, {K, K, 0.8, 1.2, 0.8, 0.8}},
    {&TDCForm1::DDSpinEdit13, {K, K, 0.4, 0.6, 0.4, 0.4}},
    {&TDCForm1::DDSpinEdit51, {K, K, 0.81, 0.81, 0.81, 0.81}},
    {&TDCForm1::DDSpinEdit5, {K, K, -40, -140, -40, -40}},
    {&TDCForm1::DDSpinEdit6, {K, K, 40, 140, 40, 40}},
    {&TDCForm1::DDSpinEdit58, {K, K, 0.035, 0.035, 0.035, 0.035}},
};

}  // namespace

TEST_F(MainWindowTest, EachRigWritesItsColumnAndLeavesTheDashesAlone) {
  for (int rig = 0; rig < 6; ++rig) {
    SCOPED_TRACE(rig);
    SetUp();
    // Values no rig writes, so that a dash shows as "unchanged".
    for (const RigExpectation& e : kRigSpins) (form.get()->*e.edit)->SetValue(-999);
    form->CheckBox5->setChecked(true);
    form->ComboBox2->setCurrentIndex(3);
    form->ComboBox6->setCurrentIndex(0);
    form->ComboBox7->setCurrentIndex(0);
    form->RadioGroup1->SetItemIndex(rig);  // the click applies the rig
    form->ApplyRigDefaults();
    for (const RigExpectation& e : kRigSpins) {
      const double want = std::isnan(e.value[rig]) ? -999 : e.value[rig];
      EXPECT_DOUBLE_EQ((form.get()->*e.edit)->GetValue(), want)
          << (form.get()->*e.edit)->objectName().toStdString();
    }
    EXPECT_EQ(form->ComboBox5->currentText(), rig == 1 ? "Chow" : "Brenk");
    EXPECT_EQ(form->ComboBox6->currentText(), rig == 4 ? "Passive" : "Calmar");
    EXPECT_EQ(form->ComboBox7->currentIndex(), rig >= 4 ? 1 : 0);
    EXPECT_EQ(form->CheckBox5->isChecked(), rig < 2);
    EXPECT_EQ(form->ComboBox2->currentIndex(), rig == 4 ? 0 : 3);
    // The handlers ran: the globals of dt_draw, Vus and the offsets follow their controls.
    EXPECT_DOUBLE_EQ(dt_draw, form->DDSpinEdit27->GetValue());
    EXPECT_DOUBLE_EQ(Vus, form->DDSpinEdit30->GetValue());
    EXPECT_DOUBLE_EQ(V_offset, form->DDSpinEdit39->GetValue());
  }
}

TEST_F(MainWindowTest, StartUpGivesTheBraskoRigAndRealNeuronKeepsWhatItDoesNotWrite) {
  ResultsOfTrial[7].PP.G_L = 5;
  form->show();  // the first show applies the rig chosen in the form
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 5);
  EXPECT_EQ(dt_draw, 0);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit4->GetValue(), 0.03);
  EXPECT_EQ(Vus, -60);
  EXPECT_EQ(ResultsOfTrial[7].PP.G_L, 0);  // every application discards the kept trials

  form->RadioGroup1->SetItemIndex(0);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit12->GetValue(), 0.8);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit5->GetValue(), -40);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit58->GetValue(), 0.035);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit27->GetValue(), 0.3);
  EXPECT_DOUBLE_EQ(dt_draw, 0.3);
}

TEST_F(MainWindowTest, DeviceListStartsAtNoCardOnlyWithoutACard) {
  EXPECT_EQ(form->ComboBox2->currentIndex(), 0);  // the machine's "no card" backend
  Daq::FakeBackend card;
  Daq::SetCurrentBackend(&card);
  TDCForm1 withCard;
  Daq::SetCurrentBackend(nullptr);
  EXPECT_EQ(withCard.ComboBox2->currentIndex(), 2);
}

TEST_F(MainWindowTest, MirroredEditsFollowEachOtherWithoutRewritingTheSource) {
  struct Case {
    TDDSpinEdit* TDCForm1::*source;
    TDDSpinEdit* TDCForm1::*mirror;
    double value;
    const char* sourceText;  // the source keeps what was written
    const char* mirrorText;
  };
  const Case cases[] = {
      {&TDCForm1::DDSpinEdit3, &TDCForm1::DDSpinEdit83, 2500, "2500", "2500"},
      {&TDCForm1::DDSpinEdit83, &TDCForm1::DDSpinEdit3, 700, "700", "700"},
      {&TDCForm1::DDSpinEdit1, &TDCForm1::DDSpinEdit64, 20.25, "20.25", "20"},
      {&TDCForm1::DDSpinEdit64, &TDCForm1::DDSpinEdit1, 35, "35", "35.00"},
  };
  for (const Case& c : cases) {
    (form.get()->*c.source)->SetValue(c.value);
    EXPECT_EQ((form.get()->*c.source)->text().toStdString(), c.sourceText);
    EXPECT_EQ((form.get()->*c.mirror)->text().toStdString(), c.mirrorText);
  }
  // Typing into the two-decimal edit is not disturbed by its mirror.
  form->DDSpinEdit1->setText("1");
  form->DDSpinEdit1->setText("1.");
  form->DDSpinEdit1->setText("1.5");
  EXPECT_EQ(form->DDSpinEdit1->text(), "1.5");
  EXPECT_EQ(form->DDSpinEdit64->text(), "2");
}

TEST_F(MainWindowTest, ShowingPagesSetsTheProtocol) {
  struct Case {
    int page;
    int protocol;  // item of "Protocol" and value of Protocol after the show
  };
  const Case cases[] = {
      {DCUnit1::kTongue, 3},    {DCUnit1::kSMOCs, 4},   {DCUnit1::kCurrentClamp, 1},
      {DCUnit1::kDynamicVC, 5}, {DCUnit1::kOptions, 5}, {DCUnit1::kPassiveProperties, 2},
      {DCUnit1::kMeasure, 1},  // hiding "PassiveProperties" goes back to current clamp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    SeriesLength = 7;
    form->ShowPage(c.page);
    EXPECT_EQ(Protocol, c.protocol);
    EXPECT_EQ(form->RadioGroup2->ItemIndex(), c.protocol);
  }
  EXPECT_EQ(SeriesLength, 0);  // a click on "Protocol" resets the series

  If_NaAndK = 0;
  form->ShowPage(DCUnit1::kNaAndK);
  EXPECT_EQ(If_NaAndK, 1);
  EXPECT_TRUE(form->CheckBox6->isChecked());
  EXPECT_EQ(Protocol, 1);
}

TEST_F(MainWindowTest, DynamicVcIsInstalledOnItsPageAndRestoredWhenLeft) {
  form->DDSpinEdit76->SetValue(55);
  EXPECT_TRUE(calls.empty());  // not on its page: nothing to re-initialise
  form->ShowPage(DCUnit1::kDynamicVC);
  EXPECT_EQ(calls, std::vector<std::string>({"DynVcInit"}));
  EXPECT_EQ(DynVC.I_scale, 55);  // the initialisation finds the page's values in the record
  form->DDSpinEdit73->SetValue(-3);
  EXPECT_EQ(calls, std::vector<std::string>({"DynVcInit", "DynVcRestore", "DynVcInit"}));
  EXPECT_EQ(DynVC.VL, -3);
  calls.clear();
  form->ShowPage(DCUnit1::kMeasure);  // Protocol stays 5: the clamp stays installed
  EXPECT_TRUE(calls.empty());
  form->ShowPage(DCUnit1::kCurrentClamp);
  EXPECT_EQ(calls, std::vector<std::string>({"DynVcRestore"}));
  EXPECT_EQ(Protocol, 1);
}

TEST_F(MainWindowTest, DoubleClicksResetTheirControls) {
  StartUp();
  struct Case {
    TDDSpinEdit* TDCForm1::*clicked;
    double before;
    TDDSpinEdit* TDCForm1::*changed;
    double after;
  };
  const Case cases[] = {
      {&TDCForm1::DDSpinEdit1, 40, &TDCForm1::DDSpinEdit1, 0},
      {&TDCForm1::DDSpinEdit37, 4, &TDCForm1::DDSpinEdit37, 0},
      {&TDCForm1::DDSpinEdit36, -60, &TDCForm1::DDSpinEdit36, 0},
      {&TDCForm1::DDSpinEdit41, 2, &TDCForm1::DDSpinEdit41, 0},
      {&TDCForm1::DDSpinEdit39, -6, &TDCForm1::DDSpinEdit39, 0},
      {&TDCForm1::DDSpinEdit38, 5, &TDCForm1::DDSpinEdit38, 0},
      {&TDCForm1::DDSpinEdit40, 5, &TDCForm1::DDSpinEdit40, 0},
      {&TDCForm1::DDSpinEdit58, 0.5, &TDCForm1::DDSpinEdit58, 0},
      {&TDCForm1::DDSpinEdit57, 0.5, &TDCForm1::DDSpinEdit57, 0},
      {&TDCForm1::DDSpinEdit67, 3, &TDCForm1::DDSpinEdit67, 0},
      {&TDCForm1::DDSpinEdit72, 3, &TDCForm1::DDSpinEdit72, 0},
      {&TDCForm1::DDSpinEdit79, 0.5, &TDCForm1::DDSpinEdit79, 0},
      {&TDCForm1::DDSpinEdit73, 9, &TDCForm1::DDSpinEdit73, 0},
      {&TDCForm1::DDSpinEdit63, 7, &TDCForm1::DDSpinEdit63, 0},
      {&TDCForm1::DDSpinEdit65, 0.2, &TDCForm1::DDSpinEdit63, 0},    // "gC" zeroes "g_NaP" ...
      {&TDCForm1::DDSpinEdit65, 0.2, &TDCForm1::DDSpinEdit65, 0.2},  // ... and keeps its own value
      {&TDCForm1::DDSpinEdit66, 12, &TDCForm1::DDSpinEdit63, 0},
      {&TDCForm1::DDSpinEdit21, 9, &TDCForm1::DDSpinEdit21, 1},
      {&TDCForm1::DDSpinEdit24, 9, &TDCForm1::DDSpinEdit24, 1},
      {&TDCForm1::DDSpinEdit43, 250, &TDCForm1::DDSpinEdit43, 0},
      {&TDCForm1::DDSpinEdit43, 0, &TDCForm1::DDSpinEdit43, 100},  // zero: the rig's value comes back
      {&TDCForm1::DDSpinEdit44, 250, &TDCForm1::DDSpinEdit44, 0},
      {&TDCForm1::DDSpinEdit44, 0, &TDCForm1::DDSpinEdit44, 160},
      {&TDCForm1::DDSpinEdit56, 0, &TDCForm1::DDSpinEdit56, 100},
      {&TDCForm1::DDSpinEdit56, 12.5, &TDCForm1::DDSpinEdit56, 0},
      {&TDCForm1::DDSpinEdit56, -3, &TDCForm1::DDSpinEdit56, -3},
      {&TDCForm1::DDSpinEdit27, 0.5, &TDCForm1::DDSpinEdit27, 0},
      {&TDCForm1::DDSpinEdit30, -65, &TDCForm1::DDSpinEdit30, 0},
      {&TDCForm1::DDSpinEdit64, 30, &TDCForm1::DDSpinEdit1, 0},
  };
  for (const Case& c : cases) {
    TDDSpinEdit* clicked = form.get()->*c.clicked;
    SCOPED_TRACE(clicked->objectName().toStdString());
    if (c.changed != c.clicked) (form.get()->*c.changed)->SetValue(c.after + 11);
    clicked->SetValue(c.before);
    ASSERT_TRUE(clicked->OnDblClick);
    clicked->OnDblClick();
    EXPECT_DOUBLE_EQ((form.get()->*c.changed)->GetValue(), c.after);
  }
  EXPECT_EQ(dt_draw, 0);
  EXPECT_EQ(Vus, 0);
  EXPECT_EQ(V_offset, 0);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit64->GetValue(), 0);

  form->ComboBox2->setCurrentIndex(4);
  form->ComboBox2DblClick();
  EXPECT_EQ(form->ComboBox2->currentIndex(), 0);
}

// The first click of a double click on the closed device list opens its popup, which then receives the double
// click: that double click, over the list, still chooses "No DAQ-card"; a later one inside the open popup
// picks the row as usual.
TEST_F(MainWindowTest, DoubleClickOnTheClosedDeviceListChoosesNoCard) {
  form->show();
  form->ShowPage(DCUnit1::kOptions);
  QComboBox* list = form->ComboBox2;
  QWidget* popup = list->view()->viewport();
  const QPointF overList = list->mapToGlobal(QPointF(list->rect().center()));
  const auto send = [](QWidget* to, QEvent::Type type, QPointF global, quint64 ms) {
    QMouseEvent e(type, to->mapFromGlobal(global), global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(ms);
    QApplication::sendEvent(to, &e);
  };
  struct Case {
    quint64 secondClickMs;  // after the first press on the closed list
    bool overTheList;
    int expected;
  };
  const quint64 interval = static_cast<quint64>(QApplication::doubleClickInterval());
  for (const Case& c :
       {Case{interval / 2, true, 0}, Case{interval + 500, true, 4}, Case{interval / 2, false, 4}}) {
    list->setCurrentIndex(4);
    send(list, QEvent::MouseButtonPress, overList, 1000);
    send(list, QEvent::MouseButtonRelease, overList, 1010);
    const QPointF at = c.overTheList ? overList : overList + QPointF(0, 4 * list->height());
    send(popup, QEvent::MouseButtonDblClick, at, 1000 + c.secondClickMs);
    list->hidePopup();
    EXPECT_EQ(list->currentIndex(), c.expected) << c.secondClickMs << " " << c.overTheList;
  }
}

TEST_F(MainWindowTest, WaveformsNeedTheirPeriods) {
  struct Case {
    double T_I, T_g;
    int item;
    std::vector<std::string> warnings;
    int itemAfter;
  };
  const std::string ti = "Warning! Period CC.T_I must be set first!";
  const std::string tg = "Warning! Period CC.T_g must be set first!";
  const Case cases[] = {
      {0, 0, 3, {ti}, 0},  // back at item 0 before the T_g test: one warning only
      {0, 0, 1, {ti}, 0}, {5, 0, 3, {tg}, 0}, {0, 0, 2, {tg}, 0}, {5, 5, 3, {}, 3}, {0, 0, 4, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    warnings.clear();
    CC.T_I = c.T_I;
    CC.T_g = c.T_g;
    form->ComboBox1->setCurrentIndex(c.item);
    form->ComboBox1Change();
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(form->ComboBox1->currentIndex(), c.itemAfter);
  }
}

TEST_F(MainWindowTest, SwitchHandlersSetTheirGlobalsAtOnce) {
  // The Icom scale shown, even before a trace start has copied it.
  Icom_scale = 0;
  form->DDSpinEdit26->SetValue(90);
  form->CheckBox7->setChecked(true);
  EXPECT_EQ(Ireal_scale, 90);
  EXPECT_DOUBLE_EQ(form->DDSpinEdit31->GetValue(), 90);
  EXPECT_EQ(IfAddIreal, 1);
  form->CheckBox7->setChecked(false);
  EXPECT_EQ(Ireal_scale, 2000);
  EXPECT_EQ(IfAddIreal, 0);

  form->CheckBox10->setChecked(true);
  EXPECT_TRUE(NoPlotsInBackground);
  form->CheckBox13->setChecked(true);
  EXPECT_EQ(NaK.IfTurnOnModelNeuron, 1);
  form->CheckBox12->setChecked(false);
  EXPECT_FALSE(Writing::DontReadParameters);
  form->CheckBox9->setChecked(false);
  EXPECT_FALSE(Writing::WriteInFiles);

  // "Sketch view" remembers nothing: on is 1 ms, off is 0.
  form->DDSpinEdit27->SetValue(0.3);
  form->Sketchview1->trigger();
  EXPECT_DOUBLE_EQ(dt_draw, 1);
  form->Sketchview1->trigger();
  EXPECT_DOUBLE_EQ(dt_draw, 0);
}

TEST_F(MainWindowTest, CopyConvertsUnitsAndListChoices) {
  StartUp();
  form->DDSpinEdit12->SetValue(0.8);  // nA
  form->DDSpinEdit47->SetValue(1.25);
  form->DDSpinEdit28->SetValue(10);  // s
  form->DDSpinEdit32->SetValue(4);
  form->DDSpinEdit34->SetValue(250);
  form->DDSpinEdit7->setText("7.9");
  form->ComboBox3->setCurrentIndex(1);
  form->ComboBox4->setCurrentIndex(1);
  form->ComboBox7->setCurrentIndex(1);
  form->ComboBox6->setCurrentIndex(9);
  form->RadioGroup2->SetItemIndex(4);
  form->CheckBox16->setChecked(true);
  form->CopyControlsToGlobals();
  EXPECT_DOUBLE_EQ(FC_online.PositivePulseCurrent, 800);
  EXPECT_DOUBLE_EQ(TC.CurrentPulseAmplitude, 1250);
  EXPECT_DOUBLE_EQ(Epoch, 10000);
  EXPECT_DOUBLE_EQ(SMOC.al, 250);
  EXPECT_DOUBLE_EQ(SMOC.be, 4);
  EXPECT_EQ(PP.N_steps, 7);
  EXPECT_EQ(SMOC.OrderOfKinetics, 2);
  EXPECT_EQ(SMOC.IfPoisson, 1);
  EXPECT_EQ(EC.Source, 2);
  EXPECT_EQ(NaK.TypeOfModNrn, "Brenk");
  EXPECT_EQ(NaK.TypeOfExpNrn, "Passive");
  EXPECT_DOUBLE_EQ(Na_and_K::ModelArea, 3e-5);
  EXPECT_DOUBLE_EQ(NaK.gC, 0.05);
  EXPECT_EQ(Measurement::Choices.ProtocolItemIndex, 4);
  EXPECT_TRUE(Measurement::Choices.FiringClamp);
  EXPECT_FALSE(Measurement::Choices.Artifacts);
  EXPECT_DOUBLE_EQ(AcqTime, 0.03);
  EXPECT_EQ(DeviceNumber, 0);
}

TEST_F(MainWindowTest, ZeroDivisorsAndBadCountsAreRefusedNamingTheControl) {
  struct Case {
    TDDSpinEdit* TDCForm1::*edit;
    double value;
    int protocol;
    bool naAndK;
    const char* named;  // empty: the trace may start
  };
  const Case cases[] = {
      {&TDCForm1::DDSpinEdit4, 0, 1, false, "AcqTime"},
      {&TDCForm1::DDSpinEdit4, -0.1, 1, false, "AcqTime"},
      {&TDCForm1::DDSpinEdit26, 0, 1, false, ""},  // the model cell sends nothing through the card's scale
      {&TDCForm1::DDSpinEdit32, 0, 4, false, "tau_raise"},
      {&TDCForm1::DDSpinEdit34, 0, 4, false, "tau_decay"},
      {&TDCForm1::DDSpinEdit32, 0, 1, false, ""},      // not the SMOC protocol: not used
      {&TDCForm1::DDSpinEdit42, 0, 1, false, "Area"},  // the model cell ("No DAQ-card") needs it
      {&TDCForm1::DDSpinEdit7, -2, 1, false, "N_steps"},
      {&TDCForm1::DDSpinEdit21, 3e9, 1, false, "Nu_steps"},
      // Values whose scale or reciprocal overflows, and no time to run.
      {&TDCForm1::DDSpinEdit28, 1e306, 1, false, "\"Epoch, s=\" (DDSpinEdit28) is too large"},
      {&TDCForm1::DDSpinEdit28, 1e300, 1, false, ""},
      {&TDCForm1::DDSpinEdit32, 1e-310, 4, false, "\"tau_raise, ms=\" (DDSpinEdit32) is too close to 0"},
      {&TDCForm1::DDSpinEdit34, 1e-310, 1, false, "tau_decay"},
      {&TDCForm1::DDSpinEdit3, -5, 1, false, "\"T_end, ms=\" (DDSpinEdit3) must be above 0"},
      {&TDCForm1::DDSpinEdit3, 0, 1, false, "T_end"},
      {&TDCForm1::DDSpinEdit1, 0, 1, true, ""},
  };
  StartUp();
  ASSERT_EQ(form->ControlsRefusal(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    SetUp();
    StartUp();
    form->RadioGroup2->SetItemIndex(c.protocol);
    form->CheckBox6->setChecked(c.naAndK);
    (form.get()->*c.edit)->SetValue(c.value);
    // Text that SetValue's decimals would round away: as typed.
    if (std::fabs(c.value) < 1e-300 && c.value != 0)
      (form.get()->*c.edit)->setText(QString::number(c.value, 'g', 17));
    const std::string why = form->ControlsRefusal();
    if (c.named[0] == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.named), std::string::npos) << why;
    }
  }
  // With a card the area is needed only where the Na and K subprotocol runs its model neuron or couples it;
  // its channels alone on the real cell never read it.
  form->CheckBox6->setChecked(false);
  form->ComboBox2->setCurrentIndex(1);
  form->DDSpinEdit42->SetValue(0);
  form->DDSpinEdit4->SetValue(0.03);
  form->DDSpinEdit21->SetValue(9);
  form->DDSpinEdit26->SetValue(0);  // a card turns the command into volts by this scale
  EXPECT_NE(form->ControlsRefusal().find("Icom_scale"), std::string::npos);
  form->DDSpinEdit26->SetValue(90);
  form->CheckBox13->setChecked(false);
  form->DDSpinEdit41->SetValue(0);
  EXPECT_EQ(form->ControlsRefusal(), "");
  form->CheckBox6->setChecked(true);
  EXPECT_EQ(form->ControlsRefusal(), "");
  form->CheckBox13->setChecked(true);
  EXPECT_NE(form->ControlsRefusal().find("Area"), std::string::npos);
  form->CheckBox13->setChecked(false);
  form->DDSpinEdit41->SetValue(2);
  EXPECT_NE(form->ControlsRefusal().find("Area"), std::string::npos);
}

TEST_F(MainWindowTest, ParameterFileWrittenFromTheControlsComesBackIntoThem) {
  StartUp();
  // Distinct values in every control that a parameter file restores.
  const QList<TDDSpinEdit*> edits = form->findChildren<TDDSpinEdit*>();
  int n = 0;
  for (TDDSpinEdit* e : edits) e->SetValue(1 + 0.25 * ++n);
  form->DDSpinEdit4->SetValue(0.05);
  form->DDSpinEdit67->SetValue(4);
  form->RadioGroup2->SetItemIndex(4);
  for (QCheckBox* c : {form->CheckBox15, form->CheckBox16, form->CheckBox17, form->CheckBox5, form->CheckBox6,
                       form->CheckBox13})
    c->setChecked(true);
  form->CheckBox11->setChecked(false);
  form->ComboBox1->setCurrentIndex(2);
  form->ComboBox2->setCurrentIndex(3);
  form->ComboBox3->setCurrentIndex(1);
  form->ComboBox4->setCurrentIndex(1);
  std::map<std::string, QString> shown;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (auto* e = qobject_cast<TDDSpinEdit*>(w)) shown[e->objectName().toStdString()] = e->text();
    if (auto* c = qobject_cast<QCheckBox*>(w))
      shown[c->objectName().toStdString()] = c->isChecked() ? "on" : "off";
    if (auto* c = qobject_cast<QComboBox*>(w)) shown[c->objectName().toStdString()] = c->currentText();
  }

  form->CopyControlsToGlobals();
  // What the engine's initialisations do with the window's choices before a recording is written.
  Protocol = Measurement::Choices.ProtocolItemIndex;
  for (const Measurement::SubprotocolEntry& s : Measurement::Subprotocols)
    *s.Switch = Measurement::Choices.*s.Checked ? 1 : 0;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("mainwin_roundtrip_" + std::to_string(::getpid()) + ".par"))
          .string();
  ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(file).IsFailed());

  ResetAcquisitionState();
  form = std::make_unique<TDCForm1>();
  ASSERT_EQ(ReadWrite_pars::ReadParameterFile(file).status, Files::Status::Done);
  std::filesystem::remove(file);
  form->ParamsToForm();

  // Every control the file restores shows what it showed before; the others keep the form's values. The
  // file's dt_draw is read and discarded, so "dt_draw, ms=" shows the window's own value.
  const char* notRestored[] = {"DDSpinEdit27", "DDSpinEdit83", "DDSpinEdit64", "DDSpinEdit42", "DDSpinEdit50",
                               "DDSpinEdit65", "DDSpinEdit66", "DDSpinEdit67", "DDSpinEdit68", "DDSpinEdit69",
                               "DDSpinEdit70", "DDSpinEdit71", "CheckBox7",    "CheckBox9",    "CheckBox10",
                               "CheckBox12",   "CheckBox14",   "ComboBox5",    "ComboBox6",    "ComboBox7",
                               "CheckBox1",    "CheckBox2",    "CheckBox3",    "CheckBox4"};
  int compared = 0;
  for (const auto& [name, before] : shown) {
    if (name.empty() ||
        std::find(std::begin(notRestored), std::end(notRestored), name) != std::end(notRestored))
      continue;
    QWidget* w = form->findChild<QWidget*>(QString::fromStdString(name));
    ASSERT_NE(w, nullptr) << name;
    QString now;
    if (auto* e = qobject_cast<TDDSpinEdit*>(w)) now = e->text();
    if (auto* c = qobject_cast<QCheckBox*>(w)) now = c->isChecked() ? "on" : "off";
    if (auto* c = qobject_cast<QComboBox*>(w)) now = c->currentText();
    EXPECT_EQ(now.toStdString(), before.toStdString()) << name;
    ++compared;
  }
  EXPECT_GE(compared, 80);
  EXPECT_EQ(form->RadioGroup2->ItemIndex(), 4);
  EXPECT_EQ(form->Sketchview1->isChecked(), form->DDSpinEdit27->GetValue() != 0);
  // The mirrors followed their restored edits.
  EXPECT_EQ(form->DDSpinEdit83->GetValue(), form->DDSpinEdit3->GetValue());
}

TEST_F(MainWindowTest, ValuesOutsideAListSelectNothingOrTheNearestItem) {
  struct Case {
    std::int32_t protocol, typeOfInput, device, order, poisson;
    int radio, waveform, deviceItem, orderItem, poissonItem;
  };
  const Case cases[] = {
      {4, 2, 3, 2, 1, 4, 2, 3, 1, 1},
      {9, -13, -1, 0, -4, -1, -1, 0, 0, 0},
      {-1, 5, 8, 7, 3, -1, -1, 5, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    Protocol = c.protocol;
    CC.TypeOfInputIndex = c.typeOfInput;
    DeviceNumber = c.device;
    SMOC.OrderOfKinetics = c.order;
    SMOC.IfPoisson = c.poisson;
    form->ParamsToForm();
    EXPECT_EQ(form->RadioGroup2->ItemIndex(), c.radio);
    EXPECT_EQ(form->ComboBox1->currentIndex(), c.waveform);
    EXPECT_EQ(form->ComboBox2->currentIndex(), c.deviceItem);
    EXPECT_EQ(form->ComboBox3->currentIndex(), c.orderItem);
    EXPECT_EQ(form->ComboBox4->currentIndex(), c.poissonItem);
    form->CopyControlsToGlobals();
    EXPECT_GE(DeviceNumber, 0);
    EXPECT_LE(DeviceNumber, 5);
  }
}

TEST_F(MainWindowTest, ParamsToFormShowsTheFileValuesInTheirUnits) {
  Epoch = 10000;
  TC.CurrentPulseAmplitude = 1500;
  SMOC.OrderOfKinetics = 1;
  form->ParamsToForm();
  EXPECT_EQ(form->DDSpinEdit28->text(), "10");
  EXPECT_EQ(form->DDSpinEdit47->text(), "1.50");
  EXPECT_EQ(form->ComboBox3->currentText(), "I-order kinetics");
}

TEST_F(MainWindowTest, TheEngineWarningsReachTheWarningsHookAsTheyCame) {
  form->WireSinks();
  EngineSinks::Notify(EngineSinks::Warning, "first line\nsecond line");
  EXPECT_EQ(warnings, (std::vector<std::string>{"first line\nsecond line"}));
}

TEST_F(MainWindowTest, StimulusCurrentStepsByTenPicoamperes) {
  EXPECT_EQ(form->DDSpinEdit1->Increment, 10);
  form->DDSpinEdit1->SetValue(20);
  form->DDSpinEdit1->UpClick();
  EXPECT_EQ(form->DDSpinEdit1->text(), "30.00");
  EXPECT_EQ(form->DDSpinEdit37->Increment, 0.1);  // "g_stim, nS=" keeps its step
}

// Each write fires the control's handlers, so the order is visible: the "Sketch view" mark follows the filter
// times and comes before the Na and K values.
TEST_F(MainWindowTest, ParamsToFormSetsSketchViewAtItsPlace) {
  form->DDSpinEdit27->SetValue(0);
  form->Sketchview1->setChecked(false);
  dt_draw = 0.5;
  EC.tau_Ifilt = 3;
  NaK.gNaP = 7;
  std::vector<std::string> seen;
  QObject::connect(form->DDSpinEdit58, &QLineEdit::textChanged, [&] {
    seen.push_back(form->Sketchview1->isChecked() ? "tau_Ifilt, checked" : "tau_Ifilt");
  });
  QObject::connect(form->DDSpinEdit63, &QLineEdit::textChanged,
                   [&] { seen.push_back(form->Sketchview1->isChecked() ? "g_NaP, checked" : "g_NaP"); });
  form->ParamsToForm();
  EXPECT_EQ(seen, (std::vector<std::string>{"tau_Ifilt", "g_NaP, checked"}));
  EXPECT_TRUE(form->Sketchview1->isChecked());
}

// A handler marks rows besides its own control's by their names. A name that is no row's must stop the
// window from being built (Marked() is looked up while it is), not leave the handler's rule off.
TEST(ParameterRowNames, ANameThatIsNoRowsFailsLoudly) {
  EXPECT_THROW(DCUnit1::RowIndex("DDSpinEdit999"), std::logic_error);
  const DCUnit1::MarkedRows& marked = DCUnit1::Marked();
  const std::size_t rows = DCUnit1::ParamRows().size();
  for (std::size_t k : {marked.noPlotsInBackground, marked.irealScale, marked.naAndK, marked.dynVcValue})
    EXPECT_LT(k, rows);
}
