#pragma once
// The number rows of the threshold tables: blank-separated decimal numbers, "." as separator. The hidden
// parameter window of the models only carries them; nothing here needs a window.
#include <span>
#include <string_view>

namespace HHForm18 {
// Source of threshold table 1 ("Brenk"): 1058 rows of 6 numbers.
std::span<const std::string_view> ListBox2();
// Source of threshold table 2 ("Chow"): 199 rows of 7 numbers.
std::span<const std::string_view> ListBox3();
}  // namespace HHForm18
