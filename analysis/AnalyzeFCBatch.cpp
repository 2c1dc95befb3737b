#include "AnalyzeFCBatch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AnalyzeFC.h"
#include "Compensation.h"
#include "EstimateFC.h"
#include "FCOptions.h"
#include "main.h"
#include "platform/text/TextNumbers.h"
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
bool MakeCurrent(std::int32_t k, bool& read) {
  Init::CurrentSweep = k;
  Init::FC.Sweep = 0;  // whatever the arrays hold is another recording's until rebuilt
  read = Main::ReadSweep(k);
  if (!read) return false;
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

// One pass over the recordings read: each made current, analysed, drawn, added to the table, approximated
// and estimated as the options say; the outcome grows as it goes.
class BatchRun {
 public:
  BatchRun(const BatchOptions& o, const BatchHost& host) : o_(o), host_(host), status_(host, out_) {}
  BatchOutcome Run();

 private:
  enum class Next { Go, Stop };
  Next Recording(std::int32_t k);
  // Asked at each estimation step: the approximation may have shown the window.
  bool Estimating() const { return o_.Approximate && host_.EstimationsVisible && host_.EstimationsVisible(); }
  EstimateFC::Estimation Estimate();
  void ClearEstimations() {
    if (host_.ClearEstimations) host_.ClearEstimations();
  }
  void ShowNothingOfThePrevious();
  void NotAnalysed(std::int32_t k, const std::string& what);
  void NotFiringClamp(std::int32_t k);
  void Failed(std::int32_t k, const std::string& what);
  void Judge(std::int32_t k, std::optional<EstimateFC::Estimation> estimation);
  void GaveNothing(Shortfall shortfall, const std::string& said, const std::string& told);

  const BatchOptions& o_;
  const BatchHost& host_;
  BatchOutcome out_;
  StatusLine status_;
  bool trueIGWritten_ = true;             // "True_I_G(t).dat" of the recording estimated last
  std::int32_t lastRead_ = 0;             // the last recording, when it could be read again (0 when not)
  std::vector<std::int32_t> unanalysed_;  // firing-clamp recordings read while another page was shown
};

BatchOutcome BatchRun::Run() {
  // The other laboratory's tables would replace the recordings read, and their sweeps be walked with the
  // firing-clamp flag of the last parameter file read: a meander rebuilt on a table.
  if (Main::Options.Format != Main::kVelmoFormat) {
    out_.stop = BatchStop::NothingRead;
    out_.why =
        "The firing-clamp analysis reads recordings of \"Velmo's format\" only: choose it in the format "
        "box. Nothing was read.";
    Tell(host_, out_.why);
    return out_;
  }
  status_(kStatusRead);
  out_.read = host_.ReadSelectedFiles ? host_.ReadSelectedFiles() : 0;
  if (out_.read <= 0) {
    out_.read = 0;
    out_.stop = BatchStop::NothingRead;
    out_.why = "No recording was read.";
    return out_;
  }
  const BatchPage page = Shown(host_);
  bool leftTheFiringClampPage = false;
  if (host_.ShowPage) {
    if (Init_DC::If_FiringClamp == 1 && page == BatchPage::Plots) {
      host_.ShowPage(BatchPage::FiringClamp);
    } else if (Init_DC::If_FiringClamp == 0 && page == BatchPage::FiringClamp) {
      host_.ShowPage(BatchPage::Plots);
      leftTheFiringClampPage = true;
    }
  }
  const std::int32_t last = std::min(out_.read, static_cast<std::int32_t>(Init::kMaxSweeps));
  const std::int32_t drawn = Main::LimitedSweep(Main::Options.Smpl);
  for (std::int32_t k = 1; k <= last; ++k)
    if (Recording(k) == Next::Stop) break;
  // A recording without firing clamp belongs on "Plots"; firing-clamp recordings selected with it must not
  // pass for analysed there.
  if (leftTheFiringClampPage && !unanalysed_.empty()) {
    std::string said;
    for (std::int32_t k : unanalysed_) said += (said.empty() ? "" : ", ") + RecordingText(k);
    said += unanalysed_.size() == 1 ? " of the selection is a firing-clamp recording and was"
                                    : " of the selection are firing-clamp recordings and were";
    said += " not analysed: the \"Plots\" page is shown for a recording without firing clamp";
    GaveNothing(Shortfall::NotFiringClamp, said,
                said + "; select the firing-clamp recordings alone to analyse them.");
  }
  // The recording left current is the one the charts, "Smpl" and the statistics describe; one that could not
  // be read again leaves the sweep drawn current.
  if (lastRead_ >= 1 && lastRead_ == Init::CurrentSweep) {
    if (lastRead_ != drawn) Main::ShowSweepRead(lastRead_);
  } else {
    Init::CurrentSweep = drawn;
  }
  return out_;
}

BatchRun::Next BatchRun::Recording(std::int32_t k) {
  out_.lastSweep = k;
  bool read = false;
  const bool current = MakeCurrent(k, read);
  lastRead_ = read ? k : 0;
  const BatchPage shown = Shown(host_);
  if (!(shown == BatchPage::FiringClamp || shown == BatchPage::ApproximateFC)) {
    if (read && Init_DC::If_FiringClamp == 1) unanalysed_.push_back(k);
    return Next::Go;
  }
  if (!current) {
    NotAnalysed(k, "could not be read or reconstructed; it was not analysed");
    return Next::Go;
  }
  if (Init_DC::If_FiringClamp != 1) {
    NotFiringClamp(k);
    return Next::Go;
  }
  status_(kStatusAnalyze);
  if (!AnalyzeMeanders()) {
    NotAnalysed(k, "could not be analysed");
    return Next::Go;
  }
  ++out_.analysed;
  out_.meanders += std::max(MeanderCount, 0);
  status_(kStatusDraw);
  DrawMeanderFeatures();
  status_(kStatusCorrelations);
  DrawFeatureCorrelations();
  if (o_.WriteInFile) {
    if (!WriteCalibrationTable("Append")) {
      out_.stop = BatchStop::WriteFailed;
      out_.why = std::string("The calibration table \"") + kCalibrationTable + "\" could not be appended to.";
      ClearEstimations();
      return Next::Stop;
    }
    out_.rowsAppended += std::max(MeanderCount, 0);
  }
  status_(kStatusNoApproximation);
  if (o_.Approximate) {
    status_(kStatusApproximation);
    const Approximation fit = ApproximateSurfaces();
    if (fit != Approximation::Written) {
      if (fit == Approximation::NotFitted) {
        out_.stop = BatchStop::Approximation;
        out_.why = "The calibration surfaces could not be fitted; the batch stopped.";
      } else {
        out_.stop = BatchStop::WriteFailed;
        out_.why = std::string("The calibration surfaces were fitted and are in use, but \"") +
                   kEquationsFile + "\" could not be written; the batch stopped.";
      }
      ClearEstimations();  // this recording's true input is drawn; the previous one's estimates must go
      return Next::Stop;
    }
  }
  status_(kStatusNoEstimation);
  std::optional<EstimateFC::Estimation> estimation;  // empty: not estimated
  if (Estimating()) {
    estimation = Estimate();
    trueIGWritten_ = WriteTrueIG();  // the command of this recording, whatever its estimation gave
  } else {
    ClearEstimations();
  }
  Judge(k, estimation);
  return Next::Go;
}

EstimateFC::Estimation BatchRun::Estimate() {
  using EstimateFC::Estimation;
  status_(kStatusEstimation);
  const Estimation e = EstimateFC::RunEstimation();
  // Whatever of this recording is drawn is averaged: without a meander bin 0 alone, with a file that could
  // not be written its estimates all the same, never the previous recording's averages beside them.
  if (e != Estimation::Refused) {
    const Unit5::Averages averages = Unit5::AverageEstimations(o_.AverageDt);
    Tell(host_, averages.error);
    Tell(host_, averages.warning);
    if (averages.error.empty() && host_.ShowAverages) host_.ShowAverages(averages);
  }
  return e;
}

// A recording that is not analysed becomes current with nothing of the previous recording's meanders,
// true input or estimates on show beside its name.
void BatchRun::ShowNothingOfThePrevious() {
  ForgetMeanders();
  DrawMeanderFeatures();
  ClearEstimations();
}

void BatchRun::NotAnalysed(std::int32_t k, const std::string& what) {
  ShowNothingOfThePrevious();
  Failed(k, what);
}

// Read as the others are, but it has no meander: named as a firing-clamp recording without one is, never
// passed over under the previous recording's "Done".
void BatchRun::NotFiringClamp(std::int32_t k) {
  ShowNothingOfThePrevious();
  const std::string said = RecordingText(k) + " is not a firing-clamp recording";
  if (o_.Approximate) {
    GaveNothing(Shortfall::NotFiringClamp, said, said + ": nothing was estimated.");
    return;
  }
  Tell(host_, said + (o_.WriteInFile ? ": nothing was added to the calibration table." : "."));
  status_(said);
}

// A recording that gives nothing ends with a status that names it, never with "Done"; what went wrong has
// been told where it happened. Calibrating, it is skipped as one without a meander is: the table is made of
// the others' rows, and the caller counts them.
void BatchRun::Failed(std::int32_t k, const std::string& what) {
  ++out_.failed;
  const std::string said = RecordingText(k) + " " + what;
  if (o_.WriteInFile && !Estimating())
    Tell(host_, said + ": nothing was added to the calibration table.");
  else {
    out_.shortfall = Shortfall::RecordingFailed;
    out_.why = said + ".";
  }
  status_(said);
}

void BatchRun::GaveNothing(Shortfall shortfall, const std::string& said, const std::string& told) {
  Tell(host_, told);
  out_.shortfall = shortfall;
  out_.why = told;
  status_(said);
}

void BatchRun::Judge(std::int32_t k, std::optional<EstimateFC::Estimation> estimation) {
  using EstimateFC::Estimation;
  const std::string name = RecordingText(k);
  const std::string file = std::string("\"") + EstimateFC::kEstimatesFile + "\"";
  if (!estimation) {
    if (MeanderCount >= 1) {
      status_(kStatusDone);
      return;
    }
    ++out_.noMeander;
    const std::string said = name + " gave no complete meander";
    Tell(host_, said + (o_.WriteInFile ? ": nothing was added to the calibration table." : "."));
    status_(said);
    return;
  }
  switch (*estimation) {
    case Estimation::Refused:
      // The estimations window showed the previous recording's estimates beside this one's true input.
      ClearEstimations();
      Failed(k, "was not estimated");
      return;
    case Estimation::NotWritten:
      Failed(k, "was estimated, but " + file + " could not be written");
      return;
    case Estimation::NoMeander: {
      ++out_.noMeander;
      const std::string said = name + " gave no complete meander";
      GaveNothing(Shortfall::NoMeander, said,
                  said + ": nothing was estimated and " + file + " holds no rows.");
      return;
    }
    case Estimation::Estimated:
      // The file beside the estimates would still hold the previous recording's command (told).
      if (!trueIGWritten_) {
        Failed(k, std::string("was estimated, but \"") + kTrueIGFile + "\" could not be written");
        return;
      }
      break;
  }
  const std::int32_t given = EstimateFC::EstimatedMeanderCount();
  out_.meandersEstimated += given;
  out_.splitEstimated = EstimateFC::SplitEstimated;
  if (given >= 1) {
    ++out_.estimated;
    status_(kStatusDone);
    return;
  }
  std::string said = name + " gave no estimate: none of its ";
  TextNumbers::AppendInt(said, MeanderCount);
  said += " meanders converged within the \"max iteration number\" or could be compensated";
  GaveNothing(Shortfall::NoEstimate, said, said + "; " + file + " holds them as I = 0, G = 0.");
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
  out = BatchRun(o, host).Run();
  while (pending) {
    const Pending next = std::move(*pending);
    pending.reset();
    out = BatchRun(next.options, next.host).Run();
  }
  return out;
}

}  // namespace AnalyzeFC
