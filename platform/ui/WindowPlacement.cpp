#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "ScreenFit.h"

// The build requires the xcb headers (libxcb1-dev) wherever Qt draws through X11.
#if QT_CONFIG(xcb)
#include <dlfcn.h>
#include <xcb/xcb.h>
#define CD_ASK_X11 1
#endif

namespace WindowPlacement {

namespace {

constexpr const char* kKeepClearFirst = "keepClearFirst";
constexpr const char* kReadableSize = "readableSize";
constexpr const char* kChartsCoverable = "chartsCoverable";
constexpr const char* kKeptOnScreen = "keptOnScreen";
// A window shown in a frame not known yet, to be kept on the screen again once its frame is known.
constexpr const char* kFrameToCheck = "frameToCheck";
// Where MoveFrameTo put the corner of a frame not known yet, while the window stays there.
constexpr const char* kFrameCorner = "frameCorner";
// A title bar and a thin border, for a window manager whose frames are not known yet.
constexpr QMargins kOrdinaryFrame(4, 28, 4, 4);

std::optional<QRect>& GeometryOverride() {
  static std::optional<QRect> geometry;
  return geometry;
}

std::optional<QMargins>& AssumedFrameOverride() {
  static std::optional<QMargins> frame;
  return frame;
}

std::optional<bool>& WindowManagerOverride() {
  static std::optional<bool> places;
  return places;
}

#ifdef CD_ASK_X11
// The EWMH check: a window manager names its check window in the root window's _NET_SUPPORTING_WM_CHECK,
// and the check window names itself (a stale property left by a window manager that died does not). libxcb
// is already loaded by Qt's X11 plugin; it is looked up rather than linked, so the programs need no X11
// library of their own.
bool X11WindowManagerRuns(xcb_connection_t* c) {
  void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return true;  // cannot ask: leave the placement to whatever runs
  auto sym = [lib](const char* name) { return dlsym(lib, name); };
  auto getSetup = reinterpret_cast<const xcb_setup_t* (*)(xcb_connection_t*)>(sym("xcb_get_setup"));
  auto roots =
      reinterpret_cast<xcb_screen_iterator_t (*)(const xcb_setup_t*)>(sym("xcb_setup_roots_iterator"));
  auto internAtom =
      reinterpret_cast<xcb_intern_atom_cookie_t (*)(xcb_connection_t*, uint8_t, uint16_t, const char*)>(
          sym("xcb_intern_atom"));
  auto internReply =
      reinterpret_cast<xcb_intern_atom_reply_t* (*)(xcb_connection_t*, xcb_intern_atom_cookie_t,
                                                    xcb_generic_error_t**)>(sym("xcb_intern_atom_reply"));
  auto getProperty = reinterpret_cast<xcb_get_property_cookie_t (*)(
      xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t, uint32_t, uint32_t)>(
      sym("xcb_get_property"));
  auto propertyReply =
      reinterpret_cast<xcb_get_property_reply_t* (*)(xcb_connection_t*, xcb_get_property_cookie_t,
                                                     xcb_generic_error_t**)>(sym("xcb_get_property_reply"));
  auto valueLength =
      reinterpret_cast<int (*)(const xcb_get_property_reply_t*)>(sym("xcb_get_property_value_length"));
  auto value = reinterpret_cast<void* (*)(const xcb_get_property_reply_t*)>(sym("xcb_get_property_value"));
  bool runs = true;
  if (getSetup && roots && internAtom && internReply && getProperty && propertyReply && valueLength &&
      value) {
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const xcb_screen_t* screen = roots(getSetup(c)).data;
    xcb_intern_atom_reply_t* atom = internReply(c, internAtom(c, 1, sizeof kCheck - 1, kCheck), nullptr);
    // The window named by `window`'s check property, 0 when it has none.
    auto checkWindow = [&](xcb_window_t window) -> xcb_window_t {
      xcb_get_property_reply_t* reply =
          propertyReply(c, getProperty(c, 0, window, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      xcb_window_t named = 0;
      if (reply && valueLength(reply) >= static_cast<int>(sizeof(xcb_window_t)))
        named = *static_cast<const xcb_window_t*>(value(reply));
      std::free(reply);
      return named;
    };
    if (!screen || !atom || atom->atom == XCB_ATOM_NONE) {
      runs = false;
    } else {
      const xcb_window_t check = checkWindow(screen->root);
      runs = check != 0 && checkWindow(check) == check;
    }
    std::free(atom);
  }
  dlclose(lib);
  return runs;
}
#endif

bool AskTheDisplay() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;  // clients cannot place their windows
#ifdef CD_ASK_X11
  if (platform == QLatin1String("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return !x11 || !x11->connection() || X11WindowManagerRuns(x11->connection());
  }
#endif
  return platform == QLatin1String("xcb");
}

bool IsOrdinaryWindow(const QWidget* w) {
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::Sheet:
      return true;
    default:
      return false;
  }
}

std::int64_t Area(const QRegion& r) {
  std::int64_t area = 0;
  for (const QRect& rect : r) area += static_cast<std::int64_t>(rect.width()) * rect.height();
  return area;
}

QMargins KnownMargins(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The least move of `frame` that puts it whole inside `screen`; one larger than the screen starts at its top
// left, so that the menu and the first controls show.
QPoint WholeInside(const QRect& frame, const QRect& screen) {
  auto inside = [](int at, int length, int low, int room) {
    return length > room ? low : std::clamp(at, low, low + room - length);
  };
  return {inside(frame.left(), frame.width(), screen.left(), screen.width()),
          inside(frame.top(), frame.height(), screen.top(), screen.height())};
}

// A window whose frame, now known, is larger than estimated and reaches beyond the screen: made smaller
// where the frame is larger than the screen (its pages scroll), and moved the least that puts it whole on it,
// its title bar too.
void KeepFrameOnScreen(QWidget* w) {
  const QRect screen = AvailableGeometry(w);
  if (screen.contains(w->frameGeometry())) return;
  const QRect frame = w->frameGeometry();
  if (frame.width() > screen.width() || frame.height() > screen.height()) ScreenFit::FitInto(w, screen);
  const QRect fitted = w->frameGeometry();
  const QPoint to = WholeInside(fitted, screen);
  if (to != fitted.topLeft()) MoveFrameTo(w, to);
}

// Keeps each ordinary window on the screen when its native window is about to appear: the window's show
// event for its native window comes after the widget's own show handlers.
class OnScreenKeeper : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWindowType()) {
      const auto* handle = static_cast<QWindow*>(watched);
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != handle) continue;
        if (IsOrdinaryWindow(w) && !w->property(kKeptOnScreen).toBool()) {
          w->setProperty(kKeptOnScreen, true);
          KeepOnScreen(w);
          // Its frame was estimated: looked at again once the manager has put the real one around it.
          if (KnownMargins(w).isNull() && WindowManagerPlaces()) w->setProperty(kFrameToCheck, true);
        }
        break;
      }
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                event->type() == QEvent::WindowActivate || event->type() == QEvent::Paint) &&
               watched->isWidgetType()) {
      // A manager may tell the frame after the move that framed the window: looked at on its next events.
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->isVisible() && w->property(kFrameToCheck).toBool() &&
          !KnownMargins(w).isNull()) {
        w->setProperty(kFrameToCheck, QVariant());
        KeepFrameOnScreen(w);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

QPointer<OnScreenKeeper>& Keeper() {
  static QPointer<OnScreenKeeper> keeper;
  return keeper;
}

class FirstShowAction : public QObject {
 public:
  FirstShowAction(QWidget* window, std::function<void()> act)
      : QObject(window), window_(window), act_(std::move(act)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
      window_->removeEventFilter(this);
      act_();
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
  std::function<void()> act_;
};

QRegion ChartArea(const QWidget* window) {
  QRegion area;
  for (const QWidget* child : window->findChildren<QWidget*>())
    if (child->inherits("TChart") && child->isVisible())
      area += QRect(child->mapToGlobal(QPoint(0, 0)), child->size());
  return area;
}

// The menus and the ranked parts (by rank, the highest first) of the program's shown windows but `window`.
struct KeptParts {
  QRegion menus;
  std::map<int, QRegion, std::greater<>> parts;
};

KeptParts PartsOfOthers(const QWidget* window) {
  KeptParts kept;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || !IsOrdinaryWindow(other)) continue;
    kept.menus += MenuArea(other);
    // A window marked above the first rank is kept clear whole, as a part of that rank.
    if (const int rank = other->property(kKeepClearFirst).toInt(); rank > 1) kept.parts[rank] += Frame(other);
    for (const QWidget* part : other->findChildren<QWidget*>()) {
      const int rank = part->property(kKeepClearFirst).toInt();
      if (rank > 0 && part->isVisible())
        kept.parts[rank] += QRect(part->mapToGlobal(QPoint(0, 0)), part->size());
    }
  }
  return kept;
}

}  // namespace

