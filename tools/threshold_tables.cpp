// Generates models/ThresholdTableRows.cpp, the source rows of the two threshold tables, from the "Brenk" and
// "Chow" conductance-based neurons of this project.
//
//   build/tools/threshold_tables models/ThresholdTableRows.cpp
//
// For each row, in row order, a fresh neuron of the family ("1-point", its defaults, at rest) gets a held
// stimulus current (the row's third column) for one second of model time at 0.025 ms steps. The potential
// is analysed as a recorded sweep is (Analyzer: detector at -35 mV, 15 mV/ms, 10 mV/ms^2; threshold by
// maximal curvature, scale 2 mV/ms), and the row describes the last spike of the second:
//   1  threshold above rest, mV (curvature threshold minus the neuron's resting potential)
//   2  the interval that ends at that spike, ms, between upward crossings of 0 mV interpolated linearly
//   3  the stimulus current, pA
//   4  rate of rise at the threshold sample, V/s (central difference)
//   5  mean potential above rest over that interval, mV
//   6  lowest potential above rest over that interval, mV
//   7  ("Chow" only) firing rate from the same interval counted in whole steps of the detector, Hz
// Columns 1 to 4 are the ones the threshold tables read; what the quoted rows hold in columns 5 to 7 is not
// known beyond their form, so these are the generator's own measurements of that form.
// A stimulus that gives fewer than two spikes gives "0.000 -888000.00000 I 0.00000" and, in columns 5 and 6,
// the mean and lowest potential above rest over the second half of the run. The four rows quoted with the
// tables (the first rows of both, the first row of "Brenk" with a spike and the last row of "Chow") are kept
// as quoted; the generated numbers of those rows are printed on stderr beside them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CreateNrnO.h"
#include "NeuronO.h"
#include "SetNrnParsO.h"
#include "analysis/Analyzer.h"
#include "recordings/Init.h"

namespace {

constexpr double kDt = 2.5e-5;  // s
constexpr int kSteps = 40000;   // one second
constexpr double kNoSpike = -888000;

struct Family {
  const char* model;
  const char* arrayName;
  int rows;
  double firstCurrent, currentStep;  // pA
  bool rateColumn;
  // Rows quoted with the tables, by row index (0-based).
  std::vector<std::pair<int, const char*>> quoted;
};

std::string Fixed(double x, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, x);
  return buf;
}

