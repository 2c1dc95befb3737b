/*
 * Reads and writes the parameter file. A fixed, ordered table of keys bound to the acquisition
 * globals drives both directions, and each key takes a key line followed by a value line. Writing
 * captures the globals (or takes a given snapshot), formats each value with its blanks and width,
 * and hands the text over for whole-file replacement. Reading parses the whole text into a scratch
 * array first and copies it into the globals or into a ParValues only once every key has parsed.
 * Keys after the required ones may be missing, and each key's rule says what then happens.
 */
#include "ReadWrite_pars.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "FileReading.h"
#include "FileSafety.h"
#include "Init_DC.h"
#include "platform/text/TextNumbers.h"

namespace ReadWrite_pars {

namespace {

using namespace Init_DC;

// These builders make the table rows. Each sets the kind and exactly one target pointer; the
// ParValues lookups and the copy loop of ParseParameterText test these pointers to find where a
// value belongs.
constexpr ParKeyDescriptor Real(std::string_view key, double* field, int width, int blanks, bool trailing,
                                ParOnRead onRead = ParOnRead::Required) {
  return ParKeyDescriptor{.key = key,
                          .kind = ParKind::Real,
                          .width = width,
                          .blanks = blanks,
                          .trailingBlank = trailing,
                          .onRead = onRead,
                          .real = field};
}

constexpr ParKeyDescriptor Int(std::string_view key, std::int32_t* field, int width, int blanks,
                               bool trailing, ParOnRead onRead = ParOnRead::Required) {
  return ParKeyDescriptor{.key = key,
                          .kind = ParKind::Integer,
                          .width = width,
                          .blanks = blanks,
                          .trailingBlank = trailing,
                          .onRead = onRead,
                          .integer = field};
}

// Atomic integers get their own pointer, so capturing uses load() and reading uses store(). They
// are always Required.
constexpr ParKeyDescriptor AtomicInt(std::string_view key, std::atomic<std::int32_t>* field, int width,
                                     int blanks, bool trailing) {
  return ParKeyDescriptor{.key = key,
                          .kind = ParKind::Integer,
                          .width = width,
                          .blanks = blanks,
                          .trailingBlank = trailing,
                          .onRead = ParOnRead::Required,
                          .atomicInteger = field};
}

// Text keys are written with no leading blanks and no width. They are always optional: an absent
// one leaves its string unchanged.
constexpr ParKeyDescriptor Text(std::string_view key, std::string* field) {
  return ParKeyDescriptor{.key = key,
                          .kind = ParKind::Text,
                          .width = 0,
                          .blanks = 0,
                          .trailingBlank = false,
                          .onRead = ParOnRead::AbsentUnchanged,
                          .text = field};
}

// Short name for the rule that an absent key leaves its global as it was.
constexpr ParOnRead kOpt = ParOnRead::AbsentUnchanged;

// The order is the file's; readers count on it.
const std::array<ParKeyDescriptor, kParKeyCount> kKeys = {{
    Real("T_end=", &T_end, 10, 12, true),
    AtomicInt("i_end=", &i_end, 13, 12, true),
    Real("AcqTime=", &AcqTime, 10, 12, true),
    Real("t_StartStim=", &t_StartStim, 10, 12, true),
    Real("t_EndStim=", &t_EndStim, 10, 12, true),
    Real("V_scale=", &V_scale, 10, 12, true),
    Real("Icom_scale=", &Icom_scale, 10, 12, true),
    Real("Ireal_scale=", &Ireal_scale, 10, 12, true),
    Real("V_offset=", &V_offset, 10, 12, true),
    Real("Icom_offset=", &Icom_offset, 10, 12, true),
    Real("Ireal_offset=", &Ireal_offset, 10, 12, true),
    Real("dt_draw=", &dt_draw, 10, 12, true, ParOnRead::RequiredDiscarded),
    Real("Epoch=", &Epoch, 10, 12, true),
    Real("PP.I_min=", &PP.I_min, 13, 12, true),
    Real("PP.I_max=", &PP.I_max, 13, 12, true),
    Int("PP.N_steps=", &PP.N_steps, 3, 12, true),
    Real("PP.t1_start=", &PP.t1_start, 10, 12, true),
    Real("PP.t1_end=", &PP.t1_end, 10, 12, true),
    Real("PP.t2_start=", &PP.t2_start, 10, 12, true),
    Real("PP.t2_end=", &PP.t2_end, 10, 12, true),
    Real("PP.G_L=", &PP.G_L, 10, 12, true),
    Real("US.u_min=", &US.u_min, 10, 12, true),
    Real("US.u_max=", &US.u_max, 10, 12, true),
    Real("US.s_min=", &US.s_min, 10, 12, true),
    Real("US.s_max=", &US.s_max, 10, 12, true),
    Int("US.Nu_steps=", &US.Nu_steps, 3, 12, true),
    Int("US.Ns_steps=", &US.Ns_steps, 3, 12, true),
    Real("CC.I_stim=", &CC.I_stim, 13, 12, true),
    Real("CC.g_stim=", &CC.g_stim, 10, 12, true),
    Real("CC.T_I=", &CC.T_I, 10, 12, true),
    Int("Protocol=", &Protocol, 3, 12, true),
    Int("If_ThresholdClamp=", &If_ThresholdClamp, 3, 7, false),
    Int("If_FiringClamp=", &If_FiringClamp, 3, 7, false),
    Int("If_KillArtifacts=", &If_KillArtifacts, 3, 7, false),
    Real("Vus=", &Vus, 10, 12, false),
    Real("TC.FixedThreshold=", &TC.FixedThreshold, 10, 7, false),
    Real("TC.CurrentPulseAmplitude=", &TC.CurrentPulseAmplitude, 13, 7, false),
    Real("TC.CurrentPulseDuration=", &TC.CurrentPulseDuration, 10, 7, false),
    Real("TC.MinISI=", &TC.MinISI, 10, 11, false),
    Real("FC_online.rate=", &FC_online.rate, 10, 11, false),
    Real("FC_online.Vmin=", &FC_online.Vmin, 10, 11, false),
    Real("FC_online.PositivePulseCurrent=", &FC_online.PositivePulseCurrent, 13, 7, false),
    Real("FC_online.NegativePulseCurrent=", &FC_online.NegativePulseCurrent, 13, 7, false),
    Real("FC_online.PositivePulseDuration=", &FC_online.PositivePulseDuration, 10, 7, false),
    Real("SMOC.tau_raise=", &SMOC.tau_raise, 10, 11, false),
    Real("SMOC.tau_decay=", &SMOC.tau_decay, 10, 11, false),
    Real("SMOC.g_max=", &SMOC.g_max, 10, 11, false),
    Real("SMOC.V_rev=", &SMOC.V_rev, 10, 11, false),
    Real("SMOC.rate=", &SMOC.rate, 10, 11, false),
    Real("SMOC.al=", &SMOC.al, 10, 11, false),
    Real("SMOC.be=", &SMOC.be, 10, 11, false),
    Int("SMOC.OrderOfKinetics=", &SMOC.OrderOfKinetics, 3, 11, false),
    Int("SMOC.IfPoisson=", &SMOC.IfPoisson, 3, 11, false),
    Real("CC.T_g=", &CC.T_g, 10, 12, true),
    // Older files end here; the rest is optional.
    Int("CC.TypeOfInputIndex=", &CC.TypeOfInputIndex, 3, 12, true, ParOnRead::AbsentMinus13),
    Real("CC.C_stim=", &CC.C_stim, 10, 12, true, kOpt),
    Real("PP.tau_m=", &PP.tau_m, 10, 12, true, kOpt),
    Real("US.t_StartStim_u=", &US.t_StartStim_u, 10, 12, true, ParOnRead::AbsentStartStim),
    Real("US.t_EndStim_u=", &US.t_EndStim_u, 10, 12, true, ParOnRead::AbsentEndStim),
    Real("US.t_StartStim_s=", &US.t_StartStim_s, 10, 12, true, ParOnRead::AbsentStartStim),
    Real("US.t_EndStim_s=", &US.t_EndStim_s, 10, 12, true, ParOnRead::AbsentEndStim),
    Real("US.T_pause=", &US.T_pause, 10, 12, true, kOpt),
    Real("EC.G1=", &EC.G1, 10, 12, true, kOpt),
    Int("DeviceNumber=", &DeviceNumber, 3, 12, true, kOpt),
    Int("If_CondCompensation=", &If_CondCompensation, 3, 12, false, kOpt),
    Real("EC.tau_Vfilt=", &EC.tau_Vfilt, 10, 12, true, kOpt),
    Real("EC.tau_Ifilt=", &EC.tau_Ifilt, 10, 12, true, kOpt),
    Int("If_NaAndK=", &If_NaAndK, 3, 12, false, kOpt),
    Real("NaK.gNaP=", &NaK.gNaP, 10, 12, true, kOpt),
    Real("NaK.gNa=", &NaK.gNa, 10, 12, true, kOpt),
    Real("NaK.gK=", &NaK.gK, 10, 12, true, kOpt),
    Real("NaK.g_GJ=", &NaK.g_GJ, 10, 12, true, kOpt),
    Real("NaK.Vshift=", &NaK.Vshift, 10, 12, true, kOpt),
    Text("NaK.TypeOfModNrn=", &NaK.TypeOfModNrn),
    Text("NaK.TypeOfExpNrn=", &NaK.TypeOfExpNrn),
    Int("NaK.IfTurnOnModelNeuron=", &NaK.IfTurnOnModelNeuron, 3, 5, false, kOpt),
    Int("NaK.IfIncludeVrestInVshift=", &NaK.IfIncludeVrestInVshift, 3, 5, false, kOpt),
    Real("NaK.gAHP=", &NaK.gAHP, 10, 12, true, kOpt),
    Real("DynVC.I_scale=", &DynVC.I_scale, 10, 12, true, kOpt),
    Real("DynVC.Vh_scale=", &DynVC.Vh_scale, 10, 12, true, kOpt),
    Real("DynVC.Vreal_scale=", &DynVC.Vreal_scale, 10, 12, true, kOpt),
    Real("DynVC.I_offset=", &DynVC.I_offset, 10, 12, true, kOpt),
    Real("DynVC.VL=", &DynVC.VL, 10, 12, true, kOpt),
    Real("DynVC.Vh0=", &DynVC.Vh0, 10, 12, true, kOpt),
    Real("DynVC.k=", &DynVC.k, 10, 12, true, kOpt),
    Real("Vmin=", &Vmin, 10, 12, true, kOpt),
    Real("Vmax=", &Vmax, 10, 12, true, kOpt),
    Real("dVmax=", &dVmax, 10, 12, true, kOpt),
}};

// These are used as parsed[number - 1]. An absent US stimulus window copies what the file gave for
// t_StartStim or t_EndStim; those keys come earlier in the table, so `parsed` already holds them.
constexpr int kKeyStartStim = 4;  // 1-based numbers of the keys the absent rules refer to
constexpr int kKeyEndStim = 5;

// Builds the key "N \"name\"" label used in messages. The number is 1-based and must lie in
// 1..kParKeyCount, because it indexes the table directly.
std::string KeyName(int number) {
  std::string s = "key ";
  s += std::to_string(number);
  s += " \"";
  s += kKeys[static_cast<std::size_t>(number - 1)].key;
  s += "\"";
  return s;
}

// Builds a failed result that names the key. keyNumber 0 marks failures not tied to a key, such as
// reading or writing the file itself.
ParFileResult Fail(int keyNumber, std::string message) {
  ParFileResult r;
  r.status = Files::Status::Failed;
  r.keyNumber = keyNumber;
  r.message = std::move(message);
  return r;
}

// The first blank-separated word of a value line; what follows it on the line is not looked at.
std::string_view FirstWord(std::string_view line) {
  // Only spaces and tabs separate words. A blank line therefore yields an empty word, and text
  // after the value on the same line is ignored.
  std::size_t b = 0;
  while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
  return line.substr(b, e - b);
}

// One key's parsed value. assign says whether it is to reach its target; it stays false for
// RequiredDiscarded keys and for absent keys whose rule keeps the old value.
struct ParsedValue {
  bool assign = false;
  double real = 0;
  std::int32_t integer = 0;
  std::string text;
};

std::string PathMessage(const std::string& FileName, const std::string& what) {
  return "Parameter file \"" + FileName + "\": " + what;
}

}  // namespace

std::span<const ParKeyDescriptor> ParameterKeys() {
  return kKeys;
}

// Takes a snapshot of every global the table names, in table order, so formatting can work from a
// ParValues instead of the live globals.
ParValues CaptureParameterValues() {
  ParValues v;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const ParKeyDescriptor& d = kKeys[i];
    ParValue& to = v.values[i];
    switch (d.kind) {
      case ParKind::Real:
        to.real = *d.real;
        break;
      case ParKind::Integer:
        to.integer = d.atomicInteger ? d.atomicInteger->load() : *d.integer;
        break;
      case ParKind::Text:
        to.text = *d.text;
        break;
    }
  }
  return v;
}

