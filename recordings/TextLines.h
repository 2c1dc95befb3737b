#pragma once
// The one line reader of the large text tables: the trace files and the other laboratory's voltage and
// current tables. A file is read in large pieces that end at a line end; the numbers of a line are parsed in
// place. No iostreams and no locale: numbers go through TextNumbers::ParseToken, so every reader agrees.
#include <string.h>    // memrchr
#include <sys/mman.h>  // mmap

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "FileReading.h"

namespace TextLines {

// Zero bytes after the last line of a piece: fixed-place parsers may look this far past a line start.
inline constexpr std::size_t kPadding = 128;

// A piece of a megabyte or more is mapped from the system and unmapped when the reader ends: from the heap, a
// block of a few megabytes may stay resident after the read (below the allocator's trim threshold).
inline constexpr std::size_t kMappedPiece = std::size_t{1} << 20;

struct PieceDeleter {
  std::size_t bytes = 0;
  void operator()(char* p) const noexcept {
    if (bytes >= kMappedPiece)
      ::munmap(p, bytes);
    else
      delete[] p;
  }
};
using Piece = std::unique_ptr<char[], PieceDeleter>;

inline Piece AllocatePiece(std::size_t bytes) {
  if (bytes < kMappedPiece) return Piece(new char[bytes], PieceDeleter{bytes});
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return Piece(static_cast<char*>(p), PieceDeleter{bytes});
}

// Holds a large piece of a file that ends at a line end; every line in it ends with LF (one is added after an
// unterminated last line), and zero padding follows, as ParseLineAt needs. A line longer than `maxLine`
// (without its line end) stops the reading: the buffer never grows with what a file holds.
class LineBuffer {
 public:
  LineBuffer(FileReading::InputFile& f, std::size_t maxLine)
      : f_(f),
        maxLine_(maxLine),
        maxCapacity_(std::max(kChunk, maxLine + 2)),
        capacity_(std::min(maxCapacity_, std::max(kSmallest, f.Size() + 2))),
        buffer_(AllocatePiece(capacity_ + kPadding + 1)) {}

  // The next unread line starts at Cursor(); false when the file is exhausted, unreadable (ReadError) or
  // holds a line longer than the bound (TooLongLine). After a read error no line is given out: the line the
  // failed read cut short would pass for a whole one.
  bool More() {
    while (pos_ >= complete_ && !tooLongLine_ && !readError_) {
      if (eof_) return false;
      Refill();
    }
    return !tooLongLine_ && !readError_;
  }
  const char*& Cursor() { return cursor_; }
  // Called once the line at the cursor has been read, with the cursor past its line end.
  void Sync() {
    const std::size_t next = static_cast<std::size_t>(cursor_ - buffer_.get());
    std::size_t length = next - pos_;
    if (length && buffer_[next - 1] == '\n') --length;
    if (length && buffer_[next - 2] == '\r') --length;
    ++linesRead_;
    if (length > maxLine_) tooLongLine_ = linesRead_;
    pos_ = next;
  }
  // Whether the line at the cursor, not read yet, is longer than the bound: a line that could not be read is
  // reported by its length first.
  bool CursorLineTooLong() const {
    const char* end = buffer_.get() + complete_;
    const char* lf =
        static_cast<const char*>(std::memchr(cursor_, '\n', static_cast<std::size_t>(end - cursor_)));
    std::size_t length = lf ? static_cast<std::size_t>(lf - cursor_) : 0;
    if (length && lf[-1] == '\r') --length;
    return length > maxLine_;
  }
  // The LF that ends the line at the cursor.
  const char* LineEnd() const {
    const char* end = buffer_.get() + complete_;
    return static_cast<const char*>(std::memchr(cursor_, '\n', static_cast<std::size_t>(end - cursor_)));
  }
  bool ReadError() const { return readError_; }
  const std::string& ReadErrorReason() const { return f_.Reason(); }
  // The 1-based number of the first line found longer than the bound; 0 while there is none.
  long long TooLongLine() const { return tooLongLine_; }

 private:
  static constexpr std::size_t kChunk = 8u << 20;
  static constexpr std::size_t kSmallest = 4096;

  void Refill() {
    const std::size_t rest = size_ - pos_;
    // The unfinished line already exceeds the bound (its last byte may be the CR of its line end).
    if (rest > maxLine_ + 1) {
      tooLongLine_ = linesRead_ + 1;
      return;
    }
    if (rest == capacity_) {
      // Only a buffer made smaller than the bound can be filled by one line; it grows up to the bound.
      const std::size_t bigger = std::min(maxCapacity_, 2 * capacity_);
      Piece grown = AllocatePiece(bigger + kPadding + 1);
      std::memcpy(grown.get(), buffer_.get() + pos_, rest);
      buffer_ = std::move(grown);
      capacity_ = bigger;
    } else if (rest) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
    }
    pos_ = 0;
    size_ = rest;
    const std::size_t want = capacity_ - size_;
    const std::size_t got = f_.Read(buffer_.get() + size_, want);
    size_ += got;
    if (got < want) {
      eof_ = true;
      if (f_.Failed()) readError_ = true;
      if (size_ > 0 && buffer_[size_ - 1] != '\n') buffer_[size_++] = '\n';
    }
    std::memset(buffer_.get() + size_, 0, kPadding);
    const void* last = size_ ? memrchr(buffer_.get(), '\n', size_) : nullptr;
    complete_ = last ? static_cast<std::size_t>(static_cast<const char*>(last) - buffer_.get()) + 1 : 0;
    cursor_ = buffer_.get();
  }

  FileReading::InputFile& f_;
  std::size_t maxLine_;
  std::size_t maxCapacity_;
  std::size_t capacity_;
  Piece buffer_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::size_t complete_ = 0;
  const char* cursor_ = nullptr;
  long long linesRead_ = 0;
  long long tooLongLine_ = 0;
  bool eof_ = false;
  bool readError_ = false;
};

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Parses the blank-separated numbers of the line at `cursor`, which must end with LF within the buffer, and
// moves `cursor` past the line end. The first `limit` numbers go to `values`. A further token makes it
// return limit + 1 at once (cursor left at the line start) or, with `countBeyond`, is checked and counted.
// Returns the count, or -1 for a token that is not a finite number (`badColumn` its 1-based column; the
// cursor stays).
int ParseLineAt(const char*& cursor, double* values, int limit, bool countBeyond, int& badColumn);

}  // namespace TextLines
