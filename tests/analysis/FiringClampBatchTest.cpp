// The firing-clamp batch over recordings of the passive RC cell: calibration of many recordings at once,
// approximation and estimation of each selected recording on its own reconstruction, the page rules and the
// requests that arrive while a batch runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AnalyzeFC.h"
#include "AnalyzeFCBatch.h"
#include "EstimateFC.h"
#include "FCFiles.h"
#include "FCTestSupport.h"
#include "RCCellRecording.h"
#include "main.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"

namespace {

using namespace AnalyzeFC;

struct Input {
  double I, g;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t LinesOf(const std::string& path) {
  const std::string text = Slurp(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class FiringClampBatch : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    Main::Options = {};
    FCOptions::Sink s = sink.Make();
    s.ShowEstimations = [this] {
      ++sink.showEstimations;
      estimationsVisible = true;
    };
    s.ProcessEvents = [this] {
      if (duringBatch) duringBatch();
    };
    FCOptions::SetSink(s);
  }
  void TearDown() override {
    Init::SweepMatrix.Clear();  // the recordings read here are no later test's
    FCTest::TearDown();
  }

  // The test's list of files: the selected recordings read as sweeps 1, 2, ... in the order selected.
  BatchHost Host() {
    BatchHost h;
    h.Status = [this](const std::string& s) { statuses.push_back(s); };
    h.Message = [this](const std::string& m) { messages.push_back(m); };
    h.ReadSelectedFiles = [this]() -> std::int32_t {
      std::int32_t n = 0;
      for (const std::string& name : selected) {
        Reading::RecordingNames[static_cast<std::size_t>(++n)] = name;
        if (!Main::ReadRecordingSweep(n)) return 0;
      }
      Init::NumberOfSweeps = n;
      Init::CurrentSweep = 1;
      return n;
    };
    h.ShownPage = [this] { return page; };
    h.ShowPage = [this](BatchPage p) { page = p; };
    h.EstimationsVisible = [this] { return estimationsVisible; };
    h.ShowAverages = [this](const Unit5::Averages& a) { averages = a; };
    h.ClearEstimations = [this] { ++estimationsCleared; };
    return h;
  }

  BatchOutcome Run(const BatchOptions& o, BatchRequest request = BatchRequest::ListClick) {
    statuses.clear();
    return RunFiringClampBatch(o, Host(), request);
  }

  std::string Record(Input in, double durationMs, bool firingClamp = true) {
    std::string why;
    const std::string name = RCCell::WriteRecording(++trace_, in.I, in.g, durationMs, &why, firingClamp);
    EXPECT_FALSE(name.empty()) << why;
    return name;
  }

  std::vector<std::string> RecordCalibrationSet() {
    std::vector<std::string> names;
    for (double I : {-40.0, 0.0, 40.0, 80.0})
      for (double g : {0.0, 2.0, 4.0}) names.push_back(Record({I, g}, 400));
    ResetAcquisitionState();  // everything the batch uses comes from the files
    return names;
  }

  static int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
  }

  static constexpr BatchOptions kCalibrate{.WriteInFile = true, .Approximate = false};
  static constexpr BatchOptions kApproximate{.WriteInFile = false, .Approximate = true};

