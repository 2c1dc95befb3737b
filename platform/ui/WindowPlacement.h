#pragma once
// Where the programs' windows first appear: clear of the menus and controls of the windows already shown, as
// far as the screen allows, and whole on the screen. Where a window manager runs, it places the windows that
// ask nothing else of it; a window the program puts beside its main window goes there in any case.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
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

// The frame a window manager puts around `window`: its own once it is shown in one, else the widest of the
// program's shown windows, else an ordinary title bar and border; none without a window manager.
QMargins FrameMargins(const QWidget* window);
// The frame assumed where no shown window tells one: a test may set a manager's title bar and borders
// (std::nullopt goes back to the ordinary one).
void SetAssumedFrame(std::optional<QMargins> frame);
// The rectangle `window` takes on the screen, frame included, and the move that puts that frame's top left at
// `topLeft`. Until the frame is known, a window made already is moved inside the frame it will get, and one
// not made yet has its frame's corner put there (where it stays once the window shows without a frame).
QRect Frame(const QWidget* window);
void MoveFrameTo(QWidget* window, QPoint topLeft);

// Moves `window` the least that puts it, frame included, whole inside the screen's available area. A
// window larger than the area shrinks to it as far as its layout allows (never below its content) and
// starts at the area's top left. Where a window manager runs, a window the program gave no position of its
// own and that fits is left to the manager.
void KeepOnScreen(QWidget* window);
// From now on (true) every ordinary window of the program is kept on the screen at its first show, as late
// as can be before it appears (after its own show handlers moved it). False undoes it.
void KeepWindowsOnScreen(bool on = true);

// What a window's neighbours should not cover: its frame less its charts (a chart may be covered for a
// while; a menu, button, list or box not), and of that the titles of its menu bar above all (the empty rest
// of the bar hides nothing).
QRegion ControlArea(const QWidget* window);
QRegion MenuArea(const QWidget* window);

// The size below which PlaceClear never makes `window` smaller, its frame left out, where that is larger than
// its layout's least size: what a result window needs to be read. Where no free room holds it, the window
// covers more of the other windows rather than open smaller. An empty size forgets it.
void SetReadableSize(QWidget* window, QSize size);
QSize ReadableSize(const QWidget* window);
// The least size of `window`'s layout with each of `parts` at least at the size paired with it (a chart at
// its readable size, a text a sentence wide).
QSize LeastWith(QWidget* window, const std::vector<std::pair<QWidget*, QSize>>& parts);

// Marks `window` as one whose controls are kept clear before those of other windows (a main window, the list
// of files), or a part of a window kept clear before any window (a main window's strip of run buttons, its
// page tabs): a window placed later covers the controls of the marked windows first, then the marked parts of
// the first rank, then the ordinary windows opened before it (a window itself marked covers those two the
// other way round), then the marked parts of higher ranks (those of
// a lower `rank` before those of a higher one), and a menu last. A window marked with a rank above 1 is kept
// clear whole, as a part of that rank (a small window that stays).
void KeepClearFirst(QWidget* window, int rank = 1);
// Marks `window` (not marked KeepClearFirst) as a main window whose charts the small windows placed later may
// cover, like those of the windows so marked, rather than as a window opened before them, kept clear whole.
// The windows that stay (the list) still keep clear of it whole.
void LetResultsCoverCharts(QWidget* window);

// The rank of the parts that stay in sight even of a large window the program opens later (a run button,
// the next step of a procedure): such a window is made smaller to spare them (FreeOfKeptParts).
constexpr int kInSightRank = 4;

// A region whose covered area counts `weight` times into the cost of level `level` of FreeSpot's keepClear.
struct WeightedPart {
  std::size_t level;
  QRegion region;
  std::int64_t weight;
};

// The top left corner for a window of `size` inside `screen`. Of the spots the edges of the rectangles
// suggest, the one that covers least of keepClear[0], then of keepClear[1], ..., then least of the windows
// `shown` (each counted by itself, so that piling on several costs more), then lies nearest `preferred`. A
// window larger than the screen starts at the screen's top left. Each of `alsoCounted` adds to the cost of
// its level.
QPoint FreeSpot(QSize size, const QRect& screen, const std::vector<QRegion>& keepClear,
                const std::vector<QRect>& shown, QPoint preferred,
                const std::vector<WeightedPart>& alsoCounted = {});

