#pragma once
// The one line reader of the large text tables: the trace files and the other laboratory's voltage and
// current tables. A file is read in large pieces that end at a line end; the numbers of a line are parsed in
// place. No iostreams and no locale: numbers go through TextNumbers::ParseToken, so every reader agrees.
#include <cstddef>
#include <cstdio>
#include <memory>

namespace TextLines {

// Zero bytes after the last line of a piece: fixed-place parsers may look this far past a line start.
inline constexpr std::size_t kPadding = 128;

// Holds a large piece of a file that ends at a line end; every line in it ends with LF (one is added after an
// unterminated last line), and kPadding zero bytes follow. A line longer than `longestLine` (its line end
// not counted) stops the reading: More() returns false and LineTooLong() says so, so that no file can make
// the buffer grow without bound.
class LineBuffer {
 public:
  LineBuffer(std::FILE* f, std::size_t longestLine);

  // The next unread line starts at Cursor(); false when the file is exhausted, unreadable (ReadError) or
  // holds a line that is too long (LineTooLong).
  bool More();
  const char*& Cursor() { return cursor_; }
  // The LF that ends the line at Cursor().
  const char* LineEnd() const;
  // Takes Cursor() as the start of the next unread line.
  void Sync() { pos_ = static_cast<std::size_t>(cursor_ - buffer_.get()); }
  bool ReadError() const { return readError_; }
  bool LineTooLong() const { return tooLong_; }

 private:
  void Refill();

  std::FILE* f_;
  std::size_t longest_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::size_t complete_ = 0;
  const char* cursor_ = nullptr;
  bool eof_ = false;
  bool readError_ = false;
  bool tooLong_ = false;
};

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The blank-separated numbers of the line [p, end) (without its line end; a CR before `end` is the CR of a
// CR LF). The first `limit` numbers go to `values`; every further token is still checked. Returns the number
// of tokens, or -1 when a token is not a finite number, `badColumn` then being its 1-based column.
int ParseNumbers(const char* p, const char* end, double* values, int limit, int& badColumn);

}  // namespace TextLines