  std::vector<std::string> selected, statuses, messages;
  BatchPage page = BatchPage::FiringClamp;
  bool estimationsVisible = false;
  int estimationsCleared = 0;
  Unit5::Averages averages;
  std::function<void()> duringBatch;
  int trace_ = 0;
};

TEST_F(FiringClampBatch, CalibratingTwelveRecordingsAtOnceWritesTheTableOfCalibratingThemOneByOne) {
  const std::vector<std::string> names = RecordCalibrationSet();
  for (const std::string& name : names) {
    selected = {name};
    const BatchOutcome out = Run(kCalibrate);
    ASSERT_TRUE(out.Completed()) << out.why;
    EXPECT_EQ(out.rowsAppended, 58);
  }
  const std::vector<std::string> oneRecording{
      kStatusRead,         kStatusAnalyze, kStatusDraw, kStatusCorrelations, kStatusNoApproximation,
      kStatusNoEstimation, kStatusDone};
  EXPECT_EQ(statuses, oneRecording);
  const std::string oneByOne = Slurp(kCalibrationTable);
  ASSERT_EQ(LinesOf(kCalibrationTable), 696u);
  std::remove(kCalibrationTable);

  selected = names;
  const BatchOutcome out = Run(kCalibrate);
  ASSERT_TRUE(out.Completed()) << out.why;
  EXPECT_EQ(out.read, 12);
  EXPECT_EQ(out.analysed, 12);
  EXPECT_EQ(out.rowsAppended, 696);
  EXPECT_EQ(out.estimated, 0);
  EXPECT_EQ(out.status, kStatusDone);
  EXPECT_EQ(Count(statuses, kStatusAnalyze), 12);
  EXPECT_EQ(Slurp(kCalibrationTable), oneByOne);
  // Each recording's rows carry its own input, in the order of the selection.
  std::istringstream table(oneByOne);
  std::size_t row = 0;
  for (std::string line; std::getline(table, line); ++row) {
    double v[2];
    ASSERT_EQ(FCFiles::ParseRow(line, v), 2) << line;
    const std::size_t r = row / 58;
    EXPECT_DOUBLE_EQ(v[0], -40.0 + 40.0 * static_cast<double>(r / 3)) << row;
    EXPECT_DOUBLE_EQ(v[1], 2.0 * static_cast<double>(r % 3)) << row;
  }
  EXPECT_EQ(Init::CurrentSweep, 12);
  EXPECT_TRUE(sink.warnings.empty()) << sink.warnings.front();
}

TEST_F(FiringClampBatch, PagePlotsWithoutFiringClampAnalysesNothingAndStays) {
  selected = {Record({0, 0}, 400, false), Record({40, 2}, 400, false)};
  ResetAcquisitionState();
  page = BatchPage::Plots;
  BatchOutcome out = Run({.WriteInFile = true, .Approximate = true});
  EXPECT_TRUE(out.Completed());
  EXPECT_EQ(out.read, 2);
  EXPECT_EQ(out.analysed, 0);
  EXPECT_EQ(page, BatchPage::Plots);
  EXPECT_EQ(statuses, std::vector<std::string>{kStatusRead});
  EXPECT_FALSE(std::ifstream(kCalibrationTable).good());

  // Without firing clamp the firing-clamp page gives way to "Plots", as for any recording shown there; the
  // batch says so only when firing-clamp recordings of the selection, read before the last, went unanalysed.
  // A firing-clamp recording brings the page back.
  for (const bool withAFiringClampRecording : {false, true}) {
    if (withAFiringClampRecording) {
      selected.insert(selected.begin(), Record({0, 0}, 400));
      ResetAcquisitionState();
    }
    page = BatchPage::FiringClamp;
    messages.clear();
    out = Run(kCalibrate);
    EXPECT_EQ(page, BatchPage::Plots);
    EXPECT_EQ(out.analysed, 0);
    EXPECT_EQ(out.Completed(), !withAFiringClampRecording);
    if (!withAFiringClampRecording) {
      EXPECT_EQ(out.status, kStatusRead);
      EXPECT_TRUE(messages.empty()) << messages.front();
      continue;
    }
    const std::string said = "\"" + selected.front() +
                             "\" of the selection is a firing-clamp recording and was not analysed: the "
                             "\"Plots\" page is shown for a "
                             "recording without firing clamp";
    EXPECT_EQ(out.status, said);
    EXPECT_EQ(messages,
              std::vector<std::string>{said + "; select the firing-clamp recordings alone to analyse them."});
  }
  selected = {Record({0, 0}, 400)};
  out = Run(kCalibrate);
  EXPECT_EQ(page, BatchPage::FiringClamp);
  EXPECT_EQ(out.analysed, 1);
}

TEST_F(FiringClampBatch, NothingSelectedEndsAfterReading) {
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.stop, BatchStop::NothingRead);
  EXPECT_EQ(statuses, std::vector<std::string>{kStatusRead});
}