QRect AvailableGeometry(const QWidget* window) {
  if (GeometryOverride()) return *GeometryOverride();
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetAvailableGeometry(std::optional<QRect> geometry) {
  GeometryOverride() = geometry;
}

bool WindowManagerPlaces() {
  if (WindowManagerOverride()) return *WindowManagerOverride();
  return AskTheDisplay();
}

void SetWindowManagerPlaces(std::optional<bool> places) {
  WindowManagerOverride() = places;
}

QMargins FrameMargins(const QWidget* window) {
  if (window && window->isVisible()) {
    const QMargins own = KnownMargins(window);
    if (!own.isNull()) return own;
  }
  if (!WindowManagerPlaces()) return {};
  QMargins widest;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (!other->isVisible() || !IsOrdinaryWindow(other)) continue;
    const QMargins m = KnownMargins(other);
    widest = QMargins(std::max(widest.left(), m.left()), std::max(widest.top(), m.top()),
                      std::max(widest.right(), m.right()), std::max(widest.bottom(), m.bottom()));
  }
  return widest.isNull() ? AssumedFrameOverride().value_or(kOrdinaryFrame) : widest;
}

void SetAssumedFrame(std::optional<QMargins> frame) {
  AssumedFrameOverride() = frame;
}

QRect Frame(const QWidget* window) {
  if (!KnownMargins(window).isNull()) return window->frameGeometry();
  const QMargins m = FrameMargins(window);
  // A window not made yet gets its frame where it was moved to, and keeps it there once made until the
  // platform tells its frame (it then puts the frame's corner at that spot). A window made already and moved
  // since stands at its own geometry and gets the frame around it.
  const QVariant corner = window->property(kFrameCorner);
  if (!window->testAttribute(Qt::WA_WState_Created) ||
      (corner.isValid() && corner.toPoint() == window->pos()))
    return QRect(window->pos(), window->size().grownBy(m));
  return window->geometry().marginsAdded(m);
}

