#pragma once
// Answers the questions the windows ask (Question::AskYesNo) while it lives, instead of a modal message box;
// the previous hook is back after it, however the test ends.
#include <utility>

#include "platform/ui/Question.h"

class AnswerQuestions {
 public:
  explicit AnswerQuestions(Question::Hook hook) : saved_(Question::SetHook(std::move(hook))) {}
  ~AnswerQuestions() { Question::SetHook(std::move(saved_)); }
  AnswerQuestions(const AnswerQuestions&) = delete;
  AnswerQuestions& operator=(const AnswerQuestions&) = delete;

 private:
  Question::Hook saved_;
};
