#pragma once
// Where Clampdeck's small windows first appear.
class QWidget;

// Moves `window` right of `mainWindow` when the screen has room for it there, else into the screen's
// bottom-right corner, over the main window's charts: never over the run buttons, "Stop", "Patching", the
// protocol choice and the recording list of the main window's top strip. False (nothing moved) while the
// main window is not shown.
bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow);