// Overrides the captured value of an atomic key, matched by address. A field that is not in the
// table changes nothing.
void ParValues::SetInteger(const std::atomic<std::int32_t>* field, std::int32_t value) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i].atomicInteger == field) values[i].integer = value;
}

// A linear search by address that matches either integer pointer. An address that is not in the
// table reads as 0.
std::int32_t ParValues::Integer(const void* field) const {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i].integer == field || kKeys[i].atomicInteger == field) return values[i].integer;
  return 0;
}

// Real fields are found the same way; an unknown address gives 0.
double ParValues::Real(const double* field) const {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i].real == field) return values[i].real;
  return 0;
}

ParFileResult FormatParameterText(std::string& out) {
  return FormatParameterText(out, CaptureParameterValues());
}

// The text is built in a local string and moved into out only on success, so a failure leaves out
// as it was.
ParFileResult FormatParameterText(std::string& out, const ParValues& values) {
  std::string text;
  text.reserve(4096);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const ParKeyDescriptor& d = kKeys[i];
    const int number = static_cast<int>(i) + 1;
    // Each key writes two lines: the key itself, then the value with its leading blanks, its fixed
    // width and, for some keys, one trailing blank. Example: T_end = 1000 becomes 12 blanks, then
    // 1000 in a 10-wide field with kParDecimals decimals, then a blank.
    text += d.key;
    text += TextNumbers::kEol;
    switch (d.kind) {
      case ParKind::Real: {
        const double v = values.values[i].real;
        // A NaN or infinity stops the whole format and names the key, so no file is written with
        // it.
        if (!std::isfinite(v))
          return Fail(number, KeyName(number) + " holds a value that is not a finite number");
        text.append(static_cast<std::size_t>(d.blanks), ' ');
        TextNumbers::AppendFixed(text, v, d.width, kParDecimals);
        break;
      }
      case ParKind::Integer: {
        text.append(static_cast<std::size_t>(d.blanks), ' ');
        TextNumbers::AppendInt(text, values.values[i].integer, d.width);
        break;
      }
      case ParKind::Text: {
        const std::string& v = values.values[i].text;
        // A line break inside the string would shift every later key of the file.
        if (v.find_first_of("\r\n") != std::string::npos)
          return Fail(number, KeyName(number) + " holds a line break");
        text += v;
        break;
      }
    }
    if (d.trailingBlank) text += ' ';
    text += TextNumbers::kEol;
  }
  out = std::move(text);
  return {};
}

