#include "main.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "Analyzer.h"
#include "Compensation.h"
#include "platform/text/TextNumbers.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/MathMy.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace Main {

using MathMy::TruncToInt32;

ViewerOptions Options;
ViewerSink Sink;
BrenkReaders TableReaders() {
  return {.ReadHeaderOldFormat = [] { return BrenkFormats::ReadHeaderOldFormat(); },
          .ReadHeaderNewFormat = [] { return BrenkFormats::ReadHeaderNewFormat(); },
          .ReadSweepColumns = [](std::int32_t n,
                                 std::int32_t skip) { return BrenkFormats::ReadSweepColumns(n, skip); },
          .BrenkSweepInput = [](std::int32_t n, double& G,
                                double& I) { Tell(BrenkFormats::BrenkSweepInput(n, G, I).message); }};
}

BrenkReaders Brenk = TableReaders();
// The firing-clamp reconstruction of the analysis library; tests may replace it.
std::function<bool(std::int32_t n)> ReconstructMeander = [](std::int32_t n) {
  return Compensation::ReconstructMeander(n);
};

namespace {

bool running = false;
std::uint64_t runsEntered = 0;
Hooks hooks;
// The recordings whose cut at the store's length was said in the present run: a run reads a recording more
// than once (a selection, then the sweep it shows; the batch after its selection) and says the cut once.
int cutScopes = 0;
std::set<std::string> cutsSaid;

class CutsSaidOnce {
 public:
  CutsSaidOnce() {
    if (cutScopes++ == 0) cutsSaid.clear();
  }
  ~CutsSaidOnce() { --cutScopes; }
  CutsSaidOnce(const CutsSaidOnce&) = delete;
  CutsSaidOnce& operator=(const CutsSaidOnce&) = delete;
};

// The analyses of a cut sweep end where the store does: the user must know the recording goes on.
void TellStoreCut() {
  const std::string& cut = Reading::StoreTraceCut();
  if (cut.empty() || (cutScopes > 0 && !cutsSaid.insert(cut).second)) return;
  Tell(cut);
}
// The recording whose meanders FC holds (FC.Sweep says which sweep).
std::string fcRecording;
// Why the last sweep read was not smoothed although "Filter" is on; empty when it was (or "Filter" is off).
std::string filterNote;

// Series lists reused from run to run, so a redraw allocates nothing once they have grown.
std::array<SeriesPoints, static_cast<std::size_t>(Series::Count)> points;

constexpr long long kMaxPointsPerSeries = 560000;

// Trunc of a control value into [low, high]; NaN gives low.
std::int32_t TruncInto(double x, std::int32_t low, std::int32_t high) {
  if (!(x >= static_cast<double>(low))) return low;
  if (x >= static_cast<double>(high)) return high;
  return static_cast<std::int32_t>(std::trunc(x));
}

bool ValidSweep(std::int32_t n) {
  return n >= 1 && n <= Init::kMaxSweeps;
}

// A sweep with samples and a sample interval to draw.
bool SweepReady(std::int32_t n) {
  return ValidSweep(n) && Init::SweepMatrix.IsAllocated(n) && Init::SweepDt > 0 &&
         std::isfinite(Init::SweepDt);
}

std::int32_t LastIndexOf(std::int32_t n) {
  return std::clamp(Init::SweepLength[static_cast<std::size_t>(n)], 0, Init::kSweepLastIndex);
}

// Sweep n was stored anew without a reconstruction: FC no longer describes it.
void StoredWithoutMeander(std::int32_t n) {
  if (Init::FC.Sweep == n) {
    Init::FC.Sweep = 0;
    fcRecording.clear();
  }
}

SeriesPoints& Points(Series s) {
  SeriesPoints& p = points[static_cast<std::size_t>(s)];
  p.Clear();
  return p;
}

void Draw(Series s) {
  if (Sink.Draw) Sink.Draw(s, points[static_cast<std::size_t>(s)]);
}

// Why the recording `name` cannot be read, in the trace reader's words; empty when it can be opened.
std::string WhyNotReadable(const std::string& name) {
  if (!TraceFormat::IsPlainFileName(name))
    return "\"" + name + "\" is not a plain file name; nothing was read.";
  const Files::Result opens = TraceFormat::TraceFileOpens(name);
  if (opens.IsMissing()) return "\"" + name + "\" does not exist; nothing was read.";
  if (opens.IsFailed()) return opens.message + " Nothing was read.";
  return {};
}

// Some sweep is named after a Clampdeck recording: a selection of the list of files is loaded.
bool AnyRecordingNamed() {
  return std::any_of(Reading::RecordingNames.begin() + 1, Reading::RecordingNames.end(),
                     [](const std::string& name) { return !name.empty(); });
}

// A read of the other laboratory's tables gives the store its own sweep count and sweeps: the recordings
// chosen in the list of files no longer name any of them, and must not come back with the tables' count
// when Clampdeck's format is chosen again. True when recordings were chosen.
bool TablesReplaceRecordings() {
  if (!AnyRecordingNamed()) return false;
  Reading::ForgetRecordings();
  return true;
}

void ClearCharts();
void ClearDisplay(const std::string& why);

// A table header read in place of chosen recordings: it gave the analysis window, "g_Clamped" and "Bridge",
// with which the recording still drawn would be shown and analysed.
void TablesHeaderRead() {
  if (!TablesReplaceRecordings()) return;
  ClearCharts();
  if (Sink.Status) Sink.Status("The recording shown belongs to Clampdeck's format: the charts are cleared.");
  ProcessEvents();
}

// A table reader's answer as the format's readers give it to their callers: whether it read, and its
// message (the refusal, or a note) to tell.
bool Told(Files::Result read, std::string& message) {
  message = std::move(read.message);
  return read.IsDone();
}

}  // namespace

