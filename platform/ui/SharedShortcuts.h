#pragma once
// A program's menu keys acting from every window of the program, not only from the window whose menu holds
// them, and from whichever field has the keyboard.
#include <QList>

class QAction;
class QKeySequence;
class QWidget;

// Adds each action of `actions` that has a shortcut to `window`, so that the key triggers it while `window`
// is the active window (a modal dialog, being a window of its own, holds the keys while it is up). A key the
// window already gives to a command of its own stays with that command.
void ShareShortcuts(const QList<QAction*>& actions, QWidget* window);

// From now on a key that a window's menus or shared actions hold is theirs wherever the keyboard is in that
// window: a field does not take it for itself (a line edit would take Ctrl+V as its paste, and the command
// would neither run nor say why), so the command runs and the field keeps its text. The fields keep every
// other key; paste stays on Shift+Insert and the context menu. Installed once on the application; calling it
// again does nothing.
void MenuKeysBeforeFields();

// Whether `key` runs a command while `window` is active: one of its own or shared actions, or an item of its
// menu bar, holds it.
bool HeldByMenus(const QWidget* window, const QKeySequence& key);
