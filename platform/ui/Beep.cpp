/*
 * Sounds the beep through a replaceable function-local hook, and uses QApplication::beep while the
 * hook is empty.
 */
#include "Beep.h"

#include <QApplication>
#include <utility>

namespace Beep {

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SystemBeep() {
  if (Hook())
    Hook()();
  else
    QApplication::beep();
}

std::function<void()> SetHook(std::function<void()> hook) {
  return std::exchange(Hook(), std::move(hook));
}

}  // namespace Beep
