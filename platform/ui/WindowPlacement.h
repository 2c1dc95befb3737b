#pragma once
// Where the programs' windows first appear when no window manager places them (a bare X server, as under
// xvfb-run): clear of the menus and controls of the windows already shown, as far as the screen allows. Where
// a window manager runs, its placement is left alone.
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace WindowPlacement {

// Which side of its reference window a window would rather appear on.
enum class Side { Beside, Below };

// The screen area windows are placed in: the available geometry of the window's screen, or the area a test
// set (std::nullopt goes back to the screen's).
QRect AvailableGeometry(const QWidget* window);
void SetAvailableGeometry(std::optional<QRect> geometry);

// Whether a window manager places new windows: an X11 window manager that announces itself (as every
// current one does), or a Wayland compositor. Tests may decide (std::nullopt asks the display again).
bool WindowManagerPlaces();
void SetWindowManagerPlaces(std::optional<bool> places);

// What a window's neighbours should not cover: its frame less its charts (a chart may be covered for a
// while; a menu, button, list or box not), and of that its menu bar above all.
QRegion ControlArea(const QWidget* window);
QRegion MenuArea(const QWidget* window);

// Marks `window` as one whose controls are kept clear before those of other windows (a main window, the list
// of files), or a part of a window kept clear before the rest of it (a main window's strip of run buttons):
// a window placed later covers the controls of ordinary windows and parts first.
void KeepClearFirst(QWidget* window);

// The top left corner for a window of `size` inside `screen`. Of the spots the edges of the rectangles
// suggest, the one that covers least of keepClear[0], then of keepClear[1], ..., then least of the windows
// `shown` (each counted by itself, so that piling on several costs more), then lies nearest `preferred`. A
// window larger than the screen starts at the screen's top left.
QPoint FreeSpot(QSize size, const QRect& screen, const std::vector<QRegion>& keepClear,
                const std::vector<QRect>& shown, QPoint preferred);

// Moves `window`, about to be shown, to the free spot nearest the right of (Beside) or below `reference`,
// clear of the menus, then of the controls of the windows marked KeepClearFirst, then of the controls of
// every other shown window of the program. Without a shown reference the spot nearest the screen's top right
// corner is taken. Nothing moves where a window manager places windows.
void PlaceClear(QWidget* window, const QWidget* reference, Side side);

// PlaceClear at the window's first show; `reference` is asked then (it may return null).
void PlaceAtFirstShow(QWidget* window, std::function<const QWidget*()> reference, Side side = Side::Beside);

}  // namespace WindowPlacement

// PlaceClear beside `mainWindow`. False (nothing done) while the main window is not shown, so that the
// caller tries again at the next show.
bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow);
