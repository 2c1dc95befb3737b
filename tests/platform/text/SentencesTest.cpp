/*
 * Checks Sentences::Join: a period ends the first sentence unless it already ends in '.', '?' or
 * '!', its trailing blanks go, and an empty side leaves the other text as it is.
 */
#include <gtest/gtest.h>

#include "platform/text/Sentences.h"

namespace {

TEST(Sentences, AJoinedSentenceEndsTheOneBeforeIt) {
  const struct {
    const char *first, *next, *joined;
  } cases[] = {
      {"Cannot write \"a.cc\": No space left on device", "The series was stopped after trial 10.",
       "Cannot write \"a.cc\": No space left on device. The series was stopped after trial 10."},
      {"It failed.", "Next.", "It failed. Next."},
      {"Really?", "Next.", "Really? Next."},
      {"Stop!", "Next.", "Stop! Next."},
      {"Cannot read \"b.par\"", "Next.", "Cannot read \"b.par\". Next."},
      {"Trailing blanks.  ", "Next.", "Trailing blanks. Next."},
      {"", "Next.", "Next."},
      {"Alone", "", "Alone"},
  };
  // Streaming c.first names the failing case.
  for (const auto& c : cases) EXPECT_EQ(Sentences::Join(c.first, c.next), c.joined) << c.first;
}

}  // namespace