// The largest rectangle inside `screen` that meets none of `keepClear` (the screen itself when nothing is
// kept clear; an empty rectangle when nothing is left).
QRect LargestFreeRect(const QRect& screen, const std::vector<QRect>& keepClear);

// The free rectangles of `screen`: each meets none of `keepClear` and cannot grow on any side without meeting
// one or leaving the screen.
std::vector<QRect> FreeRects(const QRect& screen, const std::vector<QRect>& keepClear);

// The part of `screen` a window of `size`, whose layout lets it shrink to `least`, is placed in, clear of the
// regions of `levels` (the most important first): the whole screen where some spot holds it at its size clear
// of every level; else, clear of as many levels as can be (the last given up first), the free rectangle that
// holds `least` and leaves the largest room for the windows opened after it (the smallest of those); the
// screen when none does even clear of the first level alone.
QRect RoomFor(QSize size, QSize least, const QRect& screen, const std::vector<QRegion>& levels);

// The largest part of `window`'s screen that leaves the menus of the program's other shown windows and
// their parts marked KeepClearFirst with at least `rank` in sight.
QRect FreeOfKeptParts(const QWidget* window, int rank);

// Moves `window`, frame included, to the spot of the screen nearest `preferred` (its frame's corner) that
// covers the least of the other shown windows' menus and of their parts marked above the first rank (a
// wizard's buttons and status, the run buttons, the list of files), the most important first: where the
// window lies clear of them at `preferred`, it goes there.
void MoveClearOfKeptParts(QWidget* window, QPoint preferred);

// Whether a window is placed where a window manager runs (Always) or left to the manager.
enum class UnderManager { LeaveAlone, Always };

// Whether a window placed where nothing holds it whole keeps its size (and covers the least it can) or is
// made smaller, as far as its layout allows, to open clear of what it would cover (RoomFor).
enum class Room { AsItIs, ShrinkToFit };

// Moves `window`, about to be shown, to the free spot nearest the right of (Beside) or below `reference`,
// clear of the menus, then of the parts marked KeepClearFirst above the first rank, then of the other shown
// windows not so marked (so that windows opened one after another do not pile up), then of the parts of the
// first rank (page tabs: a window the user can move may lie over them; a window itself so marked spares them
// before the other windows), then of the controls of the windows
// marked KeepClearFirst - of their charts too where `window` is itself so marked, since it stays open for
// long; the window's frame whole on the screen. Without a shown reference the spot nearest the screen's top
// right corner is taken. Where a window manager places windows nothing moves, unless `underManager` is
// Always. With Room::ShrinkToFit a window not so marked that fits nowhere whole is made smaller, into the
// room RoomFor gives it clear of the menus, the marked parts above the first rank, the other windows and the
// parts of the first rank (in that order). Where it fits nowhere clear of the other windows even at its
// smallest, the windows so placed before that still stand where they were put (a manager's shift aside) are
// placed again with it, those whose layouts need the most room first, each made smaller as far as needed:
// all smaller rather than piled up. A window the user moved or resized stays where it is.
void PlaceClear(QWidget* window, const QWidget* reference, Side side,
                UnderManager underManager = UnderManager::LeaveAlone, Room room = Room::AsItIs);

// `act` once, at the window's first show, before its native window appears.
void AtFirstShow(QWidget* window, std::function<void()> act);

// PlaceClear at the window's first show; `reference` is asked then (it may return null).
void PlaceAtFirstShow(QWidget* window, std::function<const QWidget*()> reference, Side side = Side::Beside,
                      UnderManager underManager = UnderManager::LeaveAlone);

// The main window, just shown at start, takes the keyboard focus where no window manager gives it (a bare X
// server leaves it on the root window, and no key works until a click). A manager gives it itself, and
// asking it would raise the main window over the windows shown with it.
void ActivateAtStart(QWidget* mainWindow);

}  // namespace WindowPlacement

// PlaceClear beside `mainWindow`, with or without a window manager (one that centres new windows would put
// them over the main window). False (nothing done) while the main window is not shown, so that the caller
// tries again at the next show.
bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow);