// With a table format of the other laboratory chosen the batch used to read the recordings, then walk the
// tables' sweeps with the firing-clamp flag of the last parameter file read. It now reads nothing and says
// so.
TEST_F(FiringClampBatch, ATableFormatChosenReadsNothing) {
  selected = {Record({40, 2}, 400)};
  ResetAcquisitionState();
  for (const std::int32_t format : {Main::kOldBrenkFormat, Main::kNewBrenkFormat}) {
    SCOPED_TRACE(format);
    Main::Options.Format = format;
    messages.clear();
    bool read = false;
    BatchHost h = Host();
    h.ReadSelectedFiles = [&read] {
      read = true;
      return 1;
    };
    const BatchOutcome out = RunFiringClampBatch(kCalibrate, h);
    EXPECT_FALSE(read);
    EXPECT_EQ(out.stop, BatchStop::NothingRead);
    EXPECT_EQ(out.analysed, 0);
    EXPECT_EQ(messages, std::vector<std::string>{out.why});
    EXPECT_NE(out.why.find("Velmo's format"), std::string::npos) << out.why;
    EXPECT_FALSE(std::filesystem::exists(kCalibrationTable));
  }
  Main::Options.Format = Main::kVelmoFormat;
  EXPECT_EQ(Run(kCalibrate).rowsAppended, 58);
}

TEST_F(FiringClampBatch, ApproximatingWithoutATableStopsAtApproximationWithTheWarning) {
  selected = {Record({0, 0}, 400), Record({40, 2}, 400)};
  ResetAcquisitionState();
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.stop, BatchStop::Approximation);
  EXPECT_EQ(out.status, kStatusApproximation);
  EXPECT_EQ(out.lastSweep, 1);
  EXPECT_TRUE(sink.Warned("Warning! Calibration has not been done yet!"));
}

// Surfaces fitted but "Equations.txt" not written: the batch stops on the write, and says so; it used to say
// that the surfaces could not be fitted although they were fitted and in use.
TEST_F(FiringClampBatch, EquationsNotWrittenStopsOnTheWriteNotOnTheFit) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  std::filesystem::create_directory(kEquationsFile);  // no file can be renamed over it
  selected = {Record({30, 2.5}, 2000)};
  ResetAcquisitionState();
  const double before = Surfaces[1].b2;
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.stop, BatchStop::WriteFailed);
  EXPECT_EQ(out.status, kStatusApproximation);
  EXPECT_EQ(out.why.find("could not be fitted"), std::string::npos) << out.why;
  EXPECT_NE(out.why.find(std::string("\"") + kEquationsFile + "\" could not be written"), std::string::npos)
      << out.why;
  EXPECT_NE(Surfaces[1].b2, before);  // fitted, and in use
  EXPECT_TRUE(sink.Warned(kEquationsFile));
}

// The true input over time cannot be written beside the estimates: the file still holds the previous
// recording's command (told), so the recording is not reported estimated with "Done".
TEST_F(FiringClampBatch, TrueInputNotWrittenIsNoDone) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const std::string name = Record({30, 2.5}, 2000);
  ResetAcquisitionState();
  estimationsVisible = true;
  std::filesystem::create_directory(kTrueIGFile);
  selected = {name};
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.shortfall, Shortfall::RecordingFailed);
  EXPECT_EQ(out.estimated, 0);
  EXPECT_EQ(Count(statuses, kStatusDone), 0);
  EXPECT_NE(out.why.find("\"" + name + "\" was estimated, but \"True_I_G(t).dat\" could not be written"),
            std::string::npos)
      << out.why;
  EXPECT_TRUE(sink.Warned(kTrueIGFile));
  EXPECT_GT(LinesOf(EstimateFC::kEstimatesFile), 300u);  // the estimates themselves were written

  std::filesystem::remove(kTrueIGFile);
  EXPECT_TRUE(Run(kApproximate).Completed());
}

