#include "TextLines.h"

#include "platform/text/TextNumbers.h"

namespace TextLines {

namespace {

// A token ends at a blank or at the line end: LF, or CR LF.
inline bool AtTokenEnd(const char* p) {
  return IsBlank(*p) || *p == '\n' || (*p == '\r' && p[1] == '\n');
}

}  // namespace

int ParseLineAt(const char*& cursor, double* values, int limit, bool countBeyond, int& badColumn) {
  const char* p = cursor;
  int count = 0;
  badColumn = 0;
  double beyond;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\n' || (*p == '\r' && p[1] == '\n')) {
      cursor = p + (*p == '\r' ? 2 : 1);
      return count;
    }
    if (count == limit && !countBeyond) {
      badColumn = count + 1;
      return limit + 1;
    }
    const char* token = p;
    while (!AtTokenEnd(p)) ++p;
    if (!TextNumbers::ParseToken(token, p, count < limit ? values[count] : beyond)) {
      badColumn = count + 1;
      return -1;
    }
    ++count;
  }
}

}  // namespace TextLines
