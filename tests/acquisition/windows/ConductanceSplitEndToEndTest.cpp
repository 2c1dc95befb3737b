// Conductance splitting end to end: two recordings of a cell with known excitatory and inhibitory
// conductances are written by Clampdeck's recording writer, read by the viewer through a click in its list of
// files, marked and split in "Form8: Brenk's method of splitting conductances", and the split must give back
// the conductances the recordings were made from.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ClampdeckFixture.h"
#include "DDSpinEdit.h"
#include "Init.h"
#include "Init_DC.h"
#include "TChart.h"
#include "TextNumbers.h"
#include "Unit1.h"
#include "Unit4.h"
#include "Unit8.h"
#include "Unit8Form.h"
#include "ViewerWindows.h"
#include "acquisition/KnownConductances.h"

namespace {

using namespace KnownConductances;

class ConductanceSplit : public Clampdeck {
 protected:
  TForm8& Form8() { return *dynamic_cast<TForm8*>(app->Form8.get()); }

  // The user's click on the row of `name` in the viewer's list of files: it is read as sweep 1 and shown.
  void Show(const std::string& name) {
    QListWidget* list = app->Viewer->Form4->ListBox1;
    const QList<QListWidgetItem*> rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1) << name;
    Click(list, list->row(rows[0]));
    ASSERT_EQ(Init::NumberOfSweeps, 1);
    ASSERT_EQ(Init::CurrentSweep, 1);
    ASSERT_EQ(Init::SweepLength[1], kLast);
  }

  // Every sample of the range split within 0.1 nS of the truth.
  static void ExpectTruth(std::int32_t first, std::int32_t last) {
    const Unit8::Range r = Unit8::SampleRange();
    ASSERT_EQ(r.first, first);
    ASSERT_EQ(r.last, last);
    double worstGE = 0, worstGI = 0;
    for (std::int32_t i = r.first; i <= r.last; ++i) {
      worstGE = std::max(worstGE, std::abs(Unit8::SplitGE[i] - TrueGE(i * kDt)));
      worstGI = std::max(worstGI, std::abs(Unit8::SplitGI[i] - TrueGI(i * kDt)));
    }
    EXPECT_LT(worstGE, 0.1);
    EXPECT_LT(worstGI, 0.1);
  }

  // "Brenk_GE_GI.dat" against its format: no header; one line a plotted row (i = 0 or i mod skip = 0 of
  // `first`..`last`); five numbers, each right-aligned in 8 characters with 3 decimals, one blank between;
  // CR LF. Time (s), GE, GI as split, V1 and V2 as marked, both at index i.
  static void ExpectFile(std::int32_t first, std::int32_t last, std::int32_t skip) {
    std::ifstream in(Unit8::kOutputFile, std::ios::binary);
    ASSERT_TRUE(in) << std::filesystem::current_path();
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = 0, lines = 0;
    for (std::int32_t i = first; i <= last; ++i) {
      if (i != 0 && i % skip != 0) continue;
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "row " << i;
      const std::string line = text.substr(at, end - at);
      at = end + 2;
      ++lines;
      ASSERT_EQ(line.size(), 5u * 8 + 4) << line;
      const double expected[5] = {i * kDt / 1000, Unit8::SplitGE[i], Unit8::SplitGI[i], Unit8::MarkedV1[i],
                                  Unit8::MarkedV2[i]};
      for (int k = 0; k < 5; ++k) {
        if (k) {
          ASSERT_EQ(line[static_cast<std::size_t>(k) * 9 - 1], ' ') << line;
        }
        const std::string field = line.substr(static_cast<std::size_t>(k) * 9, 8);
        ASSERT_EQ(field, TextNumbers::FormatFixed(expected[k], 8, 3)) << "row " << i << " field " << k;
        ASSERT_EQ(field[8 - 4], '.') << field;
      }
      double ge = 0, gi = 0;
      ASSERT_TRUE(TextNumbers::ParseDouble(line.substr(9, 8), ge));
      ASSERT_TRUE(TextNumbers::ParseDouble(line.substr(18, 8), gi));
      ASSERT_LT(std::abs(ge - TrueGE(i * kDt)), 0.1 + 0.0005) << line;
      ASSERT_LT(std::abs(gi - TrueGI(i * kDt)), 0.1 + 0.0005) << line;
    }
    EXPECT_EQ(at, text.size()) << "lines past the range";
    EXPECT_GT(lines, 600u);
  }
};

TEST_F(ConductanceSplit, TwoRecordingsThroughTheWriterAndReaderSplitIntoTheirConductances) {
  Start();
  const std::string atZero = Record(0, 0, 1);
  const std::string atIp = Record(kIp, 0, 2);
  const std::string atIpLate = Record(kIp, 5, 3);
  ASSERT_FALSE(atZero.empty() || atIp.empty() || atIpLate.empty());
  // Whatever the acquisition left in its globals, the recordings' parameter files bring G_L back.
  Init_DC::PP.G_L = 0;
  form().Hooks.ShowViewer();  // Ctrl+V: the viewer lists the cell's recordings
  ASSERT_EQ(app->Viewer->Form4->ListBox1->count(), 3);
  TForm8& split = Form8();
  Unit8::Reset();
  const std::int32_t skip = static_cast<std::int32_t>(app->Viewer->Form1->Options().Skip);
  ASSERT_GE(skip, 1);

  Show(atZero);
  split.Button1->click();  // "Mark the current trace as a trace at 0-current"
  EXPECT_EQ(split.DDSpinEdit7->GetValue(), kGL) << "GL from the recording's parameters";
  Show(atIp);
  split.Button2->click();  // "... at the following current (pA):", -40 by default
  EXPECT_EQ(split.DDSpinEdit1->GetValue(), kIp);
  EXPECT_EQ(split.DDSpinEdit2->GetValue(), kVE);
  EXPECT_EQ(split.DDSpinEdit3->GetValue(), kVI);
  split.DDSpinEdit5->SetValue(kVL);
  split.DDSpinEdit9->SetValue(kRa);
  split.Button4->click();  // "Split conductances"
  EXPECT_EQ(split.StatusLabel->text().trimmed(), "") << split.StatusLabel->text().toStdString();
  ExpectTruth(0, kLast);
  ExpectFile(0, kLast, skip);
  EXPECT_EQ(split.Series3->Count(), split.Series1->Count());
  EXPECT_EQ(split.Series3->Count(), kLast / skip + 1);

  // V2 recorded 5 ms late, paired back by a 5 ms shift: V1[i] with V2[i + 50].
  Show(atIpLate);
  split.Button2->click();
  split.DDSpinEdit4->SetValue(5);
  EXPECT_EQ(Unit8::ShiftSamples, 50);
  split.Button4->click();
  EXPECT_EQ(split.StatusLabel->text().trimmed(), "") << split.StatusLabel->text().toStdString();
  ExpectTruth(0, kLast - 50);
  ExpectFile(0, kLast - 50, skip);
}

// Clampdeck makes the splitting window after its own signal window, outside the viewer's windows: the
// viewer's "Run" menu still reaches it.
TEST_F(ConductanceSplit, TheViewersRunMenuShowsTheSplittingWindow) {
  Start();
  TForm1& viewer = *app->Viewer->Form1;
  ASSERT_TRUE(viewer.Brenksmethodofsplittingconductances1->isEnabled());
  ASSERT_FALSE(Form8().isVisible());
  viewer.Brenksmethodofsplittingconductances1->trigger();
  EXPECT_TRUE(Form8().isVisible());
}

}  // namespace