TEST_F(FiringClampBatch, ApproximateModeEstimatesEachRecordingOnItsOwnReconstruction) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  FCOptions::Form1.Form = FCOptions::kQuadratic;
  FCOptions::Form1.TypeZ1 = FCOptions::kFeatureDVdt;
  FCOptions::Form1.TypeZ2 = FCOptions::kFeatureDV;
  const Input unknowns[] = {{15, 1.5}, {50, 0.5}, {-30, 3.5}, {30, 2.5}, {0, 0}};
  std::vector<std::string> names;
  for (const Input in : unknowns) names.push_back(Record(in, 2000));
  ResetAcquisitionState();

  ASSERT_FALSE(estimationsVisible);  // the approximation shows the window, so the first one is estimated too
  for (std::size_t r = 0; r < names.size(); ++r) {
    const Input in = unknowns[r];
    SCOPED_TRACE(testing::Message() << "unknown I=" << in.I << " g=" << in.g);
    selected = {names[r]};
    const BatchOutcome out = Run(kApproximate);
    ASSERT_TRUE(out.Completed()) << out.why;
    EXPECT_EQ(out.estimated, 1);
    EXPECT_EQ(out.rowsAppended, 0);
    ASSERT_GT(MeanderCount, 300);
    double worstI = 0, worstG = 0;
    for (std::int32_t k = 1; k <= MeanderCount; ++k) {
      worstI = std::max(worstI, std::abs(MeanderEstI[static_cast<std::size_t>(k)] - in.I));
      worstG = std::max(worstG, std::abs(MeanderEstG[static_cast<std::size_t>(k)] - in.g));
    }
    EXPECT_LT(worstI, 2.0);
    EXPECT_LT(worstG, 0.1);
    ASSERT_FALSE(averages.meanI.empty());
    for (std::size_t b = 0; b < averages.meanI.size(); ++b) {
      EXPECT_NEAR(averages.meanI[b].second, in.I, 2.0) << averages.meanI[b].first;
      EXPECT_NEAR(averages.meanG[b].second, in.g, 0.1) << averages.meanG[b].first;
    }
  }
  EXPECT_EQ(LinesOf(kCalibrationTable), 696u);  // approximating never appends
  const std::string lastAlone = Slurp(EstimateFC::kEstimatesFile);
  const std::string lastTrue = Slurp(kTrueIGFile);

  selected = names;
  const BatchOutcome out = Run(kApproximate);
  ASSERT_TRUE(out.Completed()) << out.why;
  EXPECT_EQ(out.estimated, 5);
  EXPECT_EQ(Count(statuses, kStatusEstimation), 5);
  EXPECT_EQ(Slurp(EstimateFC::kEstimatesFile), lastAlone);
  EXPECT_EQ(Slurp(kTrueIGFile), lastTrue);

  // "Average" reads the estimates back from the file: the same bins as the batch's, within the file's
  // three decimals.
  const Unit5::Averages inMemory = averages;
  ASSERT_TRUE(EstimateFC::ReadTrueAndEstimated());
  const Unit5::Averages fromFile = Unit5::AverageEstimations(250);
  ASSERT_EQ(fromFile.meanI.size(), inMemory.meanI.size());
  for (std::size_t b = 0; b < inMemory.meanI.size(); ++b) {
    EXPECT_EQ(fromFile.meanI[b].first, inMemory.meanI[b].first);
    EXPECT_NEAR(fromFile.meanI[b].second, inMemory.meanI[b].second, 1e-3);
    EXPECT_NEAR(fromFile.meanG[b].second, inMemory.meanG[b].second, 1e-3);
  }
  EXPECT_TRUE(sink.warnings.empty()) << sink.warnings.front();
}