// 15 significant digits and a four-digit exponent: 2.73224043715847E+0001.
std::string Exponent(double x) {
  int exponent = 0;
  double mantissa = 0;
  if (x != 0) {
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    mantissa = x / std::pow(10.0, exponent);
    // 9.99999999999999995 prints as 10.00000000000000.
    if (std::fabs(mantissa) >= 9.999999999999995) {
      mantissa /= 10;
      ++exponent;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14fE%c%04d", mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
  return buf;
}

struct Measured {
  double threshold = 0, interval = kNoSpike, dvdt = 0, meanV = 0, minV = 0, rate = 0;
};

Measured RunRow(const char* model, double pA) {
  NeuronO::ModelDt = kDt;
  NeuronO::ModelTime = 0;
  NeuronProperties p;
  p.ModelName = model;
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  std::string error;
  std::unique_ptr<TNeuron> n = CreateNeuron(p, error);
  if (!n || !n->Init()) {
    std::cerr << model << ": " << (n ? n->InitError : error) << "\n";
    std::exit(1);
  }
  const double rest = n->State.V * 1000;
  const double Iinj = pA / (n->Props.Area * 1e9);
  std::vector<double> V(kSteps + 1);
  V[0] = rest;
  std::vector<double> crossings;  // ms
  for (int i = 1; i <= kSteps; ++i) {
    NeuronO::ModelTime += kDt;
    n->Step(0, 0, 0, 0, 0, Iinj, 0);
    V[i] = n->State.V * 1000;
    if (V[i - 1] < 0 && V[i] >= 0) crossings.push_back((i - 1 + V[i - 1] / (V[i - 1] - V[i])) * kDt * 1000);
  }

  Init::SpikeCriteria = {-35, 15, 10, 0.05};
  Init::WindowStart = 0;
  Init::WindowEnd = 1e9;
  Analyzer::CurvatureScale = 2;
  Analyzer::DetectSpikes(V.data(), kSteps, kDt);

  Measured m;
  const int k = Analyzer::SpikeCount;
  if (k < 2 || crossings.size() < 2) {
    const auto half = V.begin() + kSteps / 2;
    double sum = 0;
    for (auto it = half; it != V.end(); ++it) sum += *it;
    m.meanV = sum / static_cast<double>(V.end() - half) - rest;
    m.minV = *std::min_element(half, V.end()) - rest;
    return m;
  }
  m.interval = crossings.back() - crossings[crossings.size() - 2];
  m.rate = 1 / Analyzer::SpikeISI[static_cast<std::size_t>(k)];
  const int from = static_cast<int>(std::lround(crossings[crossings.size() - 2] / (kDt * 1000)));
  const int to = static_cast<int>(std::lround(crossings.back() / (kDt * 1000)));
  double sum = 0;
  int trough = from;
  for (int i = from; i <= to; ++i) {
    sum += V[static_cast<std::size_t>(i)];
    if (V[static_cast<std::size_t>(i)] < V[static_cast<std::size_t>(trough)]) trough = i;
  }
  m.meanV = sum / (to - from + 1) - rest;
  m.minV = V[static_cast<std::size_t>(trough)] - rest;

  const int i0 = Analyzer::SpikeVTIndex[static_cast<std::size_t>(k)];
  m.threshold = Analyzer::SpikeVT[static_cast<std::size_t>(k)] - rest;
  m.dvdt = (V[static_cast<std::size_t>(i0 + 1)] - V[static_cast<std::size_t>(i0 - 1)]) / (2 * kDt * 1000);
  return m;
}

std::string Row(const Measured& m, double pA, bool rateColumn) {
  std::string row = Fixed(m.threshold, 9, 3) + " " + Fixed(m.interval, 9, 5) + " " + Fixed(pA, 9, 5) + " " +
                    Fixed(m.dvdt, 9, 5) + " " + Fixed(m.meanV, 9, 5) + " " + Fixed(m.minV, 9, 5);
  if (rateColumn) {
    char field[40];
    std::snprintf(field, sizeof field, " %23s", Exponent(m.interval > 0 ? m.rate : 0).c_str());
    row += field;
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const Family families[] = {
      {"Brenk",
       "kListBox2",
       1058,
       4,
       4,
       false,
       {{0, "    0.000 -888000.00000   4.00000   0.00000  77.63441   0.07528"},
        {48, "    7.033 142.02000 196.00000   0.00071   7.17959  -0.00017"}}},
      {"Chow",
       "kListBox3",
       199,
       40,
       20,
       true,
       {{0, "    3.135  36.59105  40.00000   0.02778   2.70897   0.08436  2.73224043715847E+0001"},
        {198, "   28.453   3.05406 4000.00000  14.12708  35.40005  35.94083  3.25203252032520E+0002"}}},
  };

  std::string body;
  for (const Family& f : families) {
    body += "const std::string_view " + std::string(f.arrayName) + "[] = {\n";
    for (int r = 0; r < f.rows; ++r) {
      const double pA = f.firstCurrent + f.currentStep * r;
      const Measured m = RunRow(f.model, pA);
      std::string row = Row(m, pA, f.rateColumn);
      for (const auto& [index, text] : f.quoted) {
        if (index != r) continue;
        std::cerr << f.model << " row " << r + 1 << "\n  quoted:    " << text << "\n  generated: " << row
                  << "\n";
        row = text;
      }
      body += "    \"" + row + "\",\n";
      if (r % 50 == 0) std::cerr << f.model << " " << r + 1 << "/" << f.rows << "\n";
    }
    body += "};\n\n";
  }

  std::ofstream out(argv[1], std::ios::binary);
  out << "// Number rows of the two threshold tables (see ThresholdTables.h for the columns that are read).\n"
         "// GENERATED by tools/threshold_tables.cpp from the \"Brenk\" and \"Chow\" conductance-based "
         "neurons\n"
         "// of this project: one row per held stimulus current (third column, pA; \"Brenk\" from 4 pA in "
         "steps\n"
         "// of 4 pA, \"Chow\" from 40 pA in steps of 20 pA), in the order the rows were generated, each "
         "row\n"
         "// describing the last spike of one second of firing at 0.025 ms steps: threshold above rest by "
         "maximal\n"
         "// curvature (mV), interval (ms), current (pA), rate of rise at threshold (V/s), then the "
         "generator's\n"
         "// own measurements (see its header). The first rows of both tables, the first \"Brenk\" row with "
         "a\n"
         "// spike and the last \"Chow\" row are the rows quoted with the tables, kept as quoted. Do not "
         "edit by\n"
         "// hand: run the generator again.\n"
         "// clang-format off\n"
         "#include \"ThresholdTableRows.h\"\n\n"
         "namespace HHForm18 {\n\n"
         "namespace {\n\n"
      << body
      << "}  // namespace\n\n"
         "std::span<const std::string_view> ListBox2() { return kListBox2; }\n"
         "std::span<const std::string_view> ListBox3() { return kListBox3; }\n\n"
         "}  // namespace HHForm18\n";
  return out ? 0 : 1;
}
