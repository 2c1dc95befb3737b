#include "TextLines.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <cstring>

#include "platform/text/TextNumbers.h"

namespace TextLines {

namespace {
constexpr std::size_t kChunk = 8u << 20;
}

LineBuffer::LineBuffer(std::FILE* f, std::size_t longestLine)
    : f_(f),
      longest_(longestLine),
      // Room for the longest line with its CR LF, so that such a line always fits whole.
      capacity_(std::max(kChunk, longestLine + 2)),
      buffer_(new char[capacity_ + kPadding + 1]) {}

bool LineBuffer::More() {
  while (pos_ >= complete_) {
    if (eof_ || tooLong_) return false;
    Refill();
  }
  return true;
}

const char* LineBuffer::LineEnd() const {
  const char* end = buffer_.get() + complete_;
  return static_cast<const char*>(std::memchr(cursor_, '\n', static_cast<std::size_t>(end - cursor_)));
}

void LineBuffer::Refill() {
  const std::size_t rest = size_ - pos_;
  if (rest == capacity_) {
    // A whole buffer without a line end: the line is longer than any line allowed.
    tooLong_ = true;
    return;
  }
  if (rest) std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
  pos_ = 0;
  size_ = rest;
  const std::size_t want = capacity_ - size_;
  const std::size_t got = std::fread(buffer_.get() + size_, 1, want, f_);
  size_ += got;
  if (got < want) {
    eof_ = true;
    if (std::ferror(f_)) readError_ = true;
    if (size_ > 0 && buffer_[size_ - 1] != '\n') buffer_[size_++] = '\n';
  }
  std::memset(buffer_.get() + size_, 0, kPadding);
  const void* last = size_ ? memrchr(buffer_.get(), '\n', size_) : nullptr;
  complete_ = last ? static_cast<std::size_t>(static_cast<const char*>(last) - buffer_.get()) + 1 : 0;
  cursor_ = buffer_.get();
  // The lines before the last line end are whole; one of them may still be over the limit.
  if (complete_ == 0 && size_ > longest_ + 1) tooLong_ = true;
}

int ParseNumbers(const char* p, const char* end, double* values, int limit, int& badColumn) {
  if (end > p && end[-1] == '\r') --end;
  int count = 0;
  badColumn = 0;
  double scratch;
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return count;
    const char* token = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (!TextNumbers::ParseToken(token, p, count < limit ? values[count] : scratch)) {
      badColumn = count + 1;
      return -1;
    }
    ++count;
  }
}

}  // namespace TextLines