TEST_F(FiringClampBatch, DefaultSurfacesRecoverTheMeansOfARecording) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const Input in{30, 2.5};
  selected = {Record(in, 2000)};
  ResetAcquisitionState();
  estimationsVisible = true;
  const BatchOutcome out = Run(kApproximate);
  ASSERT_EQ(out.estimated, 1) << out.why;
  double sumI = 0, sumG = 0;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    sumI += MeanderEstI[static_cast<std::size_t>(k)];
    sumG += MeanderEstG[static_cast<std::size_t>(k)];
  }
  EXPECT_NEAR(sumI / MeanderCount, in.I, 3.0);
  EXPECT_NEAR(sumG / MeanderCount, in.g, 0.2);
}

// A recording that gives nothing, estimated after a good one, keeps nothing of the good one's on show, and
// the status and the outcome the wizard reads name the recording instead of saying "Done". Estimated without
// a meander, the estimations window is drawn empty, the averages show bin 0 alone and
// "TrueAndEstimated_I_G.dat" holds no rows; not analysed, it is not estimated either: the window is cleared
// and the file is left as a refused estimation leaves it.
TEST_F(FiringClampBatch, ARecordingThatGivesNothingKeepsNoEstimateOfThePreviousOne) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const std::string good = Record({30, 2.5}, 2000);
  const std::string tooShort = Record({30, 2.5}, 100);
  std::string why;
  const std::string noRate = RCCell::WriteRecording(++trace_, 30, 2.5, 2000, &why, true, 0);
  ASSERT_FALSE(noRate.empty()) << why;
  ResetAcquisitionState();
  estimationsVisible = true;

  struct Case {
    std::string name;
    Shortfall shortfall;
    std::string status;
  };
  const Case cases[] = {
      {tooShort, Shortfall::NoMeander, "\"" + tooShort + "\" gave no complete meander"},
      {noRate, Shortfall::RecordingFailed,
       "\"" + noRate + "\" could not be read or reconstructed; it was not analysed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    selected = {good};
    ASSERT_TRUE(Run(kApproximate).Completed());
    ASSERT_GT(LinesOf(EstimateFC::kEstimatesFile), 300u);
    ASSERT_GT(averages.meanI.size(), 1u);

    selected = {c.name};
    messages.clear();
    const std::string goodsFile = Slurp(EstimateFC::kEstimatesFile);
    const int drawn = sink.drawEstimations, cleared = estimationsCleared;
    const BatchOutcome out = Run(kApproximate);
    EXPECT_EQ(out.stop, BatchStop::Done);
    EXPECT_EQ(out.shortfall, c.shortfall);
    EXPECT_FALSE(out.Completed());
    EXPECT_EQ(out.estimated, 0);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(Count(statuses, kStatusDone), 0);
    EXPECT_NE(out.why.find(c.name), std::string::npos) << out.why;
    EXPECT_LT(MeanderCount, 1);
    EXPECT_TRUE(sink.points[FCOptions::Series::VT].empty());  // nor the previous recording's features
    if (c.shortfall == Shortfall::NoMeander) {
      EXPECT_EQ(Slurp(EstimateFC::kEstimatesFile), "");
      EXPECT_EQ(sink.drawEstimations, drawn + 1);
      ASSERT_EQ(averages.meanI.size(), 1u);  // bin 0 alone
      EXPECT_EQ(averages.meanI[0], (std::pair{0.0, 0.0}));
      EXPECT_EQ(out.noMeander, 1);
      EXPECT_EQ(messages, std::vector<std::string>{out.why});
      EXPECT_NE(out.why.find("nothing was estimated"), std::string::npos) << out.why;
    } else {
      EXPECT_TRUE(sink.points[FCOptions::Series::TrueI].empty());  // it has no reconstruction of its own
      EXPECT_EQ(Count(statuses, kStatusEstimation), 0);
      EXPECT_EQ(estimationsCleared, cleared + 1);
      EXPECT_EQ(sink.drawEstimations, drawn);
      EXPECT_EQ(Slurp(EstimateFC::kEstimatesFile), goodsFile);
      EXPECT_EQ(out.failed, 1);
      EXPECT_TRUE(sink.Warned("The sweep is not analysed."));
    }
  }

  // Before a good one in the same batch: the good one ends "Done" and is what is shown; the outcome still
  // says that one recording gave nothing.
  selected = {tooShort, good};
  const BatchOutcome both = Run(kApproximate);
  EXPECT_EQ(both.shortfall, Shortfall::NoMeander);
  EXPECT_EQ(both.noMeander, 1);
  EXPECT_EQ(both.estimated, 1);
  EXPECT_EQ(both.status, kStatusDone);
  EXPECT_GT(LinesOf(EstimateFC::kEstimatesFile), 300u);

  // Calibrating, the status and the messages still name it, but the batch is complete: the caller counts the
  // rows the other recordings appended.
  selected = {tooShort};
  messages.clear();
  const BatchOutcome calibrated = Run(kCalibrate);
  EXPECT_TRUE(calibrated.Completed());
  EXPECT_EQ(calibrated.noMeander, 1);
  EXPECT_EQ(calibrated.status, "\"" + tooShort + "\" gave no complete meander");
  EXPECT_EQ(messages, std::vector<std::string>{"\"" + tooShort +
                                               "\" gave no complete meander: nothing was added to the "
                                               "calibration table."});
}