namespace {

// The whole text into `parsed`; nothing else is touched.
ParFileResult ParseInto(std::string_view text, std::array<ParsedValue, kParKeyCount>& parsed) {
  // pos walks the text line by line, and each key takes exactly two lines. Keys are matched by
  // position: keyLine is read but never compared with the key text.
  std::size_t pos = 0;
  bool ended = false;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const ParKeyDescriptor& d = kKeys[i];
    const int number = static_cast<int>(i) + 1;
    const bool required = number <= kParRequiredKeys;
    std::string_view keyLine, valueLine;
    // Once the text runs out, ended stays true, and every later key is treated as absent.
    if (!ended)
      ended = !TextNumbers::NextLine(text, pos, keyLine) || !TextNumbers::NextLine(text, pos, valueLine);
    if (ended) {
      // The first kParRequiredKeys keys must be present; a file ending inside them fails.
      if (required) return Fail(number, "the file ends before the value of " + KeyName(number));
      ParsedValue& p = parsed[i];
      // AbsentMinus13 stores -13, and the stimulus rules copy the main window's parsed value.
      // Every other rule leaves assign false, so the target keeps its value.
      switch (d.onRead) {
        case ParOnRead::AbsentMinus13:
          p.assign = true;
          p.integer = -13;
          break;
        case ParOnRead::AbsentStartStim:
        case ParOnRead::AbsentEndStim: {
          const std::size_t src = (d.onRead == ParOnRead::AbsentStartStim ? kKeyStartStim : kKeyEndStim) - 1;
          p.assign = true;
          p.real = parsed[src].real;
          break;
        }
        default:
          break;
      }
      continue;
    }
    ParsedValue& p = parsed[i];
    switch (d.kind) {
      case ParKind::Real: {
        // Only the first word of the value line is parsed as the number.
        const std::string_view word = FirstWord(valueLine);
        if (!TextNumbers::ParseDouble(word, p.real))
          return Fail(number,
                      KeyName(number) + ": \"" + std::string(valueLine) + "\" is not a finite number");
        break;
      }
      case ParKind::Integer: {
        const std::string_view word = FirstWord(valueLine);
        if (!TextNumbers::ParseInt32(word, p.integer))
          return Fail(number, KeyName(number) + ": \"" + std::string(valueLine) + "\" is not an integer");
        break;
      }
      case ParKind::Text:
        // What the writer refuses is refused here too: a lone CR would be a line break in the next file.
        if (valueLine.find('\r') != std::string_view::npos)
          return Fail(number, KeyName(number) + " holds a line break");
        // Text keeps the whole value line, blanks included, unlike the number kinds.
        p.text.assign(valueLine);
        break;
    }
    // A RequiredDiscarded value must still parse but is never assigned; dt_draw is the only key in
    // the table with this rule.
    p.assign = d.onRead != ParOnRead::RequiredDiscarded;
  }
  return {};
}

}  // namespace

