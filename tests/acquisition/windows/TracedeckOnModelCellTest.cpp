// From Clampdeck to Tracedeck: Clampdeck records three "Current-Clamp" traces on the model cell through its
// main window, then Tracedeck starts in that cell directory, and a real click on a row of its list plots the
// recording as the file holds it, with one spike mark per spike found by an independent count.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ClampdeckFixture.h"
#include "DDSpinEdit.h"
#include "Init.h"
#include "TracedeckStart.h"
#include "Unit1.h"
#include "Unit4.h"
#include "ViewerWindows.h"
#include "platform/chart/TChart.h"

namespace {

// The columns t, V, Icom and Ireal of a trace file, read here line by line.
struct FileColumns {
  std::vector<double> t, V, Icom, Ireal;
};

FileColumns Columns(const std::string& text) {
  FileColumns c;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double t = 0, v = 0, icom = 0, ireal = 0;
    if (!(fields >> t >> v >> icom >> ireal)) continue;
    c.t.push_back(t);
    c.V.push_back(v);
    c.Icom.push_back(icom);
    c.Ireal.push_back(ireal);
  }
  return c;
}

// A spike: the potential crosses 0 mV upwards within the stimulus, and counts again only after falling below
// -20 mV. Its peak is the first highest sample before that fall.
struct Peak {
  double t, V;
};

std::vector<Peak> SpikePeaks(const FileColumns& c, double fromMs, double toMs) {
  std::vector<Peak> peaks;
  bool inSpike = false;
  for (std::size_t j = 0; j < c.V.size(); ++j) {
    if (!inSpike && c.V[j] > 0 && c.t[j] > fromMs && c.t[j] <= toMs) {
      inSpike = true;
      peaks.push_back({c.t[j], c.V[j]});
    } else if (inSpike && c.V[j] > peaks.back().V) {
      peaks.back() = {c.t[j], c.V[j]};
    }
    if (inSpike && c.V[j] < -20) inSpike = false;
  }
  return peaks;
}

class TracedeckOnModelCell : public Clampdeck {
 protected:
  void TearDown() override {
    tracedeck.reset();
    DDSpinEdit::TracedeckGetValue = false;
    ViewerSlots() = savedSlots;
    Main::TheHooks() = {};
    Clampdeck::TearDown();
  }

  // 300 ms of 0.05 ms steps, the stimulus from 50 to 250 ms, on the start-up rig's spiking model cell.
  std::vector<std::string> RecordCurrentSteps(const std::vector<double>& stimuli) {
    Start();
    form().DDSpinEdit3->SetValue(300);
    form().DDSpinEdit4->SetValue(0.05);
    form().DDSpinEdit9->SetValue(50);
    form().DDSpinEdit10->SetValue(250);
    for (double iStim : stimuli) {
      form().DDSpinEdit1->SetValue(iStim);
      form().Button1->click();  // "Run Once"
    }
    gL = form().DDSpinEdit18->GetValue();
    return Listed();
  }

  void StartTracedeck() {
    Init::NumberOfSweeps = 0;
    tracedeck = std::make_unique<TTracedeck>();
    tracedeck->Windows->ProcessEventsHook = [] {};
    tracedeck->Show();
  }
  TForm1& F1() { return *tracedeck->Windows->Form1; }
  QListWidget* List() { return tracedeck->Windows->Form4->ListBox1; }

  std::unique_ptr<TTracedeck> tracedeck;
  ViewerSlotFactories savedSlots = ViewerSlots();
  double gL = 0;
};

