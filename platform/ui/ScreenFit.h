#pragma once
// A main window on a screen smaller than its content (a laptop's 1280 x 800 or 1366 x 768): the window keeps
// to the screen's available area, leaving room for a window manager's frame, and its pages scroll, so that
// every tab and every control stays reachable. On a screen that holds the whole content nothing changes: the
// pages never scroll and the window has the size and the smallest size it has always had.
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <optional>

class QWidget;

namespace ScreenFit {

// The room a window manager's frame (title bar, borders) takes around `window` where a manager runs (the
// frame WindowPlacement knows or estimates for it); nothing where none does.
QSize FrameRoom(const QWidget* window = nullptr);

// A frameless scroll area filling `sheet` (a page of a page control); the page's controls go on the widget
// returned, which the area shows whole until FitMainWindow finds the screen too small for it.
QWidget* ScrollingPage(QWidget* sheet);

// The scroll area of a page made by ScrollingPage; null for any other widget.
QScrollArea* PageScrollArea(QWidget* sheet);

// Sizes `window` (built, not yet shown) to `wanted` and moves it to `at` when given. Where the available
// area, less FrameRoom, cannot hold the window's content, the pages made by ScrollingPage scroll instead, the
// window's size and smallest size are bounded by that area and the window is moved inside it.
void FitMainWindow(QWidget* window, QSize wanted, std::optional<QPoint> at = std::nullopt);

// The same for a window (fitted by FitMainWindow already) whose frame is to fit inside `area`, a part of the
// screen: it keeps its size where it fits, else its pages scroll and it shrinks to the area as far as its
// content allows. It is not moved.
void FitInto(QWidget* window, const QRect& area);

}  // namespace ScreenFit
