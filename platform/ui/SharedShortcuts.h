#pragma once
// A program's menu keys acting from every window of the program, not only from the window whose menu holds
// them.
#include <QList>

class QAction;
class QWidget;

// Adds each action of `actions` that has a shortcut to `window`, so that the key triggers it while `window`
// is the active window (a modal dialog, being a window of its own, holds the keys while it is up). A key the
// window already gives to a command of its own stays with that command.
void ShareShortcuts(const QList<QAction*>& actions, QWidget* window);
