#include "AnalyzeFCBatch.h"

#include <algorithm>
#include <optional>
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
  void operator()(const char* text) {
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
  if (Init::FC.Sweep != k && !Compensation::ReconstructMeander(k)) return false;
  if (FCOptions::Form1.AlignToStimuli) (void)Reading::ReadStimFile();
  return true;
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
  const std::int32_t last = std::min(out.read, static_cast<std::int32_t>(Init::kMaxSweeps));
  for (std::int32_t k = 1; k <= last; ++k) {
    out.lastSweep = k;
    if (!MakeCurrent(k)) continue;
    const BatchPage shown = Shown(host);
    if (!(shown == BatchPage::FiringClamp || shown == BatchPage::ApproximateFC) ||
        Init_DC::If_FiringClamp != 1)
      continue;
    status(kStatusAnalyze);
    if (!AnalyzeMeanders()) continue;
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
    if (o.Approximate && host.EstimationsVisible && host.EstimationsVisible()) {
      status(kStatusEstimation);
      if (EstimateFC::RunEstimation()) {
        ++out.estimated;
        const Unit5::Averages averages = Unit5::AverageEstimations(o.AverageDt);
        Tell(host, averages.error);
        Tell(host, averages.warning);
        if (averages.error.empty() && host.ShowAverages) host.ShowAverages(averages);
        (void)WriteTrueIG();
      }
    }
    status(kStatusDone);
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