// A current-clamp recording among firing-clamp ones has no meander at all. Estimating, it used to be passed
// over without a word: the status kept the "Done" of the recording before, and so did the estimations window
// and the features, while the recording left current (the one the main window names) was the current-clamp
// one. It is now named as a firing-clamp recording without a meander is, calibrating as well, and nothing
// of the recording before stays on show beside its name.
TEST_F(FiringClampBatch, ACurrentClampRecordingAmongFiringClampOnesIsNamed) {
  const std::vector<std::string> set = RecordCalibrationSet();
  selected = set;
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const std::string x = Record({30, 2.5}, 2000), y = Record({80, 1}, 2000);
  const std::string z = Record({40, 2}, 2000, false);
  ResetAcquisitionState();
  estimationsVisible = true;
  page = BatchPage::ApproximateFC;  // the page a current-clamp recording read last does not switch away from
  const std::string said = "\"" + z + "\" is not a firing-clamp recording";

  struct Case {
    std::vector<std::string> selected;
    BatchOptions options;
    std::string status, told;
    bool completed;
    std::int32_t estimated, current;
  };
  const Case cases[] = {
      {{x, y, z}, kApproximate, said, said + ": nothing was estimated.", false, 2, 3},
      // Before a good one, the good one ends "Done" and is what is shown; the outcome still says that one
      // recording gave nothing.
      {{x, z, y}, kApproximate, kStatusDone, said + ": nothing was estimated.", false, 2, 3},
      {{z, set[0]},
       kCalibrate,
       kStatusDone,
       said + ": nothing was added to the calibration table.",
       true,
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    selected = c.selected;
    messages.clear();
    const BatchOutcome out = Run(c.options);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(messages, std::vector<std::string>{c.told});
    EXPECT_EQ(out.Completed(), c.completed);
    EXPECT_EQ(out.estimated, c.estimated);
    EXPECT_EQ(Init::CurrentSweep, c.current);
    EXPECT_EQ(out.why, c.completed ? "" : c.told);
  }
  // Left current after the estimations' "Done": none of their features, true input or estimates stay on
  // show.
  selected = {x, z};
  const int cleared = estimationsCleared;
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.status, said);
  EXPECT_LT(MeanderCount, 1);
  EXPECT_TRUE(sink.points[FCOptions::Series::TrueI].empty());
  EXPECT_TRUE(sink.points[FCOptions::Series::VT].empty());
  EXPECT_EQ(estimationsCleared, cleared + 1);
}

