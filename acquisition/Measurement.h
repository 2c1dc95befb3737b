#pragma once
// The dispatchers of the trace engine: protocol and subprotocol initialisation, the stimulus of the current
// protocol, what runs after a trace, and the clearing of the trace arrays.
//
// Protocols and subprotocols are tables. A protocol or subprotocol that is not built yet has null entries;
// the trace engine refuses a trace that needs it (see Missing...()). Plugging one in is filling its row in
// Measurement.cpp.
#include <array>
#include <cstdint>
#include <string>

namespace Measurement {

// The main window's choices that the initialisations read. The window copies them here before each trace
// (EngineSinks::CopyControlsToGlobals); tests set them directly.
struct WindowChoices {
  std::int32_t ProtocolItemIndex = 0;  // "Protocol" radio group (RadioGroup2)
  bool ThresholdClamp = false;         // "Threshold-Clamp" (CheckBox15)
  bool FiringClamp = false;            // "Firing-Clamp" (CheckBox16)
  bool Artifacts = false;              // "Artifacts" (CheckBox17)
  bool GelCompensation = false;        // "Gel compensation" (CheckBox5)
  bool NaAndK = false;                 // "Na and K channels" (CheckBox6)
  bool Noise = false;                  // "Noise" (CheckBox14)
  bool NoPlotsInBackground = false;  // "No plots in the Background mode" (CheckBox10), read by BackgroundInit
};
extern WindowChoices Choices;

struct ProtocolEntry {
  const char* Caption;
  void (*Init)();
  void (*Step)();                                               // sets CommandI
  void (*Stimulus)(double t, double& I, double& g, double& C);  // null: I, g, C stay as passed
  void (*AfterTrace)();                                         // PostTraceAnalysis
  void (*WaitAfterTrace)();                                     // PostTraceWait
};
inline constexpr std::int32_t kProtocolCount = 6;
// Indexed by Protocol: 0 "BackGround", 1 "Current-Clamp", 2 "Passive Properties", 3 "Tongue", 4 "SMOCs",
// 5 "Dynamic VC".
extern const std::array<ProtocolEntry, kProtocolCount> Protocols;

struct SubprotocolEntry {
  const char* Caption;
  bool WindowChoices::*Checked;  // its check box
  std::int32_t* Switch;          // its If_ switch; the step runs only when it is exactly 1
  void (*Init)();                // runs before every trace, whatever the switch
  void (*Step)();                // adds to CommandI
  bool StepsAfterCardIO;         // online compensation works on the values just read
};
// In the order of their initialisations; the steps before the card I/O run in the same order.
extern const std::array<SubprotocolEntry, 6> Subprotocols;

// Caption of the chosen protocol when it is not built yet (or the index is not a protocol), else empty.
std::string MissingProtocol(std::int32_t itemIndex);
// Caption of the first checked subprotocol that is not built yet, else empty.
std::string MissingSubprotocol(const WindowChoices& choices);

void ProtocolInit();     // initialisation of Choices.ProtocolItemIndex, then Protocol := that index
void SubprotocolInit();  // switches from the check boxes, then all six initialisations
void ProtocolStimulus(double& I, double& g, double& C, double t);
void PostTraceAnalysis();
void PostTraceWait();
// A trace whose steps run past the last index of the trace arrays (kTraceLastIndex) is recorded only up to
// it. Before it starts - its step count final, the card not yet started - TellUnrecordedSteps says how long
// it runs and how much of it is recorded, in the warnings window and the status line, and lets both be drawn.
// After it, UnrecordedStepsReport (from the last step run, StepIndex) says it once more for its report.
// Nothing when every step is stored, or when nothing is stored at all ("No plots in the Background mode").
void TellUnrecordedSteps();
std::string UnrecordedStepsReport();

// V, Ireal, Icom and t back to 0 (the other arrays are not touched). False when the arrays cannot be had.
bool ClearTraceArrays();

}  // namespace Measurement
