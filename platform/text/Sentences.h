#pragma once
// Messages for people built from parts that were written to stand alone.
#include <string>
#include <string_view>

namespace Sentences {

// `first`, ended with a full stop unless it ends a sentence already, a blank, then `next`; either may be
// empty, and then the other is returned as it is.
std::string Join(std::string_view first, std::string_view next);

}  // namespace Sentences
