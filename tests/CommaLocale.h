#pragma once
// A locale whose decimal separator is a comma, as many users have: the tests that every number we write or
// read keeps "." switch LC_NUMERIC to it. tools/setup.sh (run by `make test`) makes de_DE.UTF-8, so a machine
// without one was not set up: the tests fail there rather than pass without looking.
#include <clocale>
#include <cstring>
#include <string>

// Switches LC_NUMERIC to a comma locale; its name, or nullptr (LC_NUMERIC unchanged) when none is installed.
inline const char* UseACommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
      return name;
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
  return nullptr;
}

inline constexpr const char* kNoCommaLocale =
    "no locale with a decimal comma (de_DE.UTF-8, fr_FR.UTF-8): tools/setup.sh makes one";
