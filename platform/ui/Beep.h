#pragma once
// The system beep every window sounds (refused keys, a finished batch). Tests replace it to count beeps
// without a sound device.
#include <functional>

namespace Beep {

// Sounds the beep through the current hook (QApplication::beep unless replaced).
void SystemBeep();

// Replaces the hook; an empty function restores QApplication::beep. Returns the previous hook.
std::function<void()> SetHook(std::function<void()> hook);

}  // namespace Beep