void MoveFrameTo(QWidget* window, QPoint topLeft) {
  const bool frameUnknown = KnownMargins(window).isNull();
  if (frameUnknown && window->testAttribute(Qt::WA_WState_Created)) {
    // A move now places the window itself, the frame then goes around it.
    const QMargins m = FrameMargins(window);
    window->setProperty(kFrameCorner, QVariant());
    window->move(topLeft + QPoint(m.left(), m.top()));
    return;
  }
  // Not made yet: the move places the frame's corner, once the frame is known.
  window->setProperty(kFrameCorner, frameUnknown ? QVariant(topLeft) : QVariant());
  window->move(topLeft);
}

void KeepOnScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  const QRect screen = AvailableGeometry(window);
  const QRect frame = Frame(window);
  const bool fits = frame.width() <= screen.width() && frame.height() <= screen.height();
  if (fits && WindowManagerPlaces() && !window->testAttribute(Qt::WA_Moved)) return;
  const QPoint to = WholeInside(frame, screen);
  // Pinned there even where it already lies, so that a manager does not centre it off the edges.
  if (to != frame.topLeft() || !window->testAttribute(Qt::WA_Moved)) MoveFrameTo(window, to);
}

void KeepWindowsOnScreen(bool on) {
  QPointer<OnScreenKeeper>& keeper = Keeper();
  if (on && !keeper && qApp) {
    keeper = new OnScreenKeeper;
    keeper->setParent(qApp);
    qApp->installEventFilter(keeper);
  } else if (!on && keeper) {
    qApp->removeEventFilter(keeper);
    delete keeper.data();
  }
}

QRegion ControlArea(const QWidget* window) {
  return QRegion(Frame(window)) - ChartArea(window);
}

