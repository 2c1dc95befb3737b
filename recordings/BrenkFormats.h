#pragma once
// The other laboratory's recordings ("Old Brenk's format", "New Brenk's format"): a voltage and a current
// table with one column per sweep, a header with the stimulus timing, the sampling rate and the nominal
// steps, and in the new format a conductance sequence. These are procedures of the viewer's unit `main`,
// kept free of widgets: what the window shows goes through BrenkSink.
//
// Every read is all or nothing: a refused file leaves the store, the header values, the names and
// GESequence as they were, and the message names the file and line. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileReading.h"
#include "FileResult.h"

namespace BrenkFormats {

// What the viewer window shows of a read. Every member may be left empty.
struct BrenkSink {
  std::function<void()> HideFileList{};                    // TForm4 hidden
  std::function<void(double)> ShowGClamped{};              // "g_Clamped"
  std::function<void(double)> ShowBridge{};                // "Bridge"
  std::function<void(const std::string&)> ShowFileName{};  // TForm1.Label7
  // Asks for the data files of the chosen format (ChooseDataFiles); true when the user chose something.
  std::function<bool()> ChooseDataFiles{};
};
void SetSink(BrenkSink sink);

// Every reader here answers Done, with what was limited on the way as its message (empty when nothing), or
// Failed with the refusal.

inline constexpr int kMaxColumns = 50;
inline constexpr std::size_t kLongestLine = 64 * 1024;
// Lines 0..900001 of a table are examined, at most 900001 samples kept.
inline constexpr long long kMaxTableLines = 900002;
inline constexpr std::int32_t kMaxSkip = 900001;

// ---- Names
// --------------------------------------------------------------------------------------------------

struct FileSet {
  std::string voltage, current, header, geSequence;
};

// The old format's set from its voltage table: "...voltage.txt" gives "...current.txt" and "...header.txt".
// Failed for a name that does not end in "voltage.txt".
Files::Result OldFormatFiles(const std::string& voltageFile, FileSet& files);
// Recording D of an old-format data directory: D_gst/D_gst_voltage.txt and its two companions.
FileSet OldFormatFilesOf(const std::string& dataDir, const std::string& recording);
// The four files of a new-format recording directory.
FileSet NewFormatFiles(const std::string& directory);
// "gs1", "gst" or "ivb", the first of them the path contains in that order; empty for none.
std::string SubFormatOf(const std::string& headerPath);

// ---- Choosing the files: the viewer's dialogs hand in what the user chose
// ------------------------------------

struct Choice {
  bool ok = false;
  std::string message;  // why nothing was chosen, when the user should know
  int comboIndex = -1;  // the data directory to select in the viewer's box; -1: leave the selection
};
// After the old format's file dialog: `chosen` is the file (empty when cancelled), `comboItems` the texts of
// the data-directory box. On success the three names are the chosen file's, and its directory becomes DataDir
// and the current directory; nothing changes on a cancel, on a name not ending in "voltage.txt", or while
// `traceRunning`. The box then selects the first of its first 20 items that occurs in the file's name, else
// item 20 when there is one.
Choice ChooseOldFormatFiles(const std::string& chosen, const std::vector<std::string>& comboItems,
                            bool traceRunning);
// After the new format's directory dialog: the four names inside `chosen` and DataDir; a cancel (empty)
// changes nothing.
Choice ChooseNewFormatDirectory(const std::string& chosen);

// ---- Headers
// ------------------------------------------------------------------------------------------------

// The old header into the store, after asking for the files when none are chosen. Header values 14-18 and
// the GE sequence are zeroed (this format has none); NumberOfSweeps becomes 25 until a table says more.
Files::Result ReadHeaderOldFormat();
// The new header, and for sub-format "gs1" the GE sequence, into the store.
Files::Result ReadHeaderNewFormat();

// ---- Tables
// ------------------------------------------------------------------------------------------------

// Column n of table p (1 potential, 2 current) into plane p of sweep n, every Skip-th line from line 0.
// `skip` is the value of "Skip"; it is truncated and limited to 1..900001.
Files::Result ReadSweepColumn(int p, int n, double skip);
// Both tables of sweep n: potential and current together, or neither. The two tables must agree in lines
// and columns.
Files::Result ReadSweepColumns(int n, double skip);

// Nominal conductance and current of sweep n. A value that comes out non-finite is 0, with a message.
Files::Result BrenkSweepInput(int n, double& G, double& I);

// ---- Parsers on open files (the readers above use them; the fuzz targets feed them memory files)
// --------------

struct OldHeader {
  double G0 = 0, GStep = 0, WindowStart = 0, StimDuration = 0, SampleRate = 0, I0 = 0, IStep = 0, T2 = 0,
         Bridge = 0;
};
Files::Result ParseOldHeader(FileReading::InputFile& f, const std::string& name, OldHeader& h);

struct NewHeader {
  long long SweepCount = 0;
  double reals[22] = {};  // reals[1..21] in the file's order
};
Files::Result ParseNewHeader(FileReading::InputFile& f, const std::string& name, NewHeader& h);

// GE of sweeps 1..count into ge[1..count] (ge[0] unused); a missing line or GE leaves 0, counted in
// `fallbacks` and told in the message when Done.
Files::Result ParseGESequence(FileReading::InputFile& f, const std::string& name, int count, double* ge,
                              int& fallbacks);

// Memory for the rows of a large table, asked of the system in huge pages where it gives them: a first read
// of a large table otherwise spends as long in page faults as in parsing.
template <class T>
struct LargeRowsAllocator {
  using value_type = T;
  LargeRowsAllocator() = default;
  template <class U>
  LargeRowsAllocator(const LargeRowsAllocator<U>&) noexcept {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t) noexcept;
  template <class U>
  bool operator==(const LargeRowsAllocator<U>&) const noexcept {
    return true;
  }
};

// The kept rows of one table.
struct Table {
  std::int32_t rows = 0;  // samples kept
  int columns = 0;        // numbers on every line of the file
  int held = 0;           // columns held per row in `values` (1 when only `heldColumn` is held)
  int heldColumn = 0;     // 0: columns 1..held are held; else only this column
  long long lines = 0;    // lines examined
  bool cut = false;       // more lines followed line 900001
  std::vector<double, LargeRowsAllocator<double>> values;  // row-major, rows x held
  // Sample `row` of column n (1-based); n must be held.
  double At(std::int32_t row, int n) const {
    return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(held) +
                  static_cast<std::size_t>(heldColumn ? 0 : n - 1)];
  }
};
// Parses a whole table, keeping every `skip`-th line from line 0. All columns (at most 50) are held while
// they fit in `budget` bytes; beyond, only `column` is held. `table` may hold an earlier parse, whose memory
// is reused; a refused table leaves it empty.
Files::Result ParseTable(FileReading::InputFile& f, const std::string& name, std::int32_t skip, int column,
                         std::size_t budget, Table& table);

// The bytes a parsed table may hold in memory for the later sweeps (per table; default 256 MiB), and the
// count of table parses so far - both for tests and benchmarks.
void SetTableBudget(std::size_t bytes);
long long TableParses();
// Forgets the parsed tables.
void ForgetTables();

// The tenth real of the last new header read ("ivb" window duration), 0 before any.
extern double IvbDuration;

}  // namespace BrenkFormats
