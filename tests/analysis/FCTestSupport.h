/*
 * Fixture base for the firing-clamp tests. SetUp runs the scratch directory's set-up first, then
 * resets the acquisition globals and Init::FC, empties both option forms and installs callbacks
 * made by the fixture's RecordedSink. TearDown detaches those callbacks before anything else and
 * ends with the scratch directory's tear-down. The callbacks hold a pointer to the sink member, so
 * they must never stay installed once the fixture is gone.
 */
#pragma once
// What the firing-clamp tests share: a scratch directory made current, the acquisition, store and option
// globals put back to their start-up values, and a sink that keeps every warning and point.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FCOptions.h"
#include "analysis/AnalysisStateKept.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init.h"
#include "recordings/ScratchDirectory.h"

// Labels keep only the last text set for each label, while warnings, points and lost items
// accumulate until the test ends.
struct RecordedSink {
  std::vector<std::string> warnings;
  std::map<FCOptions::Label, std::string> labels;
  std::map<FCOptions::Series, std::vector<std::pair<double, double>>> points;
  std::vector<std::int32_t> lostItems;
  int showEstimations = 0, drawEstimations = 0, clears = 0;

  // Every lambda captures this, so the RecordedSink must stay in place while its sink is
  // installed; a copied or moved RecordedSink would leave the callbacks writing into the old
  // object.
  FCOptions::Sink Make() {
    FCOptions::Sink s;
    s.Warning = [this](const std::string& w) { warnings.push_back(w); };
    s.SetLabel = [this](FCOptions::Label l, const std::string& t) { labels[l] = t; };
    s.ShowLostParameterItem = [this](std::int32_t i) { lostItems.push_back(i); };
    s.ClearSeries = [this](FCOptions::Series k) {
      points[k].clear();
      ++clears;
    };
    // Pairs x[j] with y[j] for every j below x.size(), so y must be at least as long as x.
    s.AddPoints = [this](FCOptions::Series k, std::span<const double> x, std::span<const double> y) {
      for (std::size_t j = 0; j < x.size(); ++j) points[k].emplace_back(x[j], y[j]);
    };
    s.ShowEstimations = [this] { ++showEstimations; };
    s.DrawEstimations = [this] { ++drawEstimations; };
    return s;
  }
  bool Warned(const std::string& part) const {
    for (const auto& w : warnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }
};

class FCTest : public ScratchDirectory {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    ResetFC();
    FCOptions::Form1 = {};
    FCOptions::Form5 = {};
    FCOptions::SetSink(sink.Make());
  }
  void TearDown() override {
    FCOptions::SetSink({});
    ResetAcquisitionState();
    Init::SweepMatrix.Clear();  // the sweeps stored here are no later test's
    ScratchDirectory::TearDown();
  }
  static void ResetFC() {
    Init::TFC& fc = Init::FC;
    fc.G1 = fc.C1C = fc.TauIfilt = fc.JunctionV = fc.OffsetI = fc.OffsetG = fc.FilterW = fc.EndLevel = 0;
    fc.DelayIreal = 5;
    fc.DelayMeander = 5;
    fc.DelayV = 8;
    fc.Sweep = 0;
  }
  RecordedSink sink;
};
