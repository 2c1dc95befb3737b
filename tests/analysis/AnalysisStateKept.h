#pragma once
// The analysis' option records, sinks, hooks and calibration surfaces as a test found them, put back when it
// ends, so that no test hands its options (or a sink holding its own locals) to whichever test runs next.
// Held by a fixture as a member, it covers the fixture's whole life.
#include <array>
#include <cstdint>

#include "analysis/AnalyzeFC.h"
#include "analysis/Analyzer.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/EstimateFC.h"
#include "analysis/FCOptions.h"
#include "analysis/FICurves.h"
#include "analysis/Statistics.h"
#include "analysis/main.h"
#include "recordings/Init.h"

class AnalysisStateKept {
 public:
  AnalysisStateKept() = default;
  ~AnalysisStateKept() {
    Main::Options = options_;
    Main::Sink = sink_;
    Main::TheHooks() = hooks_;
    Main::Brenk = brenk_;
    Main::BatchSinks = batchSinks_;
    Main::FISinks = fiSinks_;
    Statistics::Sink = statisticsSink_;
    FCOptions::Form1 = firingClamp_;
    FCOptions::Form5 = estimation_;
    FCOptions::SetSink(fcSink_);
    AnalyzeFC::Surfaces = surfaces_;
    Analyzer::CurvatureScale = curvatureScale_;
    Init::SpikeCriteria = spikeCriteria_;
    Init::AHPFastCriteria = ahpFastCriteria_;
    Init::n_Draw = nDraw_;
    Init::CurrentSweep = currentSweep_;
    Init::NumberOfSweeps = numberOfSweeps_;
    EstimateFC::SplitEstimated = splitEstimated_;
  }
  AnalysisStateKept(const AnalysisStateKept&) = delete;
  AnalysisStateKept& operator=(const AnalysisStateKept&) = delete;

 private:
  Main::ViewerOptions options_ = Main::Options;
  Main::ViewerSink sink_ = Main::Sink;
  Main::Hooks hooks_ = Main::TheHooks();
  Main::BrenkReaders brenk_ = Main::Brenk;
  Main::BatchSink batchSinks_ = Main::BatchSinks;
  Main::FISink fiSinks_ = Main::FISinks;
  Statistics::StatisticsSink statisticsSink_ = Statistics::Sink;
  FCOptions::FiringClampOptions firingClamp_ = FCOptions::Form1;
  FCOptions::EstimationOptions estimation_ = FCOptions::Form5;
  FCOptions::Sink fcSink_ = FCOptions::CurrentSink();
  std::array<ApproximateFC::TSurface, 4> surfaces_ = AnalyzeFC::Surfaces;
  double curvatureScale_ = Analyzer::CurvatureScale;
  std::array<double, 4> spikeCriteria_ = Init::SpikeCriteria;
  std::array<double, 2> ahpFastCriteria_ = Init::AHPFastCriteria;
  std::int32_t nDraw_ = Init::n_Draw;
  std::int32_t currentSweep_ = Init::CurrentSweep;
  std::int32_t numberOfSweeps_ = Init::NumberOfSweeps;
  bool splitEstimated_ = EstimateFC::SplitEstimated;
};
