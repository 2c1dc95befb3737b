/*
 * Maps the window's protocol index and subprotocol check boxes to their init, step and stimulus
 * functions. ProtocolInit stores the chosen index in Protocol and runs that Init. SubprotocolInit
 * sets every subprotocol's switch from Choices and then runs every subprotocol's Init. Later calls
 * dispatch on Protocol, checking for absent entries. The notices about steps beyond the trace
 * arrays, and the clearing of those arrays, are here too.
 */
#include "Measurement.h"

#include "Artifacts.h"
#include "Background.h"
#include "CurrentClamp.h"
#include "Dynamic_VC.h"
#include "EngineSinks.h"
#include "FiringClamp.h"
#include "Init_DC.h"
#include "NaKSubprotocol.h"
#include "NoiseO.h"
#include "OnlineComp.h"
#include "PP_Analysis.h"
#include "Passive.h"
#include "ReadableNumbers.h"
#include "SMOCs.h"
#include "TextNumbers.h"
#include "ThresholdClamp.h"
#include "Tongue.h"

namespace Measurement {

using namespace Init_DC;

// Filled from the main window's controls before each trace.
WindowChoices Choices;

// Rows with null Init/Step are protocols still to be built; a trace refuses them.
const std::array<ProtocolEntry, kProtocolCount> Protocols{{
    {"BackGround", Background::BackgroundInit, Background::BackgroundStep, nullptr, nullptr, nullptr},
    {"Current-Clamp", CurrentClamp::CurrentClampInit, CurrentClamp::CurrentClampStep,
     CurrentClamp::StimulusWaveform, nullptr, nullptr},
    {"Passive Properties", PP_Analysis::PpInit, Passive::PassiveStep, PP_Analysis::PpCommand,
     PP_Analysis::PpAnalyzeTrace, nullptr},
    {"Tongue", Tongue::TongueInit, Tongue::TongueStep, Tongue::TongueCommand, nullptr, Tongue::TonguePause},
    {"SMOCs", SMOCs::SmocInit, SMOCs::SmocStep, CurrentClamp::StimulusWaveform, nullptr, nullptr},
    {"Dynamic VC", Dynamic_VC::DynVcInit, Dynamic_VC::DynVcStep, nullptr, nullptr, nullptr},
}};

// Each row ties a WindowChoices member to the If_ switch that SubprotocolInit sets, and rows are
// initialised in this order.
const std::array<SubprotocolEntry, 6> Subprotocols{{
    {"Threshold-Clamp", &WindowChoices::ThresholdClamp, &If_ThresholdClamp,
     ThresholdClamp::ThresholdClampInit, ThresholdClamp::ThresholdClampStep, false},
    {"Firing-Clamp", &WindowChoices::FiringClamp, &If_FiringClamp, FiringClamp::FiringClampInit,
     FiringClamp::FiringClampStep, false},
    {"Artifacts", &WindowChoices::Artifacts, &If_KillArtifacts, Artifacts::ArtifactsInit,
     Artifacts::ArtifactsStep, false},
    {"Gel compensation", &WindowChoices::GelCompensation, &If_CondCompensation, OnlineComp::OnlineCompInit,
     OnlineComp::OnlineCompStep, true},
    {"Na and K channels", &WindowChoices::NaAndK, &If_NaAndK, Na_and_K::NaKInit, Na_and_K::NaKStep, false},
    {"Noise", &WindowChoices::Noise, &IfNoise, NoiseO::NoiseInit, NoiseO::NoiseStep, false},
}};

namespace {
bool IsProtocol(std::int32_t index) {
  return index >= 0 && index < kProtocolCount;
}

std::string RecordedPart() {
  std::string text =
      "only its first " + ReadableNumbers::Trimmed(kTraceLastIndex * AcqTime / 1000, 3) + " s (steps 0 to ";
  TextNumbers::AppendInt(text, kTraceLastIndex);
  return text + ")";
}

bool StepsBeyondTheArrays(std::int32_t last) {
  // No notice when NoPlotsInBackground is set.
  return last > kTraceLastIndex && !NoPlotsInBackground;
}
}  // namespace

// Empty when the protocol has both Init and Step. Otherwise the caption of the unbuilt row, or
// "protocol number N" for an index outside the table.
std::string MissingProtocol(std::int32_t itemIndex) {
  if (!IsProtocol(itemIndex)) return "protocol number " + std::to_string(itemIndex);
  const ProtocolEntry& p = Protocols[itemIndex];
  return p.Init && p.Step ? std::string() : std::string(p.Caption);
}

std::string MissingSubprotocol(const WindowChoices& choices) {
  for (const SubprotocolEntry& s : Subprotocols)
    if (choices.*s.Checked && !(s.Init && s.Step)) return s.Caption;
  return {};
}

void ProtocolInit() {
  const std::int32_t index = Choices.ProtocolItemIndex;
  if (IsProtocol(index) && Protocols[index].Init) Protocols[index].Init();
  // Protocol is set even for an invalid index or a null Init, so every later dispatch rechecks it.
  Protocol = index;
}

void SubprotocolInit() {
  // All switches are set before any Init runs, and every Init runs whether checked or not;
  // FiringClampInit relies on that.
  for (const SubprotocolEntry& s : Subprotocols) *s.Switch = Choices.*s.Checked ? 1 : 0;
  for (const SubprotocolEntry& s : Subprotocols)
    if (s.Init) s.Init();
}

void ProtocolStimulus(double& I, double& g, double& C, double t) {
  // The table's stimulus function takes the time first; the arguments are reordered here.
  if (IsProtocol(Protocol) && Protocols[Protocol].Stimulus) Protocols[Protocol].Stimulus(t, I, g, C);
}

void PostTraceAnalysis() {
  // Only Passive Properties (2) analyses a finished trace, and only Tongue (3) pauses after one.
  if (Protocol == 2 && Protocols[2].AfterTrace) Protocols[2].AfterTrace();
}

void PostTraceWait() {
  if (Protocol == 3 && Protocols[3].WaitAfterTrace) Protocols[3].WaitAfterTrace();
}

void TellUnrecordedSteps() {
  // Uses the planned last step, before the card starts. E.g. last 2000 at AcqTime 0.05 ms reads
  // "0.1 s (2001 steps of 0.05 ms)".
  const std::int32_t last = i_end.load();
  if (!StepsBeyondTheArrays(last)) return;
  std::string text = "This trace runs " + ReadableNumbers::Trimmed(last * AcqTime / 1000, 3) + " s (";
  TextNumbers::AppendInt(text, static_cast<long long>(last) + 1);
  text += " steps of " + ReadableNumbers::Trimmed(AcqTime, 3) + " ms); " + RecordedPart() +
          " are recorded: the trace arrays hold no more at this step.";
  EngineSinks::Notify(EngineSinks::Warning, text);
  EngineSinks::Notify(EngineSinks::Label85, text);
  // The GUI thread is busy for the whole trace: the notice is drawn now, before the card starts.
  EngineSinks::Notify(EngineSinks::ProcessPendingMessages);
}

std::string UnrecordedStepsReport() {
  // Uses the step index the loop reached rather than the planned i_end.
  const std::int32_t last = StepIndex;
  if (!StepsBeyondTheArrays(last)) return {};
  std::string text =
      "The trace ran " + ReadableNumbers::Trimmed(last * AcqTime / 1000, 3) + " s (steps 0 to ";
  TextNumbers::AppendInt(text, last);
  return text + "); its recording holds " + RecordedPart() + ".";
}

bool ClearTraceArrays() {
  // Returns false when the arrays cannot be had. Only these four columns are cleared.
  if (!EnsureTraceArrays()) return false;
  // Only pages that hold data are written: the untouched rest of the 80 MB arrays stays unmapped.
  for (double* a : {V.get(), Ireal.get(), Icom.get(), t.get()})
    for (std::size_t i = 0; i < kTraceLength; ++i)
      if (a[i] != 0) a[i] = 0;
  return true;
}

}  // namespace Measurement
