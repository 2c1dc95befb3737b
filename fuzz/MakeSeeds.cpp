// Writes the seed inputs of the fuzz targets with our own writers, so the seeds always have the layout the
// programs write today: make_seeds <directory> fills <directory>/<target>/.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "models/ThresholdTableRows.h"
#include "platform/text/TextNumbers.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/TraceFormat.h"

namespace fs = std::filesystem;

namespace {

// Builds `lines` trace lines through the programs' own TraceFormat::AppendLine from made-up
// columns. `modelV` and `artifacts` fill in the optional ModelV and artifact column pointers,
// which are otherwise left as the source's braces set them. Each column moves with n, so every
// line differs, except g1, which stays at 99999.999.
std::string TraceText(int lines, bool modelV, bool artifacts) {
  std::vector<double> t, V, Icom, Ireal, model, vcorr, g1;
  for (int n = 0; n < lines; ++n) {
    t.push_back(0.05 * n);
    V.push_back(-65.123 + n);
    Icom.push_back(100.0 * n - 12345.678);
    Ireal.push_back(-1234567.125 + n);
    model.push_back(-70.25 - n);
    vcorr.push_back(0.5 * n);
    g1.push_back(99999.999);
  }
  // The source holds raw pointers into the vectors above, so they must not be resized or destroyed
  // before the last AppendLine call.
  TraceFormat::TraceSource s{t.data(), V.data(), Icom.data(), Ireal.data(), 10, 1.5};
  if (modelV) s.ModelV = model.data();
  if (artifacts) {
    s.ArtifactsVcorr = vcorr.data();
    s.ArtifactsG1 = g1.data();
  }
  std::string text;
  // The count AppendLine is handed is not checked.
  long long nonFinite = 0;
  for (int n = 0; n < lines; ++n) TraceFormat::AppendLine(text, s, static_cast<std::size_t>(n), nonFinite);
  return text;
}

// Sets the shared Init_DC globals and formats them with the programs' own parameter writer, so a
// seed has the layout the writer gives. A formatting failure aborts the whole run rather than
// writing a wrong seed.
std::string ParText(std::int32_t protocol) {
  using namespace Init_DC;
  // The globals keep the previous call's values, so resetting first stops one seed's settings from
  // leaking into the next.
  ResetAcquisitionState();
  Protocol = protocol;
  T_end = 100;
  i_end = 4;
  AcqTime = 0.05;
  t_StartStim = 1;
  t_EndStim = 3;
  US = {.u_min = -10, .u_max = 10, .s_min = 0, .s_max = 5, .Nu_steps = 3, .Ns_steps = 2};
  US.t_StartStim_u = US.t_StartStim_s = 0.05;
  US.t_EndStim_u = US.t_EndStim_s = 0.15;
  CC.I_stim = 100;
  CC.T_I = 1;
  PP.G_L = 2;
  PP.N_steps = 3;
  NaK.TypeOfModNrn = "Hodgkin-Huxley";
  std::string text;
  if (ReadWrite_pars::FormatParameterText(text).IsFailed()) std::abort();
  return text;
}

// Joins the parts with the same separator that FuzzSupport::Parts cuts on. For example, {"1",
// trace, par} becomes "1", separator, trace, separator, par. A target asking for three parts then
// gets them back, as long as no part holds the separator itself.
void Put(const fs::path& dir, const std::string& name, const std::vector<std::string>& parts) {
  fs::create_directories(dir);
  std::string joined;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) joined += FuzzSupport::kPartSeparator;
    joined += parts[k];
  }
  FuzzSupport::WriteFile((dir / name).string(), joined);
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 on a wrong argument count, apart from the exit code 1 the replayer uses.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const fs::path out = argv[1];

  const fs::path numbers = out / "numbers";
  int k = 0;
  // Written as seeds n1 to n12, one file each.
  for (const char* s : {"     0.000", "   -65.123", "  12345678.250", "-1234567.125", "      -0.000", "1e306",
                        "+5", "-.5", "  3.25  \r\n", "2147483647", "-2147483648", "0.1 0.2 -3e-5"})
    Put(numbers, std::string(1, 'n') + std::to_string(++k), {s});  // "n" + ... trips g++ 12's -Wrestrict

  const fs::path list = out / "list_of_files";
  // The first part is the list, a trace name and its ".par" on alternate lines; the second part is
  // the rows to delete.
  Put(list, "pairs", {"1_0_0_trace1_Err0.cc\r\n1_0_0.par\r\n1_0_1_trace2_Err0.us\r\n1_0_1.par\r\n", "\x01"});
  Put(list, "odd", {"1_0_0_trace1_Err0.cc\r\n1_0_0.par\r\n1_0_1_trace2_Err0.us\n", "\x00\x02"});
  // This list names the list itself, "..", and keep.txt, which the target checks are never
  // deleted.
  Put(list, "self", {"1_0_0_trace1_Err0.cc\r\nListOfFiles\r\n..\r\nkeep.txt\r\n", "\x00\x01"});

  const fs::path stim = out / "stim_file";
  Put(stim, "times", {"   12.345\r\n1234567.500\r\n"});
  Put(stim, "empty", {""});

  const fs::path threshold = out / "threshold_table";
  // Each seed is at most 60 rows of the table, one per line.
  for (auto [name, rows] :
       {std::pair{"brenk", HHForm18::ListBox2()}, std::pair{"chow", HHForm18::ListBox3()}}) {
    std::string text;
    for (std::size_t r = 0; r < rows.size() && r < 60; ++r) {
      text += rows[r];
      text += '\n';
    }
    Put(threshold, name, {text});
  }

  const fs::path spin = out / "spin_edit_text";
  // The target reads width and decimals from the first two bytes modulo 24 and 9, so "\x0a\x03"
  // gives width 10 and 3 decimals.
  Put(spin, "a", {std::string("\x0a\x03") + "   -65.123"});
  Put(spin, "b", {std::string("\x02\x00") + "12 5"});
  Put(spin, "c", {std::string("\x05\x08") + "+1e300"});

  const std::string parameters =
      "Parameters of cell 7\r\n2\r\n4.0 0.5 100 300 9.9 20000\r\n50 5 400 250 8.0\r\n0 0 0 0 0\r\n"
      "2.0 0 1.0 -60 0.25\r\n";
  Put(out / "brenk_new_header", "gs1", {parameters, "1 1.5 first\r\n2 0\r\n"});
  Put(out / "brenk_new_header", "index_only", {parameters, "1\r\n2 0.75\n"});
  const std::string table =
      "-69.000\t-68.000\t-67.000  \r\n-68.990\t-67.990\t-66.990  \r\n-68.980\t-67.980\t-66.980\r\n";
  // The first byte is Skip and the second the sweep number modulo 53, so this seed reads sweep 2
  // with Skip 1, and the next one sweep 1 with Skip 2.
  Put(out / "brenk_tables", "three", {"\x01\x02" + table, table});
  Put(out / "brenk_tables", "skip", {"\x02\x01" + table, "10 20 30\n11 21 31\n12 22 32\n"});
  // Short, as the target's runs are (it is fuzzed with -max_len=512): the repeat count makes the sweep.
  auto sweep = [](std::string head, int samples, int every) {
    // Samples are appended in host byte order, as the target copies them straight into int16_t.
    // They are 20 except at every/2 within each period: with every = 100, samples 50 and 150 are
    // 1520.
    for (int i = 0; i < samples; ++i) {
      const std::int16_t s = i % every == every / 2 ? 1520 : 20;
      head.append(reinterpret_cast<const char*>(&s), 2);
    }
    return head;
  };
  // 0.5 ms, 20 Hz, 1000 pA, 10 repeats: 20 stimuli in 1 s.
  Put(out / "stim_search", "artifacts", {sweep({'\x31', '\x50', '\x00', '\x64', '\x09'}, 200, 100)});
  // 2.56 ms, 63.75 Hz, 1000 pA, 64 repeats: some 1280 stimuli in 19.7 s, more than the table keeps.
  Put(out / "stim_search", "too_many", {sweep({'\xff', '\xff', '\x00', '\x64', '\x3f'}, 120, 6)});

  const fs::path trace = out / "trace_file";
  // Each trace seed is a leading digit, the trace lines and a ".par"; the four vary the optional
  // columns and the protocol.
  Put(trace, "cc", {"1", TraceText(5, false, false), ParText(1)});
  Put(trace, "us", {"4", TraceText(5, true, false), ParText(3)});
  Put(trace, "pp", {"2", TraceText(5, true, true), ParText(2)});
  Put(trace, "bg", {"1", TraceText(3, false, true), ParText(0)});

  const fs::path fc = out / "fc_tables";
  std::string fcTable, estimates;
  // 4 currents by 3 conductances give 12 rows of 9 columns. For example, I = 40 and g = 2 give a
  // third column of -55 + 5 - 2 = -52.
  for (double I : {-40.0, 0.0, 40.0, 80.0})
    for (double g : {0.0, 2.0, 4.0}) {
      const double row[] = {I,   g,       -55 + I / 8 - g, 12.5 - g, -68 + I / 10 - 2 * g,
                            -40, 2.1 + g, 0.8 - g / 10,    33};
      for (std::size_t c = 0; c < std::size(row); ++c) {
        if (c) fcTable += ' ';
        TextNumbers::AppendFixed(fcTable, row[c], 8, 3);
      }
      fcTable += "\r\n";
    }
  // 3 rows of 11 values 1.5c - k: row k = 2 runs -2, -0.5, 1, and so on up to 13.
  for (int k = 1; k <= 3; ++k) {
    for (int c = 0; c < 11; ++c) {
      if (c) estimates += ' ';
      TextNumbers::AppendFixed(estimates, 1.5 * c - k, 8, 3);
    }
    estimates += "\r\n";
  }
  Put(fc, "tables", {fcTable, estimates});
  // These rows are shorter than the 9 and 11 columns above, include an empty line, and leave the
  // last line unterminated.
  Put(fc, "short_rows", {"1 2 3 4 5 6 7 8\r\n\r\n0 0 1 1 1 1 1 1", "1 2 3 4 5\r\n1 2 3 4 5 6 7\n"});
  return 0;
}