TEST_F(TracedeckOnModelCell, ARowClickedPlotsTheRecordingClampdeckWroteWithItsSpikes) {
  const std::vector<std::string> names = RecordCurrentSteps({0, 20, 40});
  ASSERT_EQ(names.size(), 3u);
  ASSERT_GT(gL, 0);
  const std::filesystem::path cell = std::filesystem::current_path();
  ASSERT_EQ(cell, std::filesystem::path(Writing::CellDirectory));
  app.reset();  // Clampdeck ends; Tracedeck starts in the cell directory

  StartTracedeck();
  ASSERT_EQ(List()->count(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(List()->item(row)->text().toStdString(), names[row]);

  Click(List(), 1);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  const FileColumns file = Columns(ReadText(names[1]));
  ASSERT_EQ(file.V.size(), 6001u);
  const int drawn = 6000 / 30 + 1;
  TChartSeries* v = F1().Series(1);
  TChartSeries* ireal = F1().Series(2);
  TChartSeries* icom = F1().Series(31);
  ASSERT_EQ(v->Count(), drawn);
  ASSERT_EQ(ireal->Count(), drawn);
  ASSERT_EQ(icom->Count(), drawn);
  for (int k = 0; k < drawn; ++k) {
    const std::size_t j = static_cast<std::size_t>(30 * k);
    ASSERT_NEAR(v->XValue(k), file.t[j], 1e-9) << k;
    ASSERT_DOUBLE_EQ(v->YValue(k), file.V[j]) << k;
    ASSERT_DOUBLE_EQ(ireal->YValue(k), file.Ireal[j]) << k;
    ASSERT_DOUBLE_EQ(icom->YValue(k), file.Icom[j]) << k;
  }
  // The command of the protocol at every drawn sample (each one a multiple of 10 at Skip 30): I_stim within
  // the stimulus, no conductance.
  TChartSeries* cmdI = F1().Series(18);
  TChartSeries* cmdG = F1().Series(19);
  ASSERT_EQ(cmdI->Count(), drawn);
  ASSERT_EQ(cmdG->Count(), drawn);
  for (int k = 0; k < drawn; ++k) {
    const double t = cmdI->XValue(k);
    EXPECT_DOUBLE_EQ(cmdI->YValue(k), t >= 50 && t < 250 ? 20 : 0) << t;
    EXPECT_DOUBLE_EQ(cmdG->YValue(k), 0) << t;
  }
  // "I_Clamped": I_stim / G_L of the recording's parameters, shown with two decimals.
  EXPECT_NEAR(Reading::RecordingI[1], 20 / gL, 1e-9);
  EXPECT_NEAR(F1().DDSpinEdit8->GetValue(), 20 / gL, 0.005);
  EXPECT_TRUE(F1().Label7->text().contains(QString::fromStdString(names[1])));
  EXPECT_TRUE(F1().Panel1->styleSheet().contains("#65b306"));

  // One "Spikes" mark at the peak of every spike the file holds.
  const std::vector<Peak> peaks = SpikePeaks(file, 50, 250);
  ASSERT_GT(peaks.size(), 0u);
  TChartSeries* spikes = F1().Series(6);
  ASSERT_EQ(spikes->Count(), static_cast<int>(peaks.size()));
  for (int k = 0; k < spikes->Count(); ++k) {
    EXPECT_NEAR(spikes->XValue(k), peaks[static_cast<std::size_t>(k)].t, 1e-6) << k;
    EXPECT_DOUBLE_EQ(spikes->YValue(k), peaks[static_cast<std::size_t>(k)].V) << k;
  }
  // The 40 pA recording fires more; the one without stimulus not at all.
  EXPECT_GT(SpikePeaks(Columns(ReadText(names[2])), 50, 250).size(), peaks.size());
  EXPECT_TRUE(SpikePeaks(Columns(ReadText(names[0])), 50, 250).empty());

  // All three selected: "Smpl" runs from 1 to 3.
  Click(List(), 0);
  Click(List(), 2, Qt::ShiftModifier);
  ASSERT_EQ(Init::NumberOfSweeps, 3);
  F1().DDSpinEdit2->SetValue(9);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit2->GetValue(), 3);
  EXPECT_EQ(Init::CurrentSweep, 3);
  EXPECT_NEAR(F1().DDSpinEdit8->GetValue(), 40 / gL, 0.005);
  F1().DDSpinEdit2->SetValue(0);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit2->GetValue(), 1);
  EXPECT_EQ(Init::CurrentSweep, 1);
  EXPECT_EQ(spikes->Count(), 0);
}

}  // namespace
