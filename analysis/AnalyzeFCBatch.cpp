#include "AnalyzeFCBatch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "AnalyzeFC.h"
#include "Compensation.h"
#include "EstimateFC.h"
#include "FCOptions.h"
#include "main.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"

namespace AnalyzeFC {

namespace {

bool batchRunning = false;

struct Pending {
  BatchOptions options;
  BatchHost host;
};
std::optional<Pending> pending;

void Tell(const BatchHost& host, const std::string& text) {
  if (text.empty()) return;
  if (host.Message)
    host.Message(text);
  else
    FCOptions::Warn(text);
}

class StatusLine {
 public:
  StatusLine(const BatchHost& host, BatchOutcome& out) : host_(host), out_(out) {}
  void operator()(const std::string& text) {
    out_.status = text;
    if (host_.Status) host_.Status(out_.status);
    FCOptions::ProcessEvents();
  }

 private:
  const BatchHost& host_;
  BatchOutcome& out_;
};

BatchPage Shown(const BatchHost& host) {
  return host.ShownPage ? host.ShownPage() : BatchPage::FiringClamp;
}

// Recording k becomes current: read afresh (filtered once when "Filter" is on), its meander rebuilt with the
// compensation settings of now, and its stimulus times when the analysis aligns to them. Without this every
// recording after the first would be measured on the first one's reconstruction.
bool MakeCurrent(std::int32_t k) {
  Init::CurrentSweep = k;
  Init::FC.Sweep = 0;  // whatever the arrays hold is another recording's until rebuilt
  if (!Main::ReadSweep(k)) return false;
  if (Init_DC::If_FiringClamp != 1) return true;
  // The reader reconstructs a firing-clamp recording of its own format; its refusal has been told.
  if (Init::FC.Sweep != k && (Main::IsFiringClampSweep() || !Compensation::ReconstructMeander(k)))
    return false;
  if (FCOptions::Form1.AlignToStimuli) (void)Reading::ReadStimFile();
  return true;
}

std::string RecordingText(std::int32_t k) {
  const std::string& name = Reading::RecordingNames[static_cast<std::size_t>(k)];
  return name.empty() ? "Sweep " + std::to_string(k) : "\"" + name + "\"";
}

BatchOutcome RunOnce(const BatchOptions& o, const BatchHost& host) {
  BatchOutcome out;
  StatusLine status(host, out);
  status(kStatusRead);
  out.read = host.ReadSelectedFiles ? host.ReadSelectedFiles() : 0;
  if (out.read <= 0) {
    out.read = 0;
    out.stop = BatchStop::NothingRead;
    out.why = "No recording was read.";
    return out;
  }
  const BatchPage page = Shown(host);
  if (host.ShowPage) {
    if (Init_DC::If_FiringClamp == 1 && page == BatchPage::Plots)
      host.ShowPage(BatchPage::FiringClamp);
    else if (Init_DC::If_FiringClamp == 0 && page == BatchPage::FiringClamp)
      host.ShowPage(BatchPage::Plots);
  }
  // Asked at each estimation step: the approximation may have shown the window.
  auto estimating = [&] { return o.Approximate && host.EstimationsVisible && host.EstimationsVisible(); };
  auto estimate = [&] {
    status(kStatusEstimation);
    const EstimateFC::Estimation e = EstimateFC::RunEstimation();
    if (e) ++out.estimated;
    // Without a meander the averages show bin 0 alone rather than the previous recording's.
    if (e || e.result == EstimateFC::Estimation::NoMeander) {
      const Unit5::Averages averages = Unit5::AverageEstimations(o.AverageDt);
      Tell(host, averages.error);
      Tell(host, averages.warning);
      if (averages.error.empty() && host.ShowAverages) host.ShowAverages(averages);
    }
    return e;
  };
  // A recording that gives nothing ends with a status that names it, never with "Done"; what went wrong
  // has been told where it happened.
  auto failed = [&](std::int32_t k, const std::string& what) {
    ++out.failed;
    out.stop = BatchStop::RecordingFailed;
    out.why = RecordingText(k) + " " + what + ".";
    status(RecordingText(k) + " " + what);
  };
  // Nothing of the previous recording's meanders or estimates stays on show beside this one's name.
  auto notAnalysed = [&](std::int32_t k, const std::string& what) {
    MeanderCount = -2;
    FlawCount = 0;
    DrawMeanderFeatures();
    if (estimating()) (void)estimate();
    failed(k, what);
  };
  const std::int32_t last = std::min(out.read, static_cast<std::int32_t>(Init::kMaxSweeps));
  for (std::int32_t k = 1; k <= last; ++k) {
    out.lastSweep = k;
    const bool current = MakeCurrent(k);
    const BatchPage shown = Shown(host);
    if (!(shown == BatchPage::FiringClamp || shown == BatchPage::ApproximateFC)) continue;
    if (!current) {
      notAnalysed(k, "could not be read or reconstructed; it was not analysed");
      continue;
    }
    if (Init_DC::If_FiringClamp != 1) continue;
    status(kStatusAnalyze);
    if (!AnalyzeMeanders()) {
      notAnalysed(k, "could not be analysed");
      continue;
    }
    ++out.analysed;
    status(kStatusDraw);
    DrawMeanderFeatures();
    status(kStatusCorrelations);
    DrawFeatureCorrelations();
    if (o.WriteInFile) {
      if (!WriteCalibrationTable("Append")) {
        out.stop = BatchStop::WriteFailed;
        out.why =
            std::string("The calibration table \"") + kCalibrationTable + "\" could not be appended to.";
        return out;
      }
      out.rowsAppended += std::max(MeanderCount, 0);
    }
    status(kStatusNoApproximation);
    if (o.Approximate) {
      status(kStatusApproximation);
      if (!ApproximateAndWriteEquations()) {
        out.stop = BatchStop::Approximation;
        out.why = "The calibration surfaces could not be fitted; the batch stopped.";
        return out;
      }
    }
    status(kStatusNoEstimation);
    const bool estimated = estimating();
    EstimateFC::Estimation estimation{EstimateFC::Estimation::Estimated};
    if (estimated) {
      estimation = estimate();
      (void)WriteTrueIG();  // the command of this recording, whatever its estimation gave
    }
    if (estimation.result == EstimateFC::Estimation::Refused) {
      failed(k, "was not estimated");
    } else if (estimation.result == EstimateFC::Estimation::NotWritten) {
      failed(k,
             std::string("was estimated, but \"") + EstimateFC::kEstimatesFile + "\" could not be written");
    } else if (MeanderCount < 1) {
      ++out.noMeander;
      const std::string said = RecordingText(k) + " gave no complete meander";
      const std::string told = said + (estimated ? std::string(": nothing was estimated and \"") +
                                                       EstimateFC::kEstimatesFile + "\" holds no rows."
                                       : o.WriteInFile ? ": nothing was added to the calibration table."
                                                       : ".");
      Tell(host, told);
      // Calibrating, the others' meanders still make the table (the caller counts the rows appended).
      if (estimated) {
        out.stop = BatchStop::NoMeander;
        out.why = told;
      }
      status(said);
    } else {
      status(kStatusDone);
    }
  }
  return out;
}

}  // namespace

bool FiringClampBatchRunning() {
  return batchRunning;
}

BatchOutcome RunFiringClampBatch(const BatchOptions& options, const BatchHost& host, BatchRequest request) {
  BatchOptions o = options;
  if (request == BatchRequest::ToleranceChange) o.WriteInFile = false;
  BatchOutcome out;
  if (batchRunning) {
    if (request == BatchRequest::Wizard) {
      out.stop = BatchStop::Busy;
      out.why = kBatchBusy;
      Tell(host, out.why);
      return out;
    }
    // A list click keeps its right to append even when a tolerance change came before it.
    if (pending && request == BatchRequest::ToleranceChange) o.WriteInFile = pending->options.WriteInFile;
    pending = Pending{o, host};
    out.stop = BatchStop::Queued;
    return out;
  }
  // The viewer starts the batch inside its own run (which refuses to start beside another); started
  // alone, the batch holds the run itself so that "Average", a fit or a lattice drawing wait for it.
  std::optional<Main::RunScope> scope;
  if (!Main::RunInProgress()) scope.emplace();
  struct Running {
    Running() { batchRunning = true; }
    ~Running() {
      batchRunning = false;
      pending.reset();
    }
  } running;
  out = RunOnce(o, host);
  while (pending) {
    const Pending next = std::move(*pending);
    pending.reset();
    out = RunOnce(next.options, next.host);
  }
  return out;
}

}  // namespace AnalyzeFC
