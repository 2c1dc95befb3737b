// The settings of a running trace against the user's edits: the main window stays live while a trace is
// plotted, and all along a thread trace; what is edited then belongs to the next trace. The edits are made
// from the card's read responder, at a fixed read: in the thread mode through a blocking queued call into the
// GUI thread, as an event the user's click posts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "ClampdeckFixture.h"
#include "DCUnit1.h"
#include "DCUnit1Table.h"
#include "FakeBackend.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "NaKSubprotocol.h"
#include "QueuedCall.h"
#include "ReadWrite_pars.h"
#include "RunControl.h"
#include "Writing.h"
#include "acquisition/ParFileValue.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init_DC;

// A cell at rest behind the card; one read runs an edit.
struct CellAtRest : Daq::ReadResponder {
  int reads = 0;
  int editAt = 0;
  std::function<void()> edit;
  Daq::ReadScript Read(double) override {
    if (++reads == editAt && edit) edit();
    return {0, -0.65, 0};
  }
};

class HeldSettings : public Clampdeck {
 protected:
  void SetUp() override {
    Clampdeck::SetUp();
    card.Responder = &cell;
    Daq::SetCurrentBackend(&card);
  }
  void TearDown() override {
    Clampdeck::TearDown();
    Daq::SetCurrentBackend(nullptr);
  }
  // 1001 steps of "Current-Clamp" on card device 1, the stimulus from 20 to 80 ms.
  void StartOnTheCard() {
    Start();
    ShortTraces();
    form().ComboBox2->setCurrentIndex(1);
    form().RadioGroup2->SetItemIndex(1);
  }
  // At the `read`-th card read from now, `edit` runs in the GUI thread; from the acquisition thread the
  // thread waits until it has.
  void EditAtRead(int read, std::function<void()> edit) {
    cell.reads = 0;
    cell.editAt = read;
    cell.edit = [this, edit = std::move(edit)] {
      if (QThread::currentThread() == form().thread()) {
        edit();
      } else {
        QueuedCall::RunAndWait(&form(), edit);
      }
    };
  }
  // The offset and the protocol of the next trace, set up while this one runs.
  void SetUpTheNextTrace() {
    form().DDSpinEdit38->SetValue(50);
    form().RadioGroup2->SetItemIndex(3);  // "Tongue"
  }
  static std::string Extension(const std::string& name) { return name.substr(name.rfind('.')); }
  static std::string Par(const std::string& name, const char* key) {
    return ParFileValue(TraceFormat::ParFileNameOf(name), key);
  }

  Daq::FakeBackend card;
  CellAtRest cell;
};

// "Run Once" plots the trace, letting the window's messages through, before it writes it.
TEST_F(HeldSettings, AnEditWhileTheTraceIsPlottedIsTheNextTracesAndNotInThisRecording) {
  StartOnTheCard();
  AfterPlottedTrace(1, [this] { SetUpTheNextTrace(); });
  form().Button1->click();
  ASSERT_TRUE(Idle());
  std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(Extension(names[0]), ".cc");
  EXPECT_EQ(Par(names[0], "Protocol="), "1");
  EXPECT_EQ(Par(names[0], "Icom_offset="), "0.000");
  // The edits reached the globals when the command had ended.
  EXPECT_EQ(Icom_offset, 50);
  EXPECT_EQ(Protocol, 3);

  form().Button1->click();
  names = Listed();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Extension(names[1]), ".us");
  EXPECT_EQ(Par(names[1], "Protocol="), "3");
  EXPECT_EQ(Par(names[1], "Icom_offset="), "50.000");
}

// The acquisition thread reads the settings at every step: an edit during its trace changes neither the
// card's output nor the recording, and the next trace takes it.
TEST_F(HeldSettings, AnEditDuringAThreadTraceWaitsForTheNextTrace) {
  StartOnTheCard();
  EditAtRead(500, [this] { SetUpTheNextTrace(); });
  form().Button2->click();  // the hidden "Run Once in Thread"
  WaitForIdle();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(cell.reads, 1002);  // the first read before step 0, one per step

  std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(Extension(names[0]), ".cc");
  EXPECT_EQ(Par(names[0], "Protocol="), "1");
  EXPECT_EQ(Par(names[0], "Icom_offset="), "0.000");
  // Every step wrote its own command at the trace's offset and scale: step n is write n + 1.
  ASSERT_EQ(i_end, 1000);
  const double scale = form().DDSpinEdit26->GetValue();
  const std::vector<double> written = card.WrittenValues();
  ASSERT_GE(written.size(), 1002u);
  for (int n = 0; n <= 1000; ++n) ASSERT_NEAR(written[n + 1], Icom[n] / scale, 1e-12) << n;
  EXPECT_NE(Icom[500], 0);  // inside the stimulus
  EXPECT_EQ(Icom_offset, 50);
  EXPECT_EQ(Protocol, 3);

  cell.edit = nullptr;
  form().Button2->click();
  WaitForIdle();
  names = Listed();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Extension(names[1]), ".us");
  EXPECT_EQ(Par(names[1], "Icom_offset="), "50.000");
}