QRegion MenuArea(const QWidget* window) {
  QRegion area;
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    if (!bar->isVisible()) continue;
    for (QAction* title : bar->actions())
      if (title->isVisible()) {
        const QRect r = bar->actionGeometry(title);
        if (r.isValid()) area += r.translated(bar->mapToGlobal(QPoint(0, 0)));
      }
  }
  return area;
}

void SetReadableSize(QWidget* window, QSize size) {
  if (window) window->setProperty(kReadableSize, size.isEmpty() ? QVariant() : QVariant(size));
}

QSize ReadableSize(const QWidget* window) {
  return window ? window->property(kReadableSize).toSize() : QSize();
}

QSize LeastWith(QWidget* window, const std::vector<std::pair<QWidget*, QSize>>& parts) {
  QLayout* layout = window ? window->layout() : nullptr;
  if (!layout) return window ? window->minimumSizeHint() : QSize();
  std::vector<QSize> before;
  for (const auto& [part, size] : parts) {
    before.push_back(part->minimumSize());
    part->setMinimumSize(part->minimumSize().expandedTo(size));
  }
  layout->invalidate();
  const QSize least = layout->totalMinimumSize();
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i].first->setMinimumSize(before[i]);
  layout->invalidate();
  return least;
}

void KeepClearFirst(QWidget* window, int rank) {
  if (window) window->setProperty(kKeepClearFirst, std::max(rank, 1));
}

void LetResultsCoverCharts(QWidget* window) {
  if (window) window->setProperty(kChartsCoverable, true);
}

QPoint FreeSpot(QSize size, const QRect& screen, const std::vector<QRegion>& keepClear,
                const std::vector<QRect>& shown, QPoint preferred,
                const std::vector<WeightedPart>& alsoCounted) {
  const int w = size.width(), h = size.height();
  std::set<int> xs = {screen.left(), screen.right() + 1 - w, preferred.x()};
  std::set<int> ys = {screen.top(), screen.bottom() + 1 - h, preferred.y()};
  auto edges = [&](const QRect& r) {
    xs.insert({r.left(), r.right() + 1, r.left() - w});
    ys.insert({r.top(), r.bottom() + 1, r.top() - h});
  };
  for (const QRegion& region : keepClear)
    for (const QRect& r : region) edges(r);
  for (const QRect& r : shown) edges(r);
  for (const WeightedPart& part : alsoCounted)
    for (const QRect& r : part.region) edges(r);
  // A window wider or taller than the screen starts at its left or top edge.
  auto inside = [](std::set<int>& values, int low, int length, int room) {
    if (length > room) {
      values = {low};
      return;
    }
    std::erase_if(values, [&](int v) { return v < low || v + length > low + room; });
  };
  inside(xs, screen.left(), w, screen.width());
  inside(ys, screen.top(), h, screen.height());

  QPoint best = screen.topLeft();
  std::vector<std::int64_t> bestCost;
  for (int x : xs)
    for (int y : ys) {
      const QRect spot(x, y, w, h);
      std::vector<std::int64_t> cost;
      for (const QRegion& region : keepClear) cost.push_back(Area(region.intersected(spot)));
      for (const WeightedPart& part : alsoCounted)
        if (part.level < cost.size()) cost[part.level] += part.weight * Area(part.region.intersected(spot));
      std::int64_t covered = 0;
      for (const QRect& r : shown) covered += Area(QRegion(r.intersected(spot)));
      cost.push_back(covered);
      cost.push_back(std::abs(x - preferred.x()) + std::abs(y - preferred.y()));
      if (bestCost.empty() || cost < bestCost) {
        best = {x, y};
        bestCost = std::move(cost);
      }
    }
  return best;
}