ParFileResult ParseParameterText(std::string_view text) {
  // Everything goes into `parsed` first and reaches the globals only once the whole file has been read.
  std::array<ParsedValue, kParKeyCount> parsed;
  if (ParFileResult r = ParseInto(text, parsed); r.IsFailed()) return r;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const ParKeyDescriptor& d = kKeys[i];
    const ParsedValue& p = parsed[i];
    if (!p.assign) continue;
    // Each row sets exactly one of these pointers, so exactly one of the four assignments runs for
    // each key.
    if (d.real) *d.real = p.real;
    if (d.integer) *d.integer = p.integer;
    if (d.atomicInteger) d.atomicInteger->store(p.integer);
    if (d.text) *d.text = p.text;
  }
  return {};
}

// Runs the same parse but fills a ParValues instead of the globals. Entries whose assign is false
// keep what values already held.
ParFileResult ParseParameterValues(std::string_view text, ParValues& values) {
  std::array<ParsedValue, kParKeyCount> parsed;
  if (ParFileResult r = ParseInto(text, parsed); r.IsFailed()) return r;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    ParsedValue& p = parsed[i];
    // The text is moved out of parsed, because parsed is discarded when the function returns.
    if (p.assign) values.values[i] = {p.real, p.integer, std::move(p.text)};
  }
  return {};
}