// A protocol chosen during a thread series neither ends it nor changes its trials; it is the next command's.
TEST_F(HeldSettings, AProtocolClickDuringAThreadSeriesWaitsForTheNextCommand) {
  StartOnTheCard();
  form().RadioGroup2->SetItemIndex(3);
  form().DDSpinEdit21->SetValue(2);
  form().DDSpinEdit24->SetValue(2);
  EditAtRead(500, [this] { form().RadioGroup2->SetItemIndex(1); });
  form().Button5->click();  // the hidden "Run Series in Thread"
  WaitForIdle();
  ASSERT_TRUE(Idle());
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& n : names) {
    EXPECT_EQ(Extension(n), ".us") << n;
    EXPECT_EQ(Par(n, "Protocol="), "3") << n;
  }
  EXPECT_EQ(Protocol, 1);
  EXPECT_EQ(SeriesLength, 0);
}

// Every global the engine or the writer reads that a control of the main window feeds, one "name=value" line
// each: the parameter file's keys, each table row's own targets, and the switches and choices the handlers
// and rules set.
std::vector<std::string> EngineAndWriterGlobals() {
  std::vector<std::string> lines;
  std::string par;
  EXPECT_FALSE(ReadWrite_pars::FormatParameterText(par, ReadWrite_pars::CaptureParameterValues()).IsFailed());
  for (std::size_t from = 0, to; (to = par.find("\r\n", from)) != std::string::npos; from = to + 2)
    lines.push_back("par: " + par.substr(from, to - from));
  const auto add = [&lines](const std::string& name, double value) {
    lines.push_back(name + "=" + std::to_string(value));
  };
  for (const DCUnit1::ParamRow& r : DCUnit1::ParamRows()) {
    const std::string n = r.name;
    if (r.real) add(n + " real", *r.real);
    if (r.reciprocal) add(n + " reciprocal", *r.reciprocal);
    if (r.copyInt) add(n + " int", *r.copyInt);
    if (r.backInt) add(n + " back", *r.backInt);
    if (r.choice) add(n + " choice", Measurement::Choices.*r.choice);
    if (r.flag) add(n + " flag", *r.flag);
    if (r.text) lines.push_back(n + " text=" + *r.text);
  }
  const Measurement::WindowChoices& c = Measurement::Choices;
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, double>>{{"Protocol", Protocol},
                                                   {"SeriesLength", SeriesLength},
                                                   {"NoPlotsInBackground", NoPlotsInBackground},
                                                   {"IfAddIreal", IfAddIreal},
                                                   {"If_ThresholdClamp", If_ThresholdClamp},
                                                   {"If_FiringClamp", If_FiringClamp},
                                                   {"If_KillArtifacts", If_KillArtifacts},
                                                   {"If_CondCompensation", If_CondCompensation},
                                                   {"If_NaAndK", If_NaAndK},
                                                   {"IfNoise", IfNoise},
                                                   {"Choices.ProtocolItemIndex", c.ProtocolItemIndex},
                                                   {"Choices.NoPlotsInBackground", c.NoPlotsInBackground},
                                                   {"WriteInFiles", Writing::WriteInFiles},
                                                   {"DontReadParameters", Writing::DontReadParameters},
                                                   {"ModelArea", Na_and_K::ModelArea},
                                                   {"Ireal_scale", Ireal_scale},
                                                   {"V_scale", V_scale},
                                                   {"Icom_scale", Icom_scale},
                                                   {"Vmin", Vmin},
                                                   {"Vmax", Vmax},
                                                   {"dVmax", dVmax},
                                                   {"DynVC.Vh", DynVC.Vh}})
    add(name, value);
  return lines;
}

