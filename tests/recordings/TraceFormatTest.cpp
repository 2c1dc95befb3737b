/*
 * Tests for the TraceFormat text layout and files. AppendLine writes a sample as fixed-width
 * columns that ParseLine reads back, ParseLine is held to TextNumbers::ParseDouble token by token,
 * and the file-name helpers are checked on examples. The TraceFormatFile fixture runs ReadTrace
 * and WriteTrace in a scratch directory against seven eight-sample arrays prefilled with a
 * sentinel, so a failed read can be shown to leave them unchanged. Writes are checked for never
 * replacing an existing name, for leaving no temporary file, and for a full disk, with
 * FileSafety::WritePointHook and FullDisk forcing the failures.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FullDisk.h"
#include "platform/text/TextNumbers.h"
#include "recordings/FileReading.h"
#include "recordings/FileSafety.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TextLines.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace TraceFormat;

// One expected AppendLine line. An empty modelV or artifacts leaves that optional column out, so
// the line holds six, seven, eight or nine numbers.
struct GoldenCase {
  const char* what;
  double t, V, Icom, Ireal, U, S;
  std::optional<double> modelV;
  std::optional<std::pair<double, double>> artifacts;
  const char* line;
};

TEST(TraceFormatLines, GoldenLines) {
  // Widths seen in the first line are 10 characters for time, 11 for V, Icom, U and S, and 13 for
  // Ireal. A value wider than its field pushes the later fields right, and a negative value that
  // rounds to zero keeps its minus sign. Each optional column ends with a blank and keeps at least
  // one blank before a value that fills it.
  const GoldenCase cases[] = {
      {"six columns",
       0,
       -65.123,
       100,
       -12.5,
       0,
       0,
       {},
       {},
       "     0.000    -65.123    100.000      -12.500      0.000      0.000\r\n"},
      {"values that fill or widen their fields",
       12345678.25,
       -65.0004,
       -0.0004,
       -1234567.125,
       -12345.678,
       -99999.999,
       {},
       {},
       "12345678.250    -65.000     -0.000 -1234567.125 -12345.678 -99999.999\r\n"},
      {"model column",
       0.03,
       -70.25,
       250,
       3.5,
       10,
       1.5,
       -70.0,
       {},
       "     0.030    -70.250    250.000        3.500     10.000      1.500   -70.000 \r\n"},
      {"model column filling its field",
       0.03,
       -70.25,
       250,
       3.5,
       10,
       1.5,
       -12345.678,
       {},
       "     0.030    -70.250    250.000        3.500     10.000      1.500 -12345.678 \r\n"},
      {"artifact columns",
       1.5,
       -64.5,
       0,
       0,
       0,
       2,
       {},
       std::pair{-64.5, 2.25},
       "     1.500    -64.500      0.000        0.000      0.000      2.000   -64.500      2.250 \r\n"},
      {"artifact column filling its field",
       1.5,
       -64.5,
       0,
       0,
       0,
       2,
       {},
       std::pair{-99999.999, 2.25},
       "     1.500    -64.500      0.000        0.000      0.000      2.000 -99999.999      2.250 \r\n"},
      {"all nine columns", 1.5, -64.5, 0, 0, 0, 2, -70.0, std::pair{-64.5, 2.25},
       "     1.500    -64.500      0.000        0.000      0.000      2.000   -70.000    -64.500      2.250 "
       "\r\n"},
  };
  for (const GoldenCase& c : cases) {
    double t = c.t, V = c.V, Icom = c.Icom, Ireal = c.Ireal;
    double model = c.modelV.value_or(0), vcorr = 0, g1 = 0;
    // U and S are held by value and the rest through pointers to these locals. ModelV and the
    // artifact pointers are set only when the case has those columns.
    TraceSource s{&t, &V, &Icom, &Ireal, c.U, c.S};
    if (c.modelV) s.ModelV = &model;
    if (c.artifacts) {
      vcorr = c.artifacts->first;
      g1 = c.artifacts->second;
      s.ArtifactsVcorr = &vcorr;
      s.ArtifactsG1 = &g1;
    }
    std::string out;
    long long nonFinite = 0;
    AppendLine(out, s, 0, nonFinite);
    EXPECT_EQ(out, c.line) << c.what;
    // Every value in these cases is finite, so nothing may be counted.
    EXPECT_EQ(nonFinite, 0);

    // Every line reads back to the values written, whatever its column count.
    double values[kMaxColumns + 1];
    int bad = 0;
    // The trailing CR LF is cut off first. Only the count is checked: six base columns, plus one
    // for the model and two for the artifact pair.
    const int count = ParseLine(std::string_view(out).substr(0, out.size() - 2), values, bad);
    EXPECT_EQ(count, 6 + (c.modelV ? 1 : 0) + (c.artifacts ? 2 : 0)) << c.what;
  }
}

// NaN in V, +infinity in Icom and -infinity in S each become 0.000 in their columns and each add
// one to nonFinite, three in all. The finite Ireal is written as usual.
TEST(TraceFormatLines, NonFiniteValuesAreWrittenAsZeroAndCounted) {
  double t = 0, V = std::nan(""), Icom = INFINITY, Ireal = 1;
  TraceSource s{&t, &V, &Icom, &Ireal, 0, -INFINITY};
  std::string out;
  long long nonFinite = 0;
  AppendLine(out, s, 0, nonFinite);
  EXPECT_EQ(out, "     0.000      0.000      0.000        1.000      0.000      0.000\r\n");
  EXPECT_EQ(nonFinite, 3);
}

TEST(TraceFormatNames, FileNames) {
  struct Case {
    std::int32_t protocol, ifNaAndK;
    const char* extension;
  };
  // Only protocol 1 is shown to depend on ifNaAndK, giving .NaK when it is set, while protocol 2
  // keeps .pp. Protocols 6 and -1 get an empty extension.
  const Case extensions[] = {{0, 0, ".bg"},  {1, 0, ".cc"}, {1, 1, ".NaK"}, {2, 1, ".pp"}, {3, 0, ".us"},
                             {4, 0, ".smc"}, {5, 0, ".VC"}, {6, 0, ""},     {-1, 0, ""}};
  for (const Case& c : extensions) EXPECT_EQ(ProtocolExtension(c.protocol, c.ifNaAndK), c.extension);

  // The name is built as stamp, _trace, number, _Err, error code, extension. A negative error code
  // keeps its minus sign, and a fourth TimeStamp part is joined with another underscore.
  EXPECT_EQ(TraceFileName(TimeStamp(14, 5, 9), 3, 2, ".cc"), "14_5_9_trace3_Err2.cc");
  EXPECT_EQ(TraceFileName(TimeStamp(0, 0, 0), 12, -3, ".us"), "0_0_0_trace12_Err-3.us");
  EXPECT_EQ(TraceFileName(TimeStamp(14, 5, 9, 2), 1, 0, ".NaK"), "14_5_9_2_trace1_Err0.NaK");
  // A fourth part of zero is left out of the stamp.
  EXPECT_EQ(TimeStamp(23, 59, 59, 0), "23_59_59");
}

TEST(TraceFormatNames, NamesDerivedFromATraceName) {
  struct Case {
    const char* trace;
    const char* par;
    const char* stim;
    std::optional<std::int32_t> number;
  };
  // The par and stim names are the stamp in front of _trace with a new extension, and are empty
  // when no stamp is found. The trace number is accepted only as digits between _trace and _Err
  // that fit a nonnegative int32, so a non-digit, a missing _Err, both negative numbers and
  // 2147483648 all fail.
  const Case cases[] = {
      {"14_5_9_trace3_Err2.cc", "14_5_9.par", "14_5_9.stim", 3},
      {"14_5_9_trace12_Err-3.us", "14_5_9.par", "14_5_9.stim", 12},
      {"14_5_9_2_trace1_Err0.NaK", "14_5_9_2.par", "14_5_9_2.stim", 1},
      {"no_stamp.cc", "", "", std::nullopt},
      {"14_5_9_traceX_Err0.cc", "14_5_9.par", "14_5_9.stim", std::nullopt},
      {"14_5_9_trace7.cc", "14_5_9.par", "14_5_9.stim", std::nullopt},
      {"14_5_9_trace0_Err0.cc", "14_5_9.par", "14_5_9.stim", 0},
      {"14_5_9_trace2147483647_Err0.us", "14_5_9.par", "14_5_9.stim", 2147483647},
      {"14_5_9_trace-2147483648_Err0.us", "14_5_9.par", "14_5_9.stim", std::nullopt},
      {"14_5_9_trace-1_Err0.us", "14_5_9.par", "14_5_9.stim", std::nullopt},
      {"14_5_9_trace2147483648_Err0.us", "14_5_9.par", "14_5_9.stim", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParFileNameOf(c.trace), c.par) << c.trace;
    EXPECT_EQ(StimFileNameOf(c.trace), c.stim) << c.trace;
    // n starts at -1, so a success that left it unset could not match an expected number.
    std::int32_t n = -1;
    EXPECT_EQ(TraceNumberOf(c.trace, n), c.number.has_value()) << c.trace;
    if (c.number) {
      EXPECT_EQ(n, *c.number);
    }
  }
}

TEST(TraceFormatNames, PlainFileNames) {
  // Accepted here are leading dots and inner blanks. Refused are the empty name, . and .., and any
  // name with a slash or a backslash.
  for (const char* ok : {"14_5_9.par", "a b.cc", "..x", ".hidden"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../x.par", "/etc/passwd", "sub/x.cc", "sub\\x.cc"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // The explicit length of 3 keeps the NUL inside the name instead of ending it there.
  EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}

TEST(TraceFormatParsing, Lines) {
  struct Case {
    const char* line;
    int count;
    int badColumn;
  };
  // Blanks and tabs both separate numbers, and a leading plus and an exponent are accepted. A
  // tenth number gives 10 as both count and bad column, and an empty line counts 0 numbers. An
  // unreadable token gives -1 and its 1-based column, as with nan, inf, a lone sign, a double
  // sign, an out-of-range exponent and a decimal comma.
  const Case cases[] = {
      {"     0.000    -65.123    100.000      -12.500      0.000      0.000", 6, 0},
      {"0\t1\t2\t3\t4\t5\t6", 7, 0},
      {"+1.5 2 3 4 5 6 7 8", 8, 0},
      {"1e3 2 3 4 5 6 7 8 9", 9, 0},
      {"1 2 3 4 5 6 7 8 9 10", 10, 10},
      {"1 2 3", 3, 0},
      {"", 0, 0},
      {"1 2 1.2.3 4 5 6", -1, 3},
      {"1 2 3 4 5 abc", -1, 6},
      {"1 2 3 4 5 nan", -1, 6},
      {"1 2 3 4 5 inf", -1, 6},
      {"1 2 3 4 5 -", -1, 6},
      {"1 2 3 4 5 +-6", -1, 6},
      {"1 2 3 4 5 1e999", -1, 6},
      {"1,5 2 3 4 5 6", -1, 1},
  };
  for (const Case& c : cases) {
    double v[kMaxColumns];
    int bad = 0;
    EXPECT_EQ(ParseLine(c.line, v, bad), c.count) << c.line;
    EXPECT_EQ(bad, c.badColumn) << c.line;
  }
}

// Fifty thousand values formatted with one to six decimals are tested, plus hand-picked forms: a
// trailing or leading point, more digits than a double holds, and exponents. For each, ParseLine
// must give the exact double that TextNumbers::ParseDouble gives.
TEST(TraceFormatParsing, NumbersReadAsTheGeneralParserReadsThem) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<std::string> texts = {"-0.000",
                                    "0.0",
                                    "5.",
                                    ".5",
                                    "123456789012345",
                                    "1234567890123456789.5",
                                    "0.1234567890123456789012345",
                                    "-999999.999",
                                    "1e-5",
                                    "2.5E3"};
  for (int i = 0; i < 50000; ++i) texts.push_back(TextNumbers::FormatFixed(d(gen), 0, 1 + i % 6));
  for (const std::string& s : texts) {
    double expected;
    ASSERT_TRUE(TextNumbers::ParseDouble(s, expected)) << s;
    double v[kMaxColumns];
    int bad;
    ASSERT_EQ(ParseLine(s, v, bad), 1) << s;
    ASSERT_EQ(v[0], expected) << s;
    // Equality cannot tell -0.0 from 0.0, so the sign bit is compared on its own, and -0.000 must
    // stay negative.
    ASSERT_EQ(std::signbit(v[0]), std::signbit(expected)) << s;
  }
}

// Lines of random tokens, blanks and tabs against a plain reference: split at blanks, parse each token whole.
TEST(TraceFormatParsing, RandomLinesMatchAPlainTokenizer) {
  std::mt19937_64 gen(99);
  // The odd tokens mix forms ParseDouble may accept or refuse. The reference below decides which,
  // so this list carries no expected results.
  const std::vector<std::string> odd = {"1.2.3",
                                        "--1",
                                        "-",
                                        ".",
                                        "1-",
                                        "12a",
                                        "0x10",
                                        "1e5",
                                        "-.5",
                                        "5.",
                                        "+.25",
                                        "1234567.1234567",
                                        "123456789.5",
                                        "0.00000001",
                                        "\xfa"
                                        "9"};
  // About one separator character in ten is a tab, and about 8 tokens in 100 come from the odd
  // list. Up to 11 tokens lets a line pass the column limit.
  std::uniform_int_distribution<int> pick(0, 99), blanks(0, 9), tokens(0, 11), decimals(0, 9);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    std::vector<std::string> parts;
    const int n = tokens(gen);
    for (int k = 0; k < n; ++k) {
      // Each token after the first gets at least one blank before it, so tokens never run
      // together. The first token may start the line or follow up to nine blanks.
      const int b = blanks(gen) + (k > 0 ? 1 : 0);
      for (int j = 0; j < b; ++j) line += pick(gen) < 10 ? '\t' : ' ';
      std::string token = pick(gen) < 8 ? odd[static_cast<std::size_t>(pick(gen)) % odd.size()]
                                        : TextNumbers::FormatFixed(value(gen) / std::pow(10.0, decimals(gen)),
                                                                   0, decimals(gen));
      line += token;
      parts.push_back(token);
    }
    // Up to nine trailing blanks must not add a column.
    for (int j = blanks(gen); j > 0; --j) line += ' ';

    int expectedCount = 0, expectedBad = 0;
    double expected[kMaxColumns + 1];
    for (const std::string& t : parts) {
      // A tenth token counts as overflow before it is parsed. The reference then reports
      // kMaxColumns + 1 as both count and bad column, even when that token is unreadable.
      if (expectedCount == kMaxColumns) {
        expectedBad = kMaxColumns + 1;
        expectedCount = kMaxColumns + 1;
        break;
      }
      // The first unreadable token ends the line with count -1 and its 1-based column as the bad
      // one.
      if (!TextNumbers::ParseDouble(t, expected[expectedCount])) {
        expectedBad = expectedCount + 1;
        expectedCount = -1;
        break;
      }
      ++expectedCount;
    }
    double v[kMaxColumns];
    int bad = 0;
    ASSERT_EQ(ParseLine(line, v, bad), expectedCount) << '"' << line << '"';
    ASSERT_EQ(bad, expectedBad) << line;
    // Values are compared only for lines read in full. On -1 or on overflow the loop body never
    // runs.
    for (int k = 0; k < expectedCount && expectedCount <= kMaxColumns; ++k)
      ASSERT_EQ(v[k], expected[k]) << line;
  }
}

// File fixture with seven arrays of kCap samples, prefilled with kOld, which ReadTrace fills
// through target.
class TraceFormatFile : public ScratchDirectory {
 protected:
  static constexpr std::size_t kCap = 8;
  // No test file here writes this value, so an element still equal to it was not stored.
  static constexpr double kOld = -777;
  double t[kCap], V[kCap], Icom[kCap], Ireal[kCap], model[kCap], vcorr[kCap], g1[kCap];
  // kCap, the last field, bounds how many samples a read may store.
  TraceTarget target{t, V, Icom, Ireal, model, vcorr, g1, kCap};

  void SetUp() override {
    ScratchDirectory::SetUp();
    FillOld();
  }
  void FillOld() {
    for (double* a : {t, V, Icom, Ireal, model, vcorr, g1}) std::fill(a, a + kCap, kOld);
  }
  // Returns true only when every element of all seven arrays still holds kOld. Failed reads must
  // leave this true.
  bool Untouched() const {
    for (const double* a : {t, V, Icom, Ireal, model, vcorr, g1})
      for (std::size_t i = 0; i < kCap; ++i)
        if (a[i] != kOld) return false;
    return true;
  }
};

// Each line is stored by its own column count. Seven numbers fill model, eight fill the artifact
// pair and nine fill both, while the arrays for absent columns keep the values they had. CR LF, LF
// alone and a missing final line end are all accepted.
TEST_F(TraceFormatFile, EachLineTakesItsOwnColumns) {
  WriteText("mixed.cc",
            "0 -60 1 2 3 4\r\n"           // six
            "1 -61 1 2 3 4 -70\r\n"       // model column
            "2 -62 1 2 3 4 -5 0.5\r\n"    // artifact columns
            "3 -63 1 2 3 4 -71 -6 0.6\n"  // all, LF only
            "4 -64 1 2 3 4");             // no line end at all
  ReadOutcome r = ReadTrace("mixed.cc", target);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_EQ(r.lastIndex, 4);
  EXPECT_EQ(r.columns, 6);
  EXPECT_FALSE(r.cut);
  EXPECT_TRUE(r.message.empty());
  for (int n = 0; n <= 4; ++n) {
    EXPECT_EQ(t[n], n);
    EXPECT_EQ(V[n], -60 - n);
    EXPECT_EQ(Icom[n], 1);
    EXPECT_EQ(Ireal[n], 2);
  }
  EXPECT_EQ(model[0], kOld);
  EXPECT_EQ(model[1], -70);
  EXPECT_EQ(model[2], kOld);
  EXPECT_EQ(model[3], -71);
  EXPECT_EQ(vcorr[2], -5);
  EXPECT_EQ(g1[2], 0.5);
  EXPECT_EQ(vcorr[3], -6);
  EXPECT_EQ(g1[3], 0.6);
  EXPECT_EQ(vcorr[1], kOld);
  // last holds the final line's numbers in file order. Index 0 is its time 4, index 4 its fifth
  // column 3 and index 5 its sixth column 4.
  EXPECT_EQ(r.last[0], 4);
  EXPECT_EQ(r.last[4], 3);
  EXPECT_EQ(r.last[5], 4);
  EXPECT_EQ(t[5], kOld);  // nothing beyond the last line
}

// Lines as the writer lays them out are read at fixed places; every other line the general way. Both must
// give the same numbers: written lines of every column count, with widened, field-filling and negative-zero
// values, and the same lines with tabs, doubled blanks or LF alone.
TEST_F(ScratchDirectory, WrittenAndAlteredLinesReadAsTheGeneralParserReadsThem) {
  std::mt19937_64 gen(2024);
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_real_distribution<double> unit(-1, 1);
  // Most values are random with up to four integer digits. About 3% are negative zero, 7% have up
  // to seven integer digits, and 5% lie on a grid of halves.
  auto value = [&] {
    const int k = pick(gen);
    if (k < 3) return -0.0;
    if (k < 10) return unit(gen) * 1e7;  // fills or widens its field
    if (k < 15) return std::round(unit(gen) * 2e5) / 2;
    return unit(gen) * std::pow(10.0, pick(gen) % 5);
  };
  constexpr int kLines = 4000;
  std::string text;
  for (int n = 0; n < kLines; ++n) {
    double v[kMaxColumns];
    for (double& x : v) x = value();
    TraceSource s{&v[0], &v[1], &v[2], &v[3], v[4], v[5]};
    // The two low bits choose the optional columns: value 1 adds the model column and value 2 the
    // artifact pair, giving six to nine columns.
    const int columns = pick(gen) % 4;
    if (columns & 1) s.ModelV = &v[6];
    if (columns & 2) {
      s.ArtifactsVcorr = &v[7];
      s.ArtifactsG1 = &v[8];
    }
    std::string line;
    long long nonFinite = 0;
    AppendLine(line, s, 0, nonFinite);
    // Three lines in eight leave the written layout. Either a tab replaces the first blank from
    // index 3 on, a blank from index 12 on is doubled, or the CR is dropped.
    switch (pick(gen) % 8) {
      case 0:
        line[line.find(' ', 3)] = '\t';
        break;
      case 1:
        line.replace(line.find(' ', 12), 1, "  ");
        break;
      case 2:
        line.erase(line.size() - 2, 1);  // LF alone
        break;
      default:
        break;
    }
    text += line;
  }
  WriteText("layouts.cc", text);

  // One array per TraceTarget field, sized so all kLines samples fit and the read is not cut.
  std::vector<double> a[7];
  for (auto& x : a) x.assign(kLines, 0.0);
  TraceTarget target{a[0].data(), a[1].data(), a[2].data(), a[3].data(),
                     a[4].data(), a[5].data(), a[6].data(), kLines};
  ReadOutcome r = ReadTrace("layouts.cc", target);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  ASSERT_EQ(r.lastIndex, kLines - 1);

  std::size_t pos = 0;
  std::string_view line;
  // The text is parsed again line by line with ParseLine, the reference that every stored sample
  // must match bit for bit.
  for (int n = 0; TextNumbers::NextLine(text, pos, line); ++n) {
    double v[kMaxColumns];
    int bad = 0;
    const int count = ParseLine(line, v, bad);
    ASSERT_GE(count, kMinColumns) << line;
    auto same = [&](double got, double want) {
      EXPECT_EQ(got, want) << "line " << n << ": " << line;
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << "line " << n << ": " << line;
    };
    // Only the first four columns and the optional ones are compared, since TraceTarget has no
    // arrays for U and S.
    for (int k = 0; k < 4; ++k) same(a[k][static_cast<std::size_t>(n)], v[k]);
    int next = kMinColumns;
    // Seven or nine numbers mean a model column at index 6. Eight or nine mean the artifact pair
    // comes last, after the model column when there is one.
    if (count == 7 || count == 9) same(a[4][static_cast<std::size_t>(n)], v[next++]);
    if (count >= 8) {
      same(a[5][static_cast<std::size_t>(n)], v[next]);
      same(a[6][static_cast<std::size_t>(n)], v[next + 1]);
    }
    if (HasFailure()) break;
  }
}

TEST_F(TraceFormatFile, BadFilesLeaveTheArraysAsTheyWere) {
  struct Case {
    const char* text;
    const char* expected;  // part of the message
  };
  // Messages name the file and a 1-based line, and a bad column is 1-based too. A blank line fails
  // as empty when samples follow it, and a file with no sample lines fails as well.
  const Case cases[] = {
      {"0 1 2 3 4 5\r\n1 2 3 4 5 6\r\n2 3 x 5 6 7\r\n", "bad.cc\", line 3: column 3 is not a number."},
      {"0 1 2 3 4 5\r\n1 2 3 4 5\r\n", "line 2: 5 numbers where 6 to 9 are expected."},
      {"0 1 2 3 4 5 6 7 8 9\r\n", "line 1: more than 9 numbers."},
      {"0 1 2 3 4 5\r\n\r\n1 2 3 4 5 6\r\n", "line 2: empty line inside the trace."},
      {"", "holds no samples"},
      {"\r\n  \r\n", "holds no samples"},
  };
  for (const Case& c : cases) {
    WriteText("bad.cc", c.text);
    ReadOutcome r = ReadTrace("bad.cc", target);
    EXPECT_EQ(r.status, Files::Status::Failed) << c.text;
    EXPECT_NE(r.message.find(c.expected), std::string::npos) << r.message;
    // Even when earlier lines were good, no sample may be stored from a file that fails.
    EXPECT_TRUE(Untouched()) << c.text;
  }
}

// Blank or blank-only lines after the last sample end the trace instead of failing it, unlike a
// blank line inside the trace.
TEST_F(TraceFormatFile, BlankLinesAtTheEndAreNoSamples) {
  WriteText("end.cc", "0 1 2 3 4 5\r\n1 2 3 4 5 6\r\n\r\n   \r\n");
  ReadOutcome r = ReadTrace("end.cc", target);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_EQ(r.lastIndex, 1);
  EXPECT_EQ(t[2], kOld);
}

// Twelve samples meet a kCap of 8. The first eight are stored, cut is set and the message reports
// it. The line past them is never parsed, so its garbage does not fail the read.
TEST_F(TraceFormatFile, ReadingStopsAtTheEndOfTheArrays) {
  std::string text;
  for (int n = 0; n < 12; ++n) text += std::to_string(n) + " 0 0 0 0 0\r\n";
  text += "garbage past the arrays\r\n";
  WriteText("long.cc", text);
  ReadOutcome r = ReadTrace("long.cc", target);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_TRUE(r.cut);
  EXPECT_EQ(r.lastIndex, static_cast<std::int32_t>(kCap) - 1);
  EXPECT_EQ(t[kCap - 1], kCap - 1);
  EXPECT_NE(r.message.find("the first 8 were read"), std::string::npos) << r.message;
}

TEST_F(TraceFormatFile, ANameTakenWhileWritingIsNotReplaced) {
  // Another writer of the directory takes the name between the first look and the rename.
  double tt[1] = {0}, vv[1] = {-65}, ic[1] = {0}, ir[1] = {0};
  // The hook is called at named points of the write, and at synced it creates a.cc as another
  // writer would. The write must then fail with already exists, keep that file's content and leave
  // no other entry in the directory.
  FileSafety::WritePointHook = [](std::string_view point) {
    if (point == "synced") std::ofstream("a.cc", std::ios::binary) << "theirs";
  };
  WriteOutcome w = WriteTrace("a.cc", TraceSource{tt, vv, ic, ir, 0, 0}, 0);
  // The hook is a shared setting, so it is cleared right after the write and later tests run
  // without it.
  FileSafety::WritePointHook = nullptr;
  EXPECT_FALSE(w.IsDone());
  EXPECT_NE(w.message.find("already exists"), std::string::npos) << w.message;
  EXPECT_EQ(ReadText("a.cc"), "theirs");
  for (const auto& e : std::filesystem::directory_iterator(".")) EXPECT_EQ(e.path().filename(), "a.cc");
}

TEST_F(TraceFormatFile, AFullDiskIsNamedAndLeavesNoFile) {
  // The disk fills in the first write, partway through it, and (beyond the 4 MiB the writer gathers before
  // each write) in a later one. The user is told why, and no half trace stays under either name.
  struct Case {
    std::size_t room;
    std::int32_t lines;
  };
  // A six-column line here is 69 bytes. With no room the first line fails, 100 bytes fails partway
  // through 690, and 5 MiB fails within the 8280000 bytes of 120000 lines.
  const Case cases[] = {{0, 1}, {100, 10}, {5u << 20, 120000}};
  std::vector<double> tt(120000), vv(120000, -65.125), ic(120000, 12.5), ir(120000, -3.25);
  for (std::size_t n = 0; n < tt.size(); ++n) tt[n] = 0.05 * static_cast<double>(n);
  for (const Case& c : cases) {
    WriteOutcome w;
    {
      FullDisk disk(c.room);
      // The last argument is the index of the last sample, hence lines - 1.
      w = WriteTrace("full.cc", TraceSource{tt.data(), vv.data(), ic.data(), ir.data(), 0, 0}, c.lines - 1);
    }
    EXPECT_FALSE(w.IsDone()) << c.room;
    EXPECT_EQ(w.message, "Cannot write the trace file \"full.cc\": No space left on device") << c.room;
    // Neither the target name nor any temporary may be left behind.
    EXPECT_TRUE(std::filesystem::is_empty(".")) << c.room;
  }
  // With room again the same name is written.
  EXPECT_TRUE(
      WriteTrace("full.cc", TraceSource{tt.data(), vv.data(), ic.data(), ir.data(), 0, 0}, 9).IsDone());
}

TEST_F(TraceFormatFile, LinesLongerThanTheBoundAreRefusedByNumber) {
  constexpr std::size_t kBound = 64;
  // fits is exactly kBound characters, 11 of numbers and 53 blanks. The bound is measured without
  // the line end, so one more blank is too long.
  const std::string fits = "0 1 2 3 4 5" + std::string(kBound - 11, ' ');
  struct Case {
    std::string text;
    const char* expected;  // empty: read
  };
  // A too-long line fails even with valid lines after it, even as a last line with no line end,
  // and even when it holds only blanks.
  const Case cases[] = {
      {fits + "\r\n" + fits + "\r\n", ""},
      {fits + "\n" + fits, ""},
      {fits + "\r\n" + fits + " \r\n1 2 3 4 5 6\r\n", "long.cc\", line 2: longer than 64 characters."},
      {fits + " \n", "line 1: longer than 64 characters."},
      {fits + "\r\n" + std::string(5000, '7'), "line 2: longer than 64 characters."},
      {"\r\n" + std::string(200, ' '), "line 2: longer than 64 characters."},
  };
  for (const Case& c : cases) {
    // Refilled on each pass because the successful cases overwrite the arrays.
    FillOld();
    WriteText("long.cc", c.text);
    ReadOutcome r = ReadTrace("long.cc", target, kBound);
    if (*c.expected == '\0') {
      EXPECT_EQ(r.status, Files::Status::Done) << r.message;
      continue;
    }
    EXPECT_EQ(r.status, Files::Status::Failed) << c.expected;
    EXPECT_NE(r.message.find(c.expected), std::string::npos) << r.message;
    EXPECT_TRUE(Untouched()) << c.expected;
  }
}

TEST_F(TraceFormatFile, AGigabyteWithoutALineEndIsRefusedAtOnce) {
  // A sparse file: one sample, then 1 GiB of zero bytes and no line end. The reader gives up once the line
  // passes the bound instead of reading on.
  WriteText("huge.cc", "0 1 2 3 4 5\r\n");
  // resize_file pads with zero bytes, and these count as line characters against the default bound
  // of 1048576.
  std::filesystem::resize_file("huge.cc", std::uintmax_t{1} << 30);
  ReadOutcome r = ReadTrace("huge.cc", target);
  EXPECT_EQ(r.status, Files::Status::Failed);
  EXPECT_NE(r.message.find("huge.cc\", line 2: longer than 1048576 characters."), std::string::npos)
      << r.message;
  EXPECT_TRUE(Untouched());
}

TEST_F(TraceFormatFile, AFileThatGrowsAfterItWasOpenedGrowsItsBufferUpToTheBound) {
  // The buffer is sized by the file as it was opened; a line written after that, longer than the first
  // buffer, must still be read whole.
  WriteText("grow.cc", "0 1 2 3 4 5\r\n");
  FileReading::Opened f = FileReading::Open("grow.cc");
  ASSERT_TRUE(f.IsDone()) << f.message;
  const std::string wide = "1 2 3 4 5 6" + std::string(100000, ' ');
  std::ofstream("grow.cc", std::ios::binary | std::ios::app) << wide << "\r\n";
  // The line buffer reads through the handle opened before the append, with kMaxLineLength as its
  // bound.
  TextLines::LineBuffer lines(f.file, kMaxLineLength);
  std::vector<std::size_t> lengths;
  while (lines.More()) {
    // LineEnd points at the LF, so each length includes the CR. The cursor is moved past the LF
    // and Sync is called before More is asked again.
    const char* end = lines.LineEnd();
    lengths.push_back(static_cast<std::size_t>(end - lines.Cursor()));
    lines.Cursor() = end + 1;
    lines.Sync();
  }
  EXPECT_FALSE(lines.ReadError());
  EXPECT_EQ(lines.TooLongLine(), 0);
  // 12 is the eleven characters of the first line plus its CR. A TooLongLine of 0 means no line
  // passed the bound.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{12, wide.size() + 1}));  // each with its CR
}

// A missing file reports Missing, not Failed, and stores nothing.
TEST_F(TraceFormatFile, MissingFile) {
  EXPECT_EQ(ReadTrace("absent.cc", target).status, Files::Status::Missing);
  EXPECT_TRUE(Untouched());
}

TEST_F(TraceFormatFile, WriteNeverReplacesAFileAndLeavesNoTemporary) {
  double tt[3] = {0, 0.5, 1}, vv[3] = {-65, -64, -63}, ic[3] = {0, 10, 0}, ir[3] = {1, 2, 3};
  TraceSource s{tt, vv, ic, ir, 0, 0};
  WriteOutcome w = WriteTrace("a.cc", s, 2);
  ASSERT_TRUE(w.IsDone()) << w.message;
  // bytes must equal the size of the file read back.
  EXPECT_EQ(w.bytes, ReadText("a.cc").size());
  // No name containing .tmp may remain after a successful write.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  const std::string before = ReadText("a.cc");
  // A second write to the same name fails with already exists and leaves the first file unchanged
  // byte for byte.
  WriteOutcome again = WriteTrace("a.cc", s, 0);
  EXPECT_FALSE(again.IsDone());
  EXPECT_NE(again.message.find("already exists"), std::string::npos);
  EXPECT_EQ(ReadText("a.cc"), before);

  ReadOutcome r = ReadTrace("a.cc", target);
  ASSERT_EQ(r.status, Files::Status::Done);
  EXPECT_EQ(r.lastIndex, 2);
  EXPECT_EQ(V[2], -63);
  EXPECT_EQ(Icom[1], 10);

  // A path into an absent directory fails with a Cannot create message.
  WriteOutcome noDir = WriteTrace("no_such_dir/b.cc", s, 0);
  EXPECT_FALSE(noDir.IsDone());
  EXPECT_NE(noDir.message.find("Cannot create"), std::string::npos);
}

}  // namespace