std::vector<QRect> FreeRects(const QRect& screen, const std::vector<QRect>& keepClear) {
  // Each side of a free rectangle lies on the screen's edge or against a kept rectangle.
  std::set<int> lefts = {screen.left()}, rights = {screen.right()}, tops = {screen.top()},
                bottoms = {screen.bottom()};
  for (const QRect& r : keepClear) {
    lefts.insert(r.right() + 1);
    rights.insert(r.left() - 1);
    tops.insert(r.bottom() + 1);
    bottoms.insert(r.top() - 1);
  }
  auto clear = [&](const QRect& spot) {
    return screen.contains(spot) && std::none_of(keepClear.begin(), keepClear.end(),
                                                 [&](const QRect& r) { return r.intersects(spot); });
  };
  std::vector<QRect> free;
  for (int left : lefts)
    for (int right : rights)
      for (int top : tops)
        for (int bottom : bottoms) {
          const QRect spot(QPoint(left, top), QPoint(right, bottom));
          if (spot.isEmpty() || !clear(spot)) continue;
          // One pixel more on any side meets a kept rectangle or leaves the screen.
          if (clear(spot.adjusted(-1, 0, 0, 0)) || clear(spot.adjusted(0, 0, 1, 0)) ||
              clear(spot.adjusted(0, -1, 0, 0)) || clear(spot.adjusted(0, 0, 0, 1)))
            continue;
          free.push_back(spot);
        }
  return free;
}

QRect LargestFreeRect(const QRect& screen, const std::vector<QRect>& keepClear) {
  if (keepClear.empty()) return screen;
  QRect best;
  for (const QRect& r : FreeRects(screen, keepClear))
    if (Area(r) > Area(best)) best = r;
  return best;
}

QRect RoomFor(QSize size, QSize least, const QRect& screen, const std::vector<QRegion>& levels) {
  least = least.boundedTo(size);
  auto holds = [](const QRect& r, QSize s) { return r.width() >= s.width() && r.height() >= s.height(); };
  std::vector<QRect> kept;
  std::vector<std::vector<QRect>> upTo;  // upTo[n]: the rectangles of the first n + 1 levels
  for (const QRegion& level : levels) {
    kept.insert(kept.end(), level.begin(), level.end());
    upTo.push_back(kept);
  }
  if (upTo.empty()) return screen;
  const std::vector<QRect> all = FreeRects(screen, upTo.back());
  if (std::any_of(all.begin(), all.end(), [&](const QRect& r) { return holds(r, size); })) return screen;
  for (auto n = upTo.size(); n-- > 0;) {
    // Of the rooms that hold its smallest size, the one that leaves the largest room free for the windows
    // opened after it; of those the smallest.
    std::optional<QRect> best;
    std::int64_t bestLeft = -1;
    for (const QRect& r : n + 1 == upTo.size() ? all : FreeRects(screen, upTo[n])) {
      if (!holds(r, least)) continue;
      std::vector<QRect> taken = upTo[n];
      taken.emplace_back(r.topLeft(), size.boundedTo(r.size()));
      const std::int64_t left = Area(LargestFreeRect(screen, taken));
      if (left > bestLeft || (left == bestLeft && Area(r) < Area(*best))) {
        best = r;
        bestLeft = left;
      }
    }
    if (best) return *best;
  }
  return screen;
}

void MoveClearOfKeptParts(QWidget* window, QPoint preferred) {
  if (!window) return;
  const KeptParts kept = PartsOfOthers(window);
  std::vector<QRegion> keepClear = {kept.menus};
  for (const auto& [rank, region] : kept.parts)
    if (rank > 1) keepClear.push_back(region);
  MoveFrameTo(window, FreeSpot(Frame(window).size(), AvailableGeometry(window), keepClear, {}, preferred));
}

QRect FreeOfKeptParts(const QWidget* window, int rank) {
  const KeptParts kept = PartsOfOthers(window);
  std::vector<QRect> keepClear(kept.menus.begin(), kept.menus.end());
  for (const auto& [partRank, region] : kept.parts)
    if (partRank >= rank) keepClear.insert(keepClear.end(), region.begin(), region.end());
  return LargestFreeRect(AvailableGeometry(window), keepClear);
}