// Missing is passed on without a message, so a caller can tell an absent file from a broken one.
// Read and parse failures get the file name as a prefix.
ParFileResult ReadParameterFile(const std::string& FileName) {
  std::string text;
  const Files::Result read = FileReading::ReadWhole(FileName, text);
  switch (read.status) {
    case Files::Status::Missing: {
      ParFileResult r;
      r.status = Files::Status::Missing;
      return r;
    }
    case Files::Status::Failed:
      return Fail(0, PathMessage(FileName, "cannot be read: " + read.message));
    case Files::Status::Done:
      break;
  }
  ParFileResult r;
  // A bad_alloc thrown while parsing becomes a failed result that names the file, instead of an
  // exception escaping to the caller.
  try {
    r = ParseParameterText(text);
  } catch (const std::bad_alloc&) {
    return Fail(0, PathMessage(FileName, "does not fit in memory"));
  }
  if (r.IsFailed()) r.message = PathMessage(FileName, r.message);
  return r;
}

ParFileResult WriteParameterFile(const std::string& FileName) {
  return WriteParameterFile(FileName, CaptureParameterValues());
}

// Formatting comes first, so a refused value returns before the file is opened.
ParFileResult WriteParameterFile(const std::string& FileName, const ParValues& values) {
  std::string text;
  ParFileResult r = FormatParameterText(text, values);
  if (r.IsFailed()) {
    r.message = PathMessage(FileName, "not written: " + r.message);
    return r;
  }
  if (const Files::Result written = ReplaceFileWhole(FileName, text); !written.IsDone())
    return Fail(0, PathMessage(FileName, written.message));
  return {};
}

// Forwards to FileSafety, so WriteParameterFile and outside callers share one whole-file
// replacement.
Files::Result ReplaceFileWhole(const std::string& path, std::string_view contents) {
  return FileSafety::ReplaceFileWhole(path, contents);
}

}  // namespace ReadWrite_pars
