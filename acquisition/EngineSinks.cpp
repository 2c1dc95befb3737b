/*
 * Clears every engine sink, so that Notify calls none of them until the main window or a test
 * assigns them again.
 */
#include "EngineSinks.h"

namespace EngineSinks {

void Reset() {
  Label5 = nullptr;
  Label27 = nullptr;
  Label85 = nullptr;
  ProcessPendingMessages = nullptr;
  Warning = nullptr;
  CopyControlsToGlobals = nullptr;
  ControlsCopied = nullptr;
  ClearPlots = nullptr;
  TraceStarted = nullptr;
  TraceRefused = nullptr;
  DynVcLayout = nullptr;
}

}  // namespace EngineSinks