namespace {

// Where PlaceClear put a window it may make smaller, so that it may place it again while it stands there.
constexpr const char* kShrinkablePlacedAt = "shrinkablePlacedAt";
// How far a manager may shift a window it frames: one moved further was moved by the user, who keeps it
// there.
constexpr int kManagerShift = 48;
constexpr std::int64_t kTabWeight = 10;

// What a window placed now keeps clear (see PlaceClear), of the shown windows but `window` and `leaveOut`.
struct Surroundings {
  std::vector<QRegion> keepClear;
  std::vector<QRect> shown;
  std::size_t openedLevel = 0;           // the index in keepClear of the windows opened before
  std::optional<std::size_t> tabsLevel;  // that of the parts of the first rank, where they come after
};

Surroundings SurroundingsOf(const QWidget* window, const std::vector<QWidget*>& leaveOut,
                            const QWidget* showing = nullptr) {
  const bool lasting = window->property(kKeepClearFirst).toInt() > 0;
  const KeptParts kept = PartsOfOthers(window);
  QRegion opened, first;
  Surroundings s;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || (!other->isVisible() && other != showing) || !IsOrdinaryWindow(other) ||
        std::find(leaveOut.begin(), leaveOut.end(), other) != leaveOut.end())
      continue;
    if (other->property(kKeepClearFirst).toInt() > 0) {
      first += lasting ? QRegion(Frame(other)) : ControlArea(other);
    } else if (!lasting && other->property(kChartsCoverable).toBool()) {
      first += ControlArea(other);
    } else {
      opened += Frame(other);
    }
    s.shown.push_back(Frame(other));
  }
  // For a small window the parts of the first rank (a main window's page tabs) come after the windows opened
  // before: one the user can move may lie over the tabs, while one the user has just opened must not be
  // buried. A window that stays (the list) spares the tabs first, as it would hide them for long.
  s.keepClear = {kept.menus};
  for (const auto& [rank, region] : kept.parts)
    if (rank > 1 || lasting) s.keepClear.push_back(region);
  s.openedLevel = s.keepClear.size();
  s.keepClear.push_back(opened);
  if (const auto tabs = kept.parts.find(1); !lasting && tabs != kept.parts.end()) {
    s.tabsLevel = s.keepClear.size();
    s.keepClear.push_back(tabs->second);
  }
  s.keepClear.push_back(first);
  return s;
}

QSize FrameOf(const QWidget* window) {
  return Frame(window).size() - window->size();
}

QSize LeastFrame(const QWidget* window) {
  return window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(ReadableSize(window)) +
         FrameOf(window);
}

// Whether some room clear of the first `levels` of `keepClear` holds `size`.
bool HasRoom(QSize size, const QRect& screen, const std::vector<QRegion>& keepClear, std::size_t levels) {
  std::vector<QRect> kept;
  for (std::size_t i = 0; i < levels && i < keepClear.size(); ++i)
    kept.insert(kept.end(), keepClear[i].begin(), keepClear[i].end());
  const std::vector<QRect> free = FreeRects(screen, kept);
  return std::any_of(free.begin(), free.end(), [&](const QRect& r) {
    return r.width() >= size.width() && r.height() >= size.height();
  });
}

// The shown windows PlaceClear made smaller or may make smaller, still where it put them.
std::vector<QWidget*> ShrinkablesInPlace(const QWidget* window) {
  std::vector<QWidget*> found;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible()) continue;
    const QVariant at = other->property(kShrinkablePlacedAt);
    if (!at.isValid()) continue;
    // Its own size (the frame a manager adds may differ from the one expected) and its frame's corner.
    const QRect placed = at.toRect();
    if (placed.size() == other->size() &&
        (placed.topLeft() - Frame(other).topLeft()).manhattanLength() <= kManagerShift)
      found.push_back(other);
  }
  return found;
}

