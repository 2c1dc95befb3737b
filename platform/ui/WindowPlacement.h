#pragma once
// Where the programs' small windows first appear.
class QWidget;

// Moves `window` right of `mainWindow` when the screen has room for it there, else into the screen's
// bottom-right corner, over the lower part of the main window (its charts), leaving the controls along the
// main window's top alone as far as the screen allows. False (nothing moved) while the main window is not
// shown.
bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow);
