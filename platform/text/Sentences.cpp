#include "Sentences.h"

namespace Sentences {

std::string Join(std::string_view first, std::string_view next) {
  std::string out(first);
  if (next.empty()) return out;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return std::string(next);
  // A reason quoted from the system ("No space left on device") ends without one.
  if (const char last = out.back(); last != '.' && last != '!' && last != '?') out += '.';
  out += ' ';
  out += next;
  return out;
}

}  // namespace Sentences