// With "max iteration number" 1 every meander reaches the limit and is reported as I = G = 0. The batch used
// to end "Done" with the recording counted as estimated, so the wizard said the estimation was done; it now
// says that no meander gave an estimate, as for a recording without a meander.
TEST_F(FiringClampBatch, AnEstimationInWhichNoMeanderConvergedIsNotDone) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const std::string name = Record({30, 2.5}, 2000);
  ResetAcquisitionState();
  estimationsVisible = true;
  selected = {name};

  FCOptions::Form1.MaxIter = 1;
  const BatchOutcome none = Run(kApproximate);
  EXPECT_EQ(none.shortfall, Shortfall::NoEstimate);
  EXPECT_FALSE(none.Completed());
  EXPECT_EQ(none.estimated, 0);
  EXPECT_EQ(none.analysed, 1);
  ASSERT_GT(none.meanders, 300);
  EXPECT_EQ(none.meandersEstimated, 0);
  EXPECT_EQ(none.status,
            "\"" + name + "\" gave no estimate: none of its " + std::to_string(none.meanders) +
                " meanders converged within the \"max iteration number\" or could be compensated");
  EXPECT_EQ(Count(statuses, kStatusDone), 0);
  EXPECT_EQ(none.why, none.status + "; \"" + EstimateFC::kEstimatesFile + "\" holds them as I = 0, G = 0.");
  EXPECT_EQ(Count(messages, none.why), 1);
  // The rows of zeros stay, as the estimation reports such meanders.
  EXPECT_EQ(LinesOf(EstimateFC::kEstimatesFile), static_cast<std::size_t>(none.meanders));

  FCOptions::Form1.MaxIter = 200;
  const BatchOutcome all = Run(kApproximate);
  ASSERT_TRUE(all.Completed()) << all.why;
  EXPECT_EQ(all.estimated, 1);
  EXPECT_EQ(all.meanders, none.meanders);
  EXPECT_EQ(all.meandersEstimated, all.meanders);
  EXPECT_TRUE(all.splitEstimated);
  EXPECT_EQ(all.status, kStatusDone);
}