// With `smallest`, a window made smaller takes its least size wherever it goes (placed with others that need
// the room).
void PutInto(QWidget* window, const QRect& screen, const Surroundings& around, QPoint preferredCorner,
             bool besideReference, bool shrink, bool smallest = false) {
  QSize size = Frame(window).size();
  QRect area = screen;
  if (shrink) {
    // Clear of the menus, the marked parts above the first rank, the windows opened before and the parts of
    // the first rank, in that order; the controls of the marked windows (the main window's) are only covered
    // as little as can be.
    const std::vector<QRegion> levels(around.keepClear.begin(), around.keepClear.end() - 1);
    const QSize frame = FrameOf(window);
    const QSize least = LeastFrame(window);
    size = size.expandedTo(least);
    // Where no room clear of them all holds even its least size, it takes that size and the spot that covers
    // the least of them, in their order, anywhere on the screen.
    const bool room = HasRoom(least, screen, levels, levels.size());
    area = room ? RoomFor(size, least, screen, levels) : screen;
    // Made smaller, it takes no more than its layout asks for, leaving the rest of the room to the next.
    const bool whole = room && area == screen;
    const QSize wanted =
        smallest || !room ? least
                          : (whole ? size : size.boundedTo((window->sizeHint() + frame).expandedTo(least)));
    const QSize fitted = wanted.boundedTo(area.size()).expandedTo(least.boundedTo(area.size()));
    if (fitted != Frame(window).size()) window->resize(fitted - frame);
    size = fitted;
  }
  const QPoint preferred =
      besideReference ? preferredCorner : QPoint(screen.right() + 1 - size.width(), screen.top());
  // Where it must cover some of the windows opened before or of the page tabs, a tab counts as much as ten
  // times its area of a window: a window is not buried to spare a strip of tabs, nor the tabs covered to
  // spare a window's edge.
  std::vector<QRegion> keepClear = around.keepClear;
  std::vector<WeightedPart> tabs;
  if (around.tabsLevel) {
    tabs.push_back({around.openedLevel, keepClear[*around.tabsLevel], kTabWeight});
    keepClear[*around.tabsLevel] = QRegion();
  }
  MoveFrameTo(window, FreeSpot(size, area, keepClear, around.shown, preferred, tabs));
  if (shrink) window->setProperty(kShrinkablePlacedAt, QRect(Frame(window).topLeft(), window->size()));
}

}  // namespace

void PlaceClear(QWidget* window, const QWidget* reference, Side side, UnderManager underManager, Room room) {
  if (!window || (underManager == UnderManager::LeaveAlone && WindowManagerPlaces())) return;
  const bool lasting = window->property(kKeepClearFirst).toInt() > 0;
  const bool shrink = room == Room::ShrinkToFit && !lasting;
  const QRect screen = AvailableGeometry(reference ? reference : window);
  QPoint preferred;
  const bool besideReference = reference && reference->isVisible();
  if (besideReference) {
    const QRect r = Frame(reference);
    preferred = side == Side::Beside ? QPoint(r.right() + 1, r.top()) : QPoint(r.left(), r.bottom() + 1);
  }
  const Surroundings around = SurroundingsOf(window, {});
  std::vector<QWidget*> together = shrink ? ShrinkablesInPlace(window) : std::vector<QWidget*>{};
  if (together.empty() || HasRoom(LeastFrame(window), screen, around.keepClear, around.openedLevel + 1)) {
    PutInto(window, screen, around, preferred, besideReference, shrink);
    return;
  }
  // Nowhere clear of the windows opened before, even at its smallest: those the program made smaller (or
  // may) and that stand where it put them are placed again with it, all made smaller as far as needed
  // rather than piled up, those that need the most room first.
  together.push_back(window);
  auto leastArea = [](const QWidget* w) {
    const QSize s = LeastFrame(w);
    return static_cast<std::int64_t>(s.width()) * s.height();
  };
  std::stable_sort(together.begin(), together.end(),
                   [&](const QWidget* a, const QWidget* b) { return leastArea(a) > leastArea(b); });
  for (std::size_t i = 0; i < together.size(); ++i) {
    const std::vector<QWidget*> notYet(together.begin() + static_cast<std::ptrdiff_t>(i) + 1, together.end());
    // The window being shown is not visible yet, yet placed already for those after it.
    PutInto(together[i], screen, SurroundingsOf(together[i], notYet, window), preferred, besideReference,
            true, true);
  }
}

void AtFirstShow(QWidget* window, std::function<void()> act) {
  if (window && act) new FirstShowAction(window, std::move(act));
}

void PlaceAtFirstShow(QWidget* window, std::function<const QWidget*()> reference, Side side,
                      UnderManager underManager) {
  AtFirstShow(window, [window, reference = std::move(reference), side, underManager] {
    PlaceClear(window, reference ? reference() : nullptr, side, underManager);
  });
}

void ActivateAtStart(QWidget* mainWindow) {
  if (mainWindow && !WindowManagerPlaces()) mainWindow->activateWindow();
}

}  // namespace WindowPlacement

bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow) {
  if (!window || !mainWindow || !mainWindow->isVisible()) return false;
  WindowPlacement::PlaceClear(window, mainWindow, WindowPlacement::Side::Beside,
                              WindowPlacement::UnderManager::Always);
  return true;
}