void Tell(const std::string& message) {
  if (!message.empty() && Sink.Message) Sink.Message(message);
}

void ProcessEvents() {
  if (Sink.ProcessEvents) Sink.ProcessEvents();
}

std::int32_t SkipRows() {
  return TruncInto(Options.Skip, 1, Init::kSweepLastIndex + 1);
}

void PickAnalysisOptions() {
  Init::n_Draw = TruncInto(Options.n_Draw, 1, 1'000'000'000);
  Init::SpikeCriteria = {Options.V_min, Options.dVdt_min, Options.d2Vdt2_min, Options.TimeWindow / 1000.0};
  Init::AHPFastCriteria = {Options.AHPFast_dVdt_min, Options.TimeSincePeak / 1000.0};
  Analyzer::CurvatureScale = Options.CurvatureScale;
}

bool ShowFileList() {
  if (Sink.ShowFileList) Sink.ShowFileList();
  return true;
}

bool ReadHeaderByFormat() {
  PickAnalysisOptions();
  std::string message;
  bool ok = false;
  switch (Options.Format) {
    case kOldBrenkFormat:
      if (Brenk.ReadHeaderOldFormat)
        ok = Told(Brenk.ReadHeaderOldFormat(), message);
      else
        message = "Old Brenk's format cannot be read here.";
      if (ok) TablesHeaderRead();
      break;
    case kNewBrenkFormat:
      if (Brenk.ReadHeaderNewFormat)
        ok = Told(Brenk.ReadHeaderNewFormat(), message);
      else
        message = "New Brenk's format cannot be read here.";
      if (ok) TablesHeaderRead();
      break;
    case kVelmoFormat:
      // The sweeps counted came from the tables: in this format they are no recording's, so nothing of them
      // is shown, counted or analysed until recordings are chosen again.
      if (Init::NumberOfSweeps > 0 && !AnyRecordingNamed())
        ClearDisplay(
            "The sweeps loaded were read from the other laboratory's tables: choose the recordings in "
            "the list of files.");
      return ShowFileList();
    default:
      message = "No data format is chosen.";
      break;
  }
  Tell(message);
  return ok;
}

bool ReadRecordingSweep(std::int32_t n) {
  if (!ValidSweep(n)) return false;
  const std::string name = Reading::RecordingNames[static_cast<std::size_t>(n)];
  if (name.empty()) return false;
  // The name is a file of the directory it was listed in: here a file of that name is another recording.
  if (!Reading::RecordingsAreHere()) {
    Tell(
        "Sweep " + std::to_string(n) + " is the recording \"" + name + "\" of \"" +
        Reading::RecordingDirectory +
        "\", not of the current directory; it is not read here. Choose the recordings in the list of files.");
    return false;
  }
  // Only a recording actually read is stored: a failed read keeps the sweep and the display as they were.
  if (!Reading::ReadTraceFile(name)) {
    Tell("The recording \"" + name + "\" could not be read; sweep " + std::to_string(n) + " is unchanged.");
    return false;
  }
  if (!Reading::StoreTrace(n)) return false;
  TellStoreCut();
  StoredWithoutMeander(n);
  return true;
}

Smoothing SmoothingFactor(double step, double scale, double toMs, const std::string& subject,
                          const char* control) {
  const double a = step / scale;
  if (MathMy::FirstOrderSettles(a)) return {a, {}};
  std::string note = subject + " is not smoothed: \"" + control + "\" ";
  TextNumbers::AppendFixed(note, scale * toMs, 0, 3);
  note += " ms is not above half the sample interval (";
  TextNumbers::AppendFixed(note, step * toMs, 0, 3);
  note += " ms), where the smoother would not settle.";
  return {1.0, note};
}

namespace {

// The user asked for smoothing and the values are drawn as they are: that must not pass for smoothed.
void TellNotSmoothed(const std::string& note) {
  Tell(note);
  if (Sink.Status) Sink.Status(note);
}

}  // namespace

void FilterSweep(std::int32_t p, std::int32_t n) {
  if (!ValidSweep(n) || p < 1 || p > 3) return;
  const double scale = Options.FilterScale / 1000.0;  // s
  if (!(scale > 0) || !std::isfinite(scale)) {
    Tell("\"Filter scale\" must be above 0 ms; the sweep is not smoothed.");
    return;
  }
  const Smoothing s = SmoothingFactor(Init::SweepDt, scale, 1000.0,
                                      "\"Filter\" is on but sweep " + std::to_string(n), "Filter scale");
  if (!s.note.empty()) {
    filterNote = s.note;
    TellNotSmoothed(s.note);
    return;
  }
  const double a = s.factor;
  if (!(a > 0) || a == 1.0) return;  // no sample interval, or a factor that changes nothing
  const std::int32_t passes = TruncInto(Options.Iterations, 0, 1'000'000);
  double* x = Init::SweepMatrix.Plane(p, n);
  const std::int32_t L = std::clamp(Init::SweepLength[static_cast<std::size_t>(n)], 0, Init::kSweepLastIndex);
  for (std::int32_t it = 0; it < passes; ++it) {
    for (std::int32_t j = 1; j <= L; ++j) x[j] = x[j - 1] + a * (x[j] - x[j - 1]);
    for (std::int32_t j = L - 1; j >= 0; --j) x[j] = x[j + 1] + a * (x[j] - x[j + 1]);
  }
}

bool IsFiringClampSweep() {
  return Options.Format == kVelmoFormat && Init_DC::If_FiringClamp == 1;
}

bool ReadSweep(std::int32_t n) {
  bool ok = false;
  switch (Options.Format) {
    case kOldBrenkFormat:
    case kNewBrenkFormat: {
      std::string message;
      if (!ValidSweep(n)) {
        message = "Sweep " + std::to_string(n) + " does not exist: the store holds sweeps 1 to 50.";
      } else if (!Brenk.ReadSweepColumns) {
        message = "The other laboratory's tables cannot be read here.";
      } else {
        TablesReplaceRecordings();
        ok = Told(Brenk.ReadSweepColumns(n, SkipRows()), message);
      }
      if (ok) StoredWithoutMeander(n);
      Tell(message);
      break;
    }
    case kVelmoFormat:
      ok = ReadRecordingSweep(n);
      break;
    default:
      break;
  }
  if (!ok) return false;
  filterNote.clear();
  if (Options.Filter) FilterSweep(Init::kPlaneV, n);
  Init::TFC& fc = Init::FC;
  fc.G1 = Options.G1;
  fc.C1C = Options.C1C;
  fc.TauIfilt = Options.TauIfilt_us / 1000000.0;
  TruncToInt32(Options.DelayIreal, fc.DelayIreal);
  TruncToInt32(Options.DelayMeander, fc.DelayMeander);
  TruncToInt32(Options.DelayV, fc.DelayV);
  fc.JunctionV = Options.JunctionV;
  fc.OffsetI = Options.OffsetI;
  fc.OffsetG = Options.OffsetG;
  fc.FilterW = Options.FilterW;
  if (IsFiringClampSweep() && ReconstructMeander) {
    // A refused reconstruction leaves FC as another recording left it: it holds no sweep then.
    const bool rebuilt = ReconstructMeander(n);
    fc.Sweep = rebuilt ? n : 0;
    fcRecording = rebuilt ? Reading::RecordingNames[static_cast<std::size_t>(n)] : std::string();
  }
  return true;
}

bool FCHoldsSweep(std::int32_t n) {
  return ValidSweep(n) && Init::FC.IsAllocated() && Init::FC.Sweep == n && !fcRecording.empty() &&
         fcRecording == Reading::RecordingNames[static_cast<std::size_t>(n)];
}

void RecordingInput(std::int32_t n, double& G, double& I) {
  if (n < 0 || n > Reading::kMaxRecordings) return;
  G = Reading::RecordingG[static_cast<std::size_t>(n)];
  I = Reading::RecordingI[static_cast<std::size_t>(n)];
}

void SweepInput(std::int32_t n, double& G, double& I) {
  switch (Options.Format) {
    case kOldBrenkFormat:
    case kNewBrenkFormat:
      if (Brenk.BrenkSweepInput) Brenk.BrenkSweepInput(n, G, I);
      break;
    case kVelmoFormat:
      RecordingInput(n, G, I);
      break;
    default:
      break;
  }
}

Hooks& TheHooks() {
  return hooks;
}

// ---- Drawing
// ------------------------------------------------------------------------------------------------

std::string OptionsRefusal() {
  struct Count {
    const char* caption;
    const char* name;
    double value;
  };
  const Count counts[] = {{"Skip", "DDSpinEdit3", Options.Skip},
                          {"n_Draw", "DDSpinEdit1", Options.n_Draw},
                          {"Iterations", "DDSpinEdit19", Options.Iterations},
                          {"Smpl", "DDSpinEdit2", Options.Smpl},
                          {"delays", "DDSpinEdit29", Options.DelayIreal},
                          {"delays", "DDSpinEdit34", Options.DelayMeander},
                          {"delays", "DDSpinEdit35", Options.DelayV}};
  for (const Count& c : counts) {
    std::int32_t n = 0;
    if (!TruncToInt32(c.value, n))
      return std::string("\"") + c.caption + "\" (" + c.name +
             ") must be a whole number from -2147483648 to 2147483647.";
  }
  if (Options.Filter && !(Options.FilterScale > 0))
    return "\"Filter scale\" (DDSpinEdit18) must be above 0 ms while \"Filter\" is on: the smoother divides "
           "by "
           "it.";
  return {};
}

std::int32_t LimitedSweep(double smpl) {
  std::int32_t n = 1;
  if (!TruncToInt32(smpl, n)) n = smpl > 0 ? std::numeric_limits<std::int32_t>::max() : 1;
  return std::max(std::min(n, Init::NumberOfSweeps), 1);
}

void DrawSweep(std::int32_t n) {
  SeriesPoints& v = Points(Series::V);
  SeriesPoints& ireal = Points(Series::Ireal);
  SeriesPoints& icom = Points(Series::Icom);
  SeriesPoints& cmdI = Points(Series::I);
  SeriesPoints& cmdG = Points(Series::G);
  const bool ready = SweepReady(n);
  if (ready) {
    const long long skip = SkipRows();
    const long long last = std::min<long long>(LastIndexOf(n), skip * kMaxPointsPerSeries - 1);
    const double* pv = Init::SweepMatrix.Plane(Init::kPlaneV, n);
    const double* pi = Init::SweepMatrix.Plane(Init::kPlaneIreal, n);
    const double* pc = Init::SweepMatrix.Plane(Init::kPlaneIcom, n);
    const std::size_t count = static_cast<std::size_t>(last / skip + 1);
    for (SeriesPoints* p : {&v, &ireal, &icom}) {
      p->x.reserve(count);
      p->y.reserve(count);
    }
    // An unknown protocol has no command to draw.
    const bool command = Options.ShowCommand && Init_DC::Protocol >= 0 && Init_DC::Protocol <= 5;
    const bool align = Options.AlignToStimuli && static_cast<bool>(hooks.TimeSinceLastStimulus);
    std::int32_t stimulus = 0;
    const double msPerSample = Init::SweepDt * 1000.0;
    for (long long j = 0; j <= last; j += skip) {
      const double t = static_cast<double>(j) * msPerSample;
      const double x = align ? hooks.TimeSinceLastStimulus(t, stimulus) : t;
      v.Add(x, pv[j]);
      ireal.Add(x, pi[j]);
      icom.Add(x, pc[j]);
      if (command && j % 10 == 0) {
        double I = 0, g = 0, C = 0;
        Reading::ProtocolCommand(t, I, g, C);
        if (std::isfinite(I) && std::isfinite(g)) {
          cmdI.Add(x, I);
          cmdG.Add(x, g);
        }
      }
    }
  }
  for (Series s : {Series::V, Series::Ireal, Series::Icom, Series::I, Series::G}) Draw(s);
  // Always rewritten: left alone they would show the input of the sweep drawn before as this one's.
  double G = 0, I = 0;
  if (ValidSweep(n) && Init::SweepMatrix.IsAllocated(n)) SweepInput(n, G, I);
  if (Sink.ShowInput) Sink.ShowInput(G, I);
  ProcessEvents();
}

void DrawSpikes() {
  SeriesPoints& peaks = Points(Series::Spikes);
  SeriesPoints& vav = Points(Series::Vav);
  SeriesPoints& width = Points(Series::WidthAP);
  SeriesPoints& vt = Points(Series::VT);
  SeriesPoints& ahp = Points(Series::VAHP);
  SeriesPoints& ahpFast = Points(Series::VAHPfast);
  const bool align = Options.AlignToStimuli && static_cast<bool>(hooks.TimeSinceLastStimulus);
  std::int32_t stimulus = 0;
  const std::int32_t count = std::clamp<std::int32_t>(Analyzer::SpikeCount, 0, Analyzer::kMaxSpikes);
  for (std::int32_t k = 1; k <= count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    double x = Analyzer::SpikePeakTime[i] * 1000.0;
    if (align) x = hooks.TimeSinceLastStimulus(x, stimulus);
    peaks.Add(x, Analyzer::SpikeVpeak[i]);
    vav.Add(x - Analyzer::SpikeISI[i] * 500.0, Analyzer::SpikeVav[i]);
    width.Add(x, Analyzer::SpikeWidthAP[i]);
    vt.Add(Analyzer::SpikeVTTime[i] * 1000.0, Analyzer::SpikeVT[i]);
    ahp.Add(x, Analyzer::SpikeVAHP[i]);
    ahpFast.Add(x, Analyzer::SpikeVAHPfast[i]);
  }
  for (Series s : {Series::Spikes, Series::Vav, Series::WidthAP, Series::VT, Series::VAHP, Series::VAHPfast})
    Draw(s);
  ProcessEvents();
}

namespace {

// No sweep is shown any more: every series of the main window empty, no sweep current.
void ClearCharts() {
  for (std::size_t s = 0; s < points.size(); ++s) {
    Points(static_cast<Series>(s));
    Draw(static_cast<Series>(s));
  }
  Init::CurrentSweep = 0;
}

// Nothing of a recording is shown any more: the charts cleared, no sweep loaded, the names forgotten.
void ClearDisplay(const std::string& why) {
  ClearCharts();
  Init::NumberOfSweeps = 0;
  Reading::ForgetRecordings();
  Options.Smpl = 1;
  if (Sink.SetSmpl) Sink.SetSmpl(1);
  // "g_Clamped" and "I_Clamped" describe the sweep shown: with none shown they are back at 0.
  if (Sink.ShowInput) Sink.ShowInput(0, 0);
  if (Sink.Status) Sink.Status(why);
  ProcessEvents();
}

// The sweeps loaded name recordings of another directory (or none is loaded): what is drawn comes from the
// current directory's list of files, its first recording, never from a name listed elsewhere.
bool DrawFromCurrentList() {
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  if (Reading::FileList.empty()) {
    ClearDisplay("No recording is listed in \"" + here + "\": the charts are cleared.");
    return false;
  }
  if (ReadSelectedFiles({0}, Reading::FileList)) return true;
  if (Init::NumberOfSweeps >= 1 && Reading::RecordingsAreHere()) return false;  // read, then partly failed
  ClearDisplay("\"" + Reading::FileList.front() + "\" of \"" + here +
               "\" could not be read: the charts are cleared.");
  return false;
}

}  // namespace

bool ReadAndDrawData() {
  const std::string refusal = OptionsRefusal();
  if (!refusal.empty()) {
    Tell(refusal);
    return false;
  }
  const std::string tablesDrawn = Init::SweepFileNames[1];
  if (!ReadHeaderByFormat()) return false;
  if (Options.Format == kVelmoFormat && (Init::NumberOfSweeps < 1 || !Reading::RecordingsAreHere()))
    return DrawFromCurrentList();
  const std::int32_t n = LimitedSweep(Options.Smpl);
  if (!ReadSweep(n)) {
    // The header of other tables now gives the window, the nominal inputs and "Bridge": the sweep drawn
    // before would be shown and analysed with them.
    if ((Options.Format == kOldBrenkFormat || Options.Format == kNewBrenkFormat) &&
        Init::SweepFileNames[1] != tablesDrawn) {
      ClearDisplay("Sweep " + std::to_string(n) + " of \"" + Init::SweepFileNames[1] +
                   "\" could not be read: the charts are cleared.");
      return false;
    }
    // The charts still show the sweep read before: so do "Smpl" and the current sweep.
    const std::int32_t shown = Init::CurrentSweep;
    if (shown >= 1 && shown <= Init::NumberOfSweeps) {
      Options.Smpl = shown;
      if (Sink.SetSmpl) Sink.SetSmpl(shown);
    }
    return false;
  }
  Init::CurrentSweep = n;
  if (Sink.Status) Sink.Status("Read extracellular stimuli");
  if ((Options.AlignToStimuliFC || Options.AlignToStimuli) && !Reading::ReadStimFile() && Sink.Status)
    Sink.Status("The stimulus times could not be read: one stimulus at 0 ms is taken.");
  DrawSweep(Init::CurrentSweep);
  Analyzer::DetectSpikes(Init::CurrentSweep, IsFiringClampSweep());
  Tell(Analyzer::DetectMessage());
  if (Sink.SpikesFound) Sink.SpikesFound();
  if (Options.LissajousShown) DrawLissajous();
  // The stimuli's status must not hide that "Filter" did nothing.
  if (!filterNote.empty() && Sink.Status) Sink.Status(filterNote);
  return true;
}

void ShowSweepRead(std::int32_t n) {
  if (!ValidSweep(n) || n > Init::NumberOfSweeps) return;
  Init::CurrentSweep = n;
  Options.Smpl = n;
  if (Sink.SetSmpl) Sink.SetSmpl(n);
  DrawSweep(n);
  Analyzer::DetectSpikes(n, IsFiringClampSweep());
  Tell(Analyzer::DetectMessage());
  if (Sink.SpikesFound) Sink.SpikesFound();
  if (Options.LissajousShown) DrawLissajous();
}

namespace {

// The samples strictly inside the analysis window, clipped to sweep n; false without a sweep to draw from.
bool WindowSamples(std::int32_t n, std::int32_t& first, std::int32_t& last) {
  // With no sweep shown (the charts cleared) the store may hold a sweep of another read: nothing is drawn.
  if (Init::CurrentSweep < 1 || !SweepReady(n)) return false;
  const double msPerSample = Init::SweepDt * 1000.0;
  const double lo = std::floor(Options.LissajousStart / msPerSample);
  const double hi = std::ceil(Options.LissajousEnd / msPerSample);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  first = static_cast<std::int32_t>(std::clamp<double>(lo, 0, Init::kSweepLastIndex + 1.0));
  last = static_cast<std::int32_t>(std::clamp<double>(hi, -1, LastIndexOf(n)));
  // The window's ends are excluded, exactly as the time of each sample compares.
  while (first <= last && !(first * msPerSample > Options.LissajousStart)) ++first;
  while (last >= first && !(last * msPerSample < Options.LissajousEnd)) --last;
  return true;
}

}  // namespace

void DrawLissajous() {
  const std::int32_t n = LimitedSweep(Options.Smpl);
  SeriesPoints& iv = Points(Series::IvsV);
  SeriesPoints& irv = Points(Series::IrealVsV);
  SeriesPoints& irm = Points(Series::IrealMeanderVm);
  SeriesPoints& ivm = Points(Series::IvsVm);
  SeriesPoints& vd = Points(Series::VdVdt);
  std::int32_t first = 0, last = -1;
  const bool any = WindowSamples(n, first, last) && first <= last;
  if (any) {
    const double* pv = Init::SweepMatrix.Plane(Init::kPlaneV, n);
    const double* pi = Init::SweepMatrix.Plane(Init::kPlaneIreal, n);
    const bool withFC = FCHoldsSweep(n);
    const Init::TFC& fc = Init::FC;
    for (std::int32_t j = first; j <= last; ++j) {
      iv.Add(pv[j], pi[j]);
      if (withFC) {
        irv.Add(pv[j], fc.IrealFiltered[j]);
        irm.Add(fc.CorrectedV[j], fc.IrealFiltered[j] - fc.Meander[j]);
        ivm.Add(fc.CorrectedV[j], fc.IrealFiltered[j]);
      }
    }
  }
  for (Series s : {Series::IvsV, Series::IrealVsV, Series::IrealMeanderVm, Series::IvsVm}) Draw(s);
  ProcessEvents();
  if (any) {
    const double* pv = Init::SweepMatrix.Plane(Init::kPlaneV, n);
    const double msPerSample = Init::SweepDt * 1000.0;
    for (std::int32_t j = std::max(first, 1); j <= last; ++j)
      vd.Add(pv[j], (pv[j] - pv[j - 1]) / msPerSample);
  }
  Draw(Series::VdVdt);
  ProcessEvents();
}

void DrawDIdV() {
  const std::int32_t n = LimitedSweep(Options.Smpl);
  if (Sink.ShowDIdVChart) Sink.ShowDIdVChart();
  SeriesPoints& d = Points(Series::dIdVm);
  SeriesPoints& pos = Points(Series::dIrealdVmPos);
  std::int32_t first = 0, last = -1;
  if (WindowSamples(n, first, last) && FCHoldsSweep(n)) {
    const Init::TFC& fc = Init::FC;
    const double msPerSample = Init::SweepDt * 1000.0;
    // tau <= 0 is no filter.
    double k = 1.0;
    if (Options.TauFilt > 0) {
      const Smoothing s = SmoothingFactor(msPerSample, Options.TauFilt, 1.0,
                                          "dI/dV of sweep " + std::to_string(n), "tau_filt, ms");
      k = s.factor;
      if (!s.note.empty()) TellNotSmoothed(s.note);
    }
    double f = 0;
    for (std::int32_t j = std::max(first, 1); j <= last; ++j) {
      const double dV = fc.CorrectedV[j] - fc.CorrectedV[j - 1];
      if (!(dV > 0.01)) continue;
      const double r = (fc.IrealFiltered[j] - fc.IrealFiltered[j - 1]) / dV;
      if (!std::isfinite(r)) continue;
      f = f + (r - f) * k;
      const double t = j * msPerSample;
      d.Add(t, f);
      if (fc.StateCode[j] == 3) pos.Add(t, r);
    }
  }
  Draw(Series::dIdVm);
  Draw(Series::dIrealdVmPos);
  ProcessEvents();
}

bool ReadSelectedFiles(const std::vector<int>& selectedRows, const std::vector<std::string>& names) {
  const CutsSaidOnce once;
  std::string message;
  if (!Reading::SelectionFits(static_cast<int>(selectedRows.size()), message)) {
    Tell(message);
    return false;
  }
  // Every name is checked before any is read, so a missing file leaves the store and its names as they were.
  for (int row : selectedRows) {
    if (row < 0 || static_cast<std::size_t>(row) >= names.size()) {
      Tell("The list of files has changed; choose the recordings again.");
      return false;
    }
    if (const std::string why = WhyNotReadable(names[static_cast<std::size_t>(row)]); !why.empty()) {
      Tell(why);
      return false;
    }
  }
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  if (ec) {
    Tell("The current directory cannot be found; nothing was read.");
    return false;
  }
  std::int32_t count = 0;
  for (int row : selectedRows) {
    const std::string& name = names[static_cast<std::size_t>(row)];
    const auto k = static_cast<std::size_t>(count + 1);
    // StoreTrace takes the sweep's name from the list; a sweep whose samples stay keeps the name of them.
    std::string previous = std::move(Reading::RecordingNames[k]);
    Reading::RecordingNames[k] = name;
    if (!Reading::ReadTraceFile(name) || !Reading::StoreTrace(count + 1)) {
      Reading::RecordingNames[k] = std::move(previous);
      if (count == 0) {
        Tell("\"" + name + "\" could not be read; the sweeps shown are those read before.");
        return false;  // nothing of this selection was read: the store, its names and "Smpl" stay
      }
      Tell("\"" + name + "\" could not be read; the sweeps are the " + std::to_string(count) +
           " recordings read before it.");
      break;
    }
    TellStoreCut();
    ++count;
    StoredWithoutMeander(count);
  }
  const bool complete = count == static_cast<std::int32_t>(selectedRows.size());
  // Sweeps after these belong to no chosen recording: names of an earlier selection must not name them.
  for (std::size_t k = static_cast<std::size_t>(count) + 1; k < Reading::RecordingNames.size(); ++k)
    Reading::RecordingNames[k].clear();
  // The names and sweeps of one selection only: a sweep beyond `count` is not shown.
  Init::NumberOfSweeps = count;
  if (count > 0) Reading::RecordingDirectory = here;
  Options.Smpl = 1;
  if (Sink.SetSmpl) Sink.SetSmpl(1);
  if (count == 0) return false;
  return ReadAndDrawData() && complete;
}

bool RunInProgress() {
  return running;
}

std::uint64_t RunsEntered() {
  return runsEntered;
}

RunScope::RunScope() : entered_(!running) {
  if (!entered_) return;
  running = true;
  ++runsEntered;
  if (cutScopes++ == 0) cutsSaid.clear();
}

RunScope::~RunScope() {
  if (!entered_) return;
  running = false;
  --cutScopes;
}

}  // namespace Main
