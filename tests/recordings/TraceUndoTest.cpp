// A trace read saves for its undo only the entries it changes (TraceFormat::UndoOnlyChanges) only because
// that changes no result: over recordings of two 65536-entry blocks, read over arrays holding the same
// recording, another one, zeros, or bits a file cannot hold (-0 where the file has 0, NaN), whole or partly
// preserved, good, cut or bad halfway, the arrays and the outcome are bit for bit those of a read that saves
// every entry of the previous recording it overwrites; and a bad file leaves the preserved entries as they
// were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "recordings/TraceFormat.h"

namespace {

using TraceFormat::ReadOutcome;

constexpr std::size_t kLines = 65536 + 4000;

struct Arrays {
  std::vector<double> a[7];
  explicit Arrays(std::size_t n = kLines + 10) {
    for (auto& v : a) v.assign(n, 0.0);
  }
  TraceFormat::TraceTarget Target(std::size_t capacity, std::size_t preserve) {
    TraceFormat::TraceTarget t{a[0].data(), a[1].data(), a[2].data(), a[3].data(),
                               a[4].data(), a[5].data(), a[6].data(), capacity};
    t.preserve = preserve;
    return t;
  }
  bool SameBits(const Arrays& o, std::size_t upTo) const {
    for (int k = 0; k < 7; ++k)
      if (std::memcmp(a[k].data(), o.a[k].data(), upTo * sizeof(double)) != 0) return false;
    return true;
  }
};

// Row j of a recording; `change` may alter its numbers. Icom is 0 before row 1000.
using RowChange = std::function<void(std::size_t j, double* row)>;

void WriteRecording(const std::string& name, int columns, const RowChange& change = {},
                    std::size_t badLine = 0) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (std::size_t j = 0; j < kLines; ++j) {
    double row[9] = {
        j * 0.05, -65 + 10 * std::sin(j * 0.001), j < 1000 ? 0.0 : 20.0, 18 + (j % 7) * 0.125, 0, 0, -70, 0.5,
        1.5};
    if (change) change(j, row);
    if (j + 1 == badLine) {
      std::fputs("1 2 x 4 5 6\r\n", f);
      continue;
    }
    for (int c = 0; c < columns; ++c) std::fprintf(f, c ? " %g" : "%g", row[c]);
    std::fputs("\r\n", f);
  }
  std::fclose(f);
}

void ExpectSameOutcome(const ReadOutcome& a, const ReadOutcome& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.message, b.message);
  EXPECT_EQ(a.lastIndex, b.lastIndex);
  EXPECT_EQ(a.cut, b.cut);
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(std::memcmp(a.last, b.last, sizeof a.last), 0);
}

class TraceUndo : public ScratchDirectory {
 protected:
  void TearDown() override {
    TraceFormat::UndoOnlyChanges = true;
    ScratchDirectory::TearDown();
  }
  static ReadOutcome Read(bool onlyChanges, const Arrays& prior, const std::string& file,
                          std::size_t capacity, std::size_t preserve, Arrays& out) {
    TraceFormat::UndoOnlyChanges = onlyChanges;
    out = prior;
    ReadOutcome r = TraceFormat::ReadTrace(file, out.Target(capacity, preserve));
    TraceFormat::UndoOnlyChanges = true;
    return r;
  }
};

TEST_F(TraceUndo, SavingOnlyTheChangesGivesTheSameArraysAsSavingAll) {
  WriteRecording("a.cc", 6);
  // B differs from A in V in both blocks and in Ireal near the end; t and Icom are A's.
  const RowChange b = [](std::size_t j, double* row) {
    if (j == 10 || (j >= 66000 && j < 66010)) row[1] += 1;
    if (j == 69000) row[3] = -1;
  };
  WriteRecording("b.cc", 6, b);
  WriteRecording("a_bad.cc", 6, {}, 67000);  // A up to a bad line 67000
  WriteRecording("b_bad.cc", 6, b, 67000);
  WriteRecording("b9.cc", 9, b);
  WriteRecording("b7_bad.cc", 7, b, 69000);

  const Arrays zeros;
  Arrays a;
  ASSERT_EQ(TraceFormat::ReadTrace("a.cc", a.Target(kLines + 10, 0)).status, Files::Status::Done);
  Arrays odd = a;  // bits no file gives: -0 where A has 0, NaN, and entries past A's end
  odd.a[2][5] = -0.0;
  odd.a[1][7] = std::numeric_limits<double>::quiet_NaN();
  odd.a[3][kLines + 3] = 42;

  const std::size_t all = kLines + 10;
  struct Case {
    const char* prior;
    const Arrays* arrays;
    const char* file;
    std::size_t badLine;  // of the file; 0: none
    std::size_t preserve;
    std::size_t capacity;  // below kLines cuts the file
  };
  const Case cases[] = {
      {"zeros", &zeros, "a.cc", 0, all, all},
      {"zeros", &zeros, "b_bad.cc", 67000, all, all},
      {"A", &a, "a.cc", 0, all, all},
      {"A", &a, "b.cc", 0, all, all},
      {"A", &a, "b9.cc", 0, all, all},
      {"A", &a, "a_bad.cc", 67000, all, all},
      {"A", &a, "b_bad.cc", 67000, all, all},
      {"A", &a, "b_bad.cc", 67000, 0, all},
      {"A", &a, "b7_bad.cc", 69000, all, 67500},
      {"A with odd bits", &odd, "a.cc", 0, all, all},
      {"A with odd bits", &odd, "a_bad.cc", 67000, all, all},
      {"A with odd bits", &odd, "b_bad.cc", 67000, 50000, all},
      {"A with odd bits", &odd, "b7_bad.cc", 69000, all, all},
  };
  Arrays saveAll, saveChanges;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prior) + " then " + c.file + ", preserve " + std::to_string(c.preserve) +
                 ", capacity " + std::to_string(c.capacity));
    const ReadOutcome r0 = Read(false, *c.arrays, c.file, c.capacity, c.preserve, saveAll);
    const ReadOutcome r1 = Read(true, *c.arrays, c.file, c.capacity, c.preserve, saveChanges);
    ExpectSameOutcome(r0, r1);
    EXPECT_TRUE(saveAll.SameBits(saveChanges, all));
    // A bad line the arrays reach fails the read, and the preserved entries are as they were.
    const bool bad = c.badLine != 0 && c.capacity >= c.badLine;
    EXPECT_EQ(r1.status, bad ? Files::Status::Failed : Files::Status::Done) << r1.message;
    if (bad) {
      EXPECT_TRUE(saveChanges.SameBits(*c.arrays, c.preserve));
    }
  }
}

}  // namespace
