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
#include "FakeBackend.h"
#include "Init_DC.h"
#include "QueuedCall.h"
#include "RunControl.h"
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
    ASSERT_TRUE(RunControl::RunOnce());
    EXPECT_EQ(form().PageControl1->currentIndex(), c.after) << c.from;
  }
}

}  // namespace