// Changes the row's control to another value, as a user's edit would.
void ChangeControl(TDCForm1& f, const DCUnit1::ParamRow& r) {
  switch (r.kind) {
    case DCUnit1::CtlKind::Spin: {
      TDDSpinEdit* e = f.*r.spin;
      const double v = e->GetValue();
      e->SetValue(r.maxValue > r.minValue && v + 1 > r.maxValue ? v - 1 : v + 1);
      break;
    }
    case DCUnit1::CtlKind::Check:
      (f.*r.check)->setChecked(!(f.*r.check)->isChecked());
      break;
    case DCUnit1::CtlKind::Combo: {
      QComboBox* c = f.*r.combo;
      c->setCurrentIndex((c->currentIndex() + 1) % c->count());
      break;
    }
    case DCUnit1::CtlKind::Radio: {
      TRadioGroup* g = f.*r.radio;
      g->SetItemIndex((g->ItemIndex() + 1) % static_cast<int>(g->Items().size()));
      break;
    }
  }
}

// The guard of the hold: while a run command holds the settings, every control of the table is changed, every
// page shown and another rig chosen, and no global the engine or the writer reads moves. When the command
// has ended each live row holds its control's value.
TEST_F(HeldSettings, EveryControlChangedWhileHeldMovesNoEngineOrWriterGlobalUntilTheCommandEnds) {
  StartOnTheCard();
  std::vector<std::string> before, during;
  AfterPlottedTrace(1, [&] {
    ASSERT_TRUE(RunControl::SettingsHeld());
    before = EngineAndWriterGlobals();
    for (const DCUnit1::ParamRow& r : DCUnit1::ParamRows()) ChangeControl(form(), r);
    for (int page = 0; page < DCUnit1::kPageCount; ++page) form().ShowPage(page);
    // Away from "Dynamic VC", whose clamp would install its own scales and offsets at the end.
    form().ShowPage(DCUnit1::kOptions);
    form().RadioGroup1->SetItemIndex((form().RadioGroup1->ItemIndex() + 1) % 6);
    during = EngineAndWriterGlobals();
  });
  form().Button1->click();
  ASSERT_TRUE(Idle());
  ASSERT_EQ(during.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(during[k], before[k]);

  for (const DCUnit1::ParamRow& r : DCUnit1::ParamRows()) {
    if (!r.live) continue;
    SCOPED_TRACE(r.name);
    if (r.kind == DCUnit1::CtlKind::Spin && r.real) {
      EXPECT_EQ(*r.real, (form().*r.spin)->GetValue() * r.scale);
    } else if (r.kind == DCUnit1::CtlKind::Check) {
      const bool on = (form().*r.check)->isChecked();
      const int asInt = on ? 1 : 0;
      EXPECT_TRUE(!r.flag || *r.flag == on);
      EXPECT_TRUE(!r.choice || Measurement::Choices.*r.choice == on);
      EXPECT_TRUE(!r.copyInt || r.choice || *r.copyInt == asInt);
    }
  }
  EXPECT_EQ(Protocol, form().RadioGroup2->ItemIndex());
}

// Choosing a rig while a series runs keeps the results of its trials so far.
TEST_F(HeldSettings, ARigChosenDuringASeriesKeepsTheResultsOfItsTrials) {
  StartOnTheCard();
  form().RadioGroup2->SetItemIndex(3);
  form().DDSpinEdit21->SetValue(2);
  form().DDSpinEdit24->SetValue(1);
  form().DDSpinEdit55->SetValue(0);
  AfterPlottedTrace(2, [this] { form().RadioGroup1Click(); });
  form().Button4->click();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_EQ(ResultsOfTrial[1].US.Nu_steps, 2);
  EXPECT_EQ(ResultsOfTrial[2].US.Nu_steps, 2);
}

// "Run Once" shows its trace on "Measure" whoever calls it, and goes back only to "Na and K channels".
TEST_F(HeldSettings, RunOnceCalledByAnotherWindowShowsItsTraceOnMeasure) {
  StartOnTheCard();
  const struct {
    int from, after;
  } cases[] = {{DCUnit1::kOptions, DCUnit1::kMeasure},
               {DCUnit1::kSMOCs, DCUnit1::kMeasure},
               {DCUnit1::kNaAndK, DCUnit1::kNaAndK}};
  for (const auto& c : cases) {
    form().ShowPage(c.from);
    ASSERT_TRUE(RunControl::RunOnce().ran);
    EXPECT_EQ(form().PageControl1->currentIndex(), c.after) << c.from;
  }
}

}  // namespace
