#include "ThresholdTables.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <vector>

#include "ChannelO.h"
#include "ThresholdTableRows.h"

namespace ThresholdTables {

namespace {

// One blank-separated decimal number; false at the end of the row or on a token that is not a finite number.
enum class Token { Number, End, Bad };
Token NextNumber(std::string_view& rest, double& value) {
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r' || rest[i] == '\n')) ++i;
  rest.remove_prefix(i);
  if (rest.empty()) return Token::End;
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\r' && rest[end] != '\n')
    ++end;
  std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end);
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || ptr != token.data() + token.size() || !std::isfinite(value)) return Token::Bad;
  return Token::Number;
}

struct KeptRow {
  double key;        // X: rate of rise, V/s
  double threshold;  // Y: mV above rest
};

struct Slot {
  TThresholdTable table;
  std::string error;
  std::once_flag once;
};

std::array<Slot, 2>& Slots() {
  static std::array<Slot, 2> slots;
  return slots;
}

std::span<const std::string_view> SourceRows(int t) {
  return t == 1 ? HHForm18::ListBox2() : HHForm18::ListBox3();
}

}  // namespace

std::string BuildFromRows(std::span<const std::string_view> rows, TThresholdTable& table) {
  std::vector<KeptRow> kept;
  kept.reserve(rows.size());
  double tMin = 1e6;
  std::size_t last = 0;  // index in `kept` of the largest key, the later one on ties
  const std::size_t count = rows.size() < std::size_t(kMaxRows) ? rows.size() : std::size_t(kMaxRows);
  for (std::size_t r = 0; r < count; ++r) {
    std::string_view rest = rows[r];
    double numbers[6];
    int found = 0;
    double extra = 0;
    Token token = Token::Number;
    while (found < 6 && (token = NextNumber(rest, numbers[found])) == Token::Number) ++found;
    while (token == Token::Number && (token = NextNumber(rest, extra)) == Token::Number) {
    }
    const std::string where =
        "Threshold table row " + std::to_string(r + 1) + " \"" + std::string(rows[r]) + "\"";
    if (token == Token::Bad) return where + " holds a token that is not a number.";
    if (found < 6) return where + " has " + std::to_string(found) + " numbers; it needs six.";
    if (numbers[1] > 0) {
      kept.push_back({numbers[3], numbers[0]});
      tMin = MinD(numbers[1], tMin);
      if (kept.size() == 1 || numbers[3] >= kept[last].key) last = kept.size() - 1;
    }
  }
  if (kept.size() < 2)
    return "The threshold table has " + std::to_string(kept.size()) +
           " rows with a positive interval; it needs at least two.";
  if (!(kept[last].key > 0)) return "The largest rate of rise of the threshold table is not above 0.";

  TThresholdTable built;
  built.TMin = tMin / 1000;
  built.Scale = kept[last].key / (double(GridSize) * GridSize);
  // The keys are not sorted: each grid point takes the first crossing in row order. With the rows numbered
  // from 1, b runs from 2 and stops at the row of the largest key.
  const auto X = [&](std::size_t k) { return kept[k - 1].key; };
  const auto Y = [&](std::size_t k) { return kept[k - 1].threshold; };
  const std::size_t lastRow = last + 1;
  for (int j = 0; j <= GridSize; ++j) {
    const double x = double(j) * j * built.Scale;
    std::size_t b = 2;
    while (b < lastRow && !(X(b) > x)) ++b;
    double w = 0;
    if (X(b) - X(b - 1) > 1e-8 && Y(b - 1) != 0 && b < lastRow && X(b - 1) < x)
      w = (x - X(b - 1)) / (X(b) - X(b - 1));
    built.Table[j] = (1 - w) * Y(b - 1) + w * Y(b);
  }
  built.Built = 1;
  table = built;
  return {};
}

const TThresholdTable& Table(int t) {
  static const TThresholdTable unbuilt;
  if (t != 1 && t != 2) return unbuilt;
  Slot& slot = Slots()[t - 1];
  std::call_once(slot.once, [&] { slot.error = BuildFromRows(SourceRows(t), slot.table); });
  return slot.table;
}

std::string BuildError(int t) {
  if (t != 1 && t != 2) return "There is no threshold table " + std::to_string(t) + ".";
  return Slots()[t - 1].error;
}

}  // namespace ThresholdTables

bool BuildThresholdTable(int t) {
  return ThresholdTables::Table(t).Built == 1;
}

double ModelThreshold(std::string_view Name, double x, double TSince) {
  using namespace ThresholdTables;
  int t = 0;
  if (Name == "Brenk") t = 1;
  if (Name == "Chow") t = 2;
  if (t == 0) return 0.01;
  const TThresholdTable& table = Table(t);
  // Built-in rows that could not be read leave no threshold within reach.
  if (table.Built != 1) return 0.1;

  const double S = table.Scale;
  double r = std::sqrt(MaxD(x, 0) / S);
  if (!(AbsD(r) <= 64000)) r = GridSize;
  const int k = int(r);
  double T;
  if (k <= 0) {
    T = table.Table[0];
  } else if (k >= GridSize) {
    T = table.Table[GridSize];
  } else {
    const double w = (x - double(k) * k * S) / ((double(k + 1) * (k + 1) - double(k) * k) * S);
    T = (1 - w) * table.Table[k] + w * table.Table[k + 1];
  }
  if (TSince < table.TMin) T = 50;
  return T / 1000;
}

double SpikeThresholdCore(const NeuronProperties& Props, double x, double TSince) {
  double threshold;
  if (Props.ThetaHypBase > 0) {
    threshold = TSince > 0 ? Props.ThetaHypScale / TSince + Props.ThetaHypBase + Props.ThetaOffset : 0.1;
  } else {
    threshold = ModelThreshold(Props.ModelName, MaxD(x, 1e-5), TSince) + Props.ThetaOffset;
  }
  // A spike an instant ago makes the hyperbolic law overflow: out of reach, as right after any spike.
  return std::isfinite(threshold) ? threshold : 0.1;
}

double SpikeThreshold(const NeuronProperties& Props, double x, double TSince) {
  if (!(x >= 1e-8)) return 0.1;
  return SpikeThresholdCore(Props, x, TSince);
}

double StateThreshold(const NeuronProperties&, const NeuronState& State) {
  return State.Theta;
}