// Calibrating, a recording that gives nothing is skipped whatever the reason: too short for a meander or
// unreadable timing (meander rate 0 in its ".par"). It used to stop the calibration as failed in the second
// case after the others' rows were written, while the first was skipped.
TEST_F(FiringClampBatch, CalibrationSkipsARecordingThatGivesNothingWhateverTheReason) {
  const std::vector<std::string> set = RecordCalibrationSet();
  const std::string tooShort = Record({30, 2.5}, 100);
  std::string why;
  const std::string noRate = RCCell::WriteRecording(++trace_, 30, 2.5, 400, &why, true, 0);
  ASSERT_FALSE(noRate.empty()) << why;
  ResetAcquisitionState();
  struct Case {
    std::string name, said;
    int noMeander, failed;
  };
  const Case cases[] = {
      {tooShort, "\"" + tooShort + "\" gave no complete meander", 1, 0},
      {noRate, "\"" + noRate + "\" could not be read or reconstructed; it was not analysed", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::remove(kCalibrationTable);
    for (const bool last : {false, true}) {
      selected = set;
      selected.insert(last ? selected.end() : selected.begin() + 5, c.name);
      messages.clear();
      std::remove(kCalibrationTable);
      const BatchOutcome out = Run(kCalibrate);
      EXPECT_TRUE(out.Completed()) << out.why;
      EXPECT_EQ(out.analysed, 12 + c.noMeander);
      EXPECT_EQ(out.rowsAppended, 696);
      EXPECT_EQ(LinesOf(kCalibrationTable), 696u);
      EXPECT_EQ(out.noMeander, c.noMeander);
      EXPECT_EQ(out.failed, c.failed);
      EXPECT_EQ(Count(messages, c.said + ": nothing was added to the calibration table."), 1);
      EXPECT_EQ(out.status, last ? c.said : std::string(kStatusDone));
    }
  }
}

// An estimation whose file cannot be written still draws its estimates; its averages used to stay those of
// the recording before, drawn beside them.
TEST_F(FiringClampBatch, AnEstimateThatCouldNotBeWrittenIsAveragedWithItsOwnMeanders) {
  selected = RecordCalibrationSet();
  ASSERT_EQ(Run(kCalibrate).rowsAppended, 696);
  const std::string first = Record({30, 2.5}, 2000);
  const std::string second = Record({80, 1}, 2000);
  ResetAcquisitionState();
  estimationsVisible = true;
  selected = {first};
  ASSERT_TRUE(Run(kApproximate).Completed());
  ASSERT_NEAR(averages.meanI[2].second, 30, 2.0);

  std::filesystem::remove(EstimateFC::kEstimatesFile);
  std::filesystem::create_directories(std::string(EstimateFC::kEstimatesFile) + "/in_the_way");
  selected = {second};
  const BatchOutcome out = Run(kApproximate);
  EXPECT_EQ(out.shortfall, Shortfall::RecordingFailed);
  EXPECT_EQ(out.status, "\"" + second + "\" was estimated, but \"" + EstimateFC::kEstimatesFile +
                            "\" could not be written");
  ASSERT_GT(averages.meanI.size(), 2u);
  for (const auto& [t, I] : averages.meanI) EXPECT_NEAR(I, 80, 2.0) << t;
  for (const auto& [t, G] : averages.meanG) EXPECT_NEAR(G, 1, 0.1) << t;
}

TEST_F(FiringClampBatch, RequestsDuringABatchRunOnceAfterItAndTheWizardIsRefused) {
  selected = {Record({0, 0}, 400), Record({40, 2}, 400)};
  ResetAcquisitionState();
  std::vector<BatchOutcome> inner;
  duringBatch = [&] {
    if (!inner.empty()) return;
    inner.push_back(RunFiringClampBatch(kCalibrate, Host(), BatchRequest::ListClick));
    inner.push_back(RunFiringClampBatch(kCalibrate, Host(), BatchRequest::ListClick));
    inner.push_back(RunFiringClampBatch(kCalibrate, Host(), BatchRequest::Wizard));
  };
  const BatchOutcome out = Run(kCalibrate);
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_EQ(inner[0].stop, BatchStop::Queued);
  EXPECT_EQ(inner[1].stop, BatchStop::Queued);
  EXPECT_EQ(inner[2].stop, BatchStop::Busy);
  EXPECT_EQ(inner[2].why, kBatchBusy);
  EXPECT_EQ(Count(messages, kBatchBusy), 1);
  EXPECT_TRUE(out.Completed());
  EXPECT_EQ(Count(statuses, kStatusRead), 2);  // the batch and one rerun
  EXPECT_EQ(LinesOf(kCalibrationTable), 4u * 58u);
  EXPECT_FALSE(FiringClampBatchRunning());
}

TEST_F(FiringClampBatch, ARerunForAToleranceChangeNeverAppends) {
  selected = {Record({0, 0}, 400)};
  ResetAcquisitionState();
  bool asked = false;
  duringBatch = [&] {
    if (asked) return;
    asked = true;
    EXPECT_EQ(RunFiringClampBatch(kCalibrate, Host(), BatchRequest::ToleranceChange).stop, BatchStop::Queued);
  };
  const BatchOutcome out = Run(kCalibrate);
  EXPECT_EQ(Count(statuses, kStatusRead), 2);
  EXPECT_EQ(out.rowsAppended, 0);  // the outcome of the rerun
  EXPECT_EQ(LinesOf(kCalibrationTable), 58u);
  // Started on its own it does not append either.
  EXPECT_EQ(Run(kCalibrate, BatchRequest::ToleranceChange).rowsAppended, 0);
  EXPECT_EQ(LinesOf(kCalibrationTable), 58u);
}

TEST_F(FiringClampBatch, RunsInsideTheCallersRunAndCountsAsARunWhenAlone) {
  selected = {Record({0, 0}, 400)};
  ResetAcquisitionState();
  {
    Main::RunScope viewerRun;  // the viewer's StartRun around ProcessSelectedFiles
    ASSERT_TRUE(viewerRun.Entered());
    EXPECT_TRUE(Run(kCalibrate).Completed());
  }
  bool runDuringBatch = false;
  duringBatch = [&] { runDuringBatch = Main::RunInProgress(); };
  EXPECT_TRUE(Run(kCalibrate).Completed());
  EXPECT_TRUE(runDuringBatch);
  EXPECT_FALSE(Main::RunInProgress());
}

}  // namespace
