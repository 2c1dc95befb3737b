#pragma once
// A window that belongs to a main window (the wizard, the list of files, a small result window) stays above
// it, whatever the user or a menu key raises: it is a tool window whose native window is transient for its
// owner's, the relation every X11 window manager keeps. A bare X server keeps no such relation, so without
// a window manager the program itself puts the owned windows back above their owner each time it raises
// the owner.
class QWidget;

// Makes `window` (not shown yet) belong to `owner`. The relation is made at each show of `window` while
// `owner` is shown; a window shown while its owner is not stands alone until it is shown again.
void OwnWindow(QWidget* owner, QWidget* window);

// While `window` (a dialog waiting for its answer) is shown, it is raised again after every other window of
// the program that the program shows or raises, so that none it opens meanwhile covers it. A window the user
// brings to the front is left there.
void KeepInFront(QWidget* window);
