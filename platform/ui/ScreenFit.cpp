#include "ScreenFit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "WindowPlacement.h"

namespace ScreenFit {

namespace {

constexpr const char* kPageAreaName = "pageScrollArea";

bool IsValueBox(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Whole content until told to scroll: its smallest size is then its page's, as if it were not there, so that
// on a large screen the window keeps the smallest size (and the pages the layout) they have always had.
class PageArea : public QScrollArea {
 public:
  explicit PageArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QLatin1String(kPageAreaName));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
  }

  void SetScrolls() {
    scrolls_ = true;
    updateGeometry();
    // The wheel now scrolls the page, and the page moves under a resting pointer: a list box or spin box
    // passing under it would take the turn as a change of its value (a device, a waveform). Only the box
    // being edited (holding the focus) takes the wheel; elsewhere it scrolls the page.
    if (widget())
      for (QWidget* w : widget()->findChildren<QWidget*>())
        if (IsValueBox(w)) w->installEventFilter(this);
  }

  QSize minimumSizeHint() const override {
    if (scrolls_ || !widget()) return QScrollArea::minimumSizeHint();
    return widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
  }

  // The page's own wish, not the area's usual cap of a few dozen lines, so that a window sized to its
  // content is as large as before.
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The area also watches its own scroll bars, which the turn passed on reaches.
    auto* box = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Wheel && box && IsValueBox(box) && !box->hasFocus()) {
      QCoreApplication::sendEvent(viewport(), event);
      return true;
    }
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  bool scrolls_ = false;
};

std::vector<PageArea*> PageAreas(QWidget* window) {
  std::vector<PageArea*> areas;
  for (QScrollArea* a : window->findChildren<QScrollArea*>(QLatin1String(kPageAreaName)))
    if (auto* page = dynamic_cast<PageArea*>(a)) areas.push_back(page);
  return areas;
}

}  // namespace

QSize FrameRoom(const QWidget* window) {
  const QMargins m = WindowPlacement::FrameMargins(window);
  return {m.left() + m.right(), m.top() + m.bottom()};
}

QWidget* ScrollingPage(QWidget* sheet) {
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  auto* area = new PageArea(sheet);
  auto* content = new QWidget;
  area->setWidget(content);
  // The page control's own background shows through, as it did before the page could scroll.
  content->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  column->addWidget(area);
  return content;
}

QScrollArea* PageScrollArea(QWidget* sheet) {
  if (!sheet) return nullptr;
  return dynamic_cast<PageArea*>(
      sheet->findChild<QScrollArea*>(QLatin1String(kPageAreaName), Qt::FindDirectChildrenOnly));
}

namespace {

void Fit(QWidget* window, QSize wanted, std::optional<QPoint> at, const QRect& screen) {
  // A floor for a screen that answers nonsense: the window stays a window.
  const QSize room = (screen.size() - FrameRoom(window)).expandedTo(QSize(320, 240));
  const QSize content = window->minimumSizeHint().expandedTo(window->minimumSize());
  const QSize whole = wanted.expandedTo(content);
  if (whole.width() <= room.width() && whole.height() <= room.height()) {
    if (at)
      window->setGeometry(QRect(*at, wanted));
    else
      window->resize(wanted);
    return;
  }

  for (PageArea* area : PageAreas(window)) {
    area->SetScrolls();
    // A page that is not the current one is hidden, and a hidden widget does not pass a change of its
    // smallest size up to its parent's layout: every level is told.
    for (QWidget* w = area->parentWidget(); w && w != window; w = w->parentWidget()) w->updateGeometry();
  }
  if (window->layout()) window->layout()->invalidate();
  window->setMinimumSize(content.boundedTo(room));
  const QSize fitted = whole.boundedTo(room);
  window->resize(fitted);
  if (at) {
    // The frame's corner, so that a manager's title bar stays on the screen too.
    const int x = std::clamp(at->x(), screen.left(),
                             std::max(screen.left(), screen.left() + room.width() - fitted.width()));
    const int y = std::clamp(at->y(), screen.top(),
                             std::max(screen.top(), screen.top() + room.height() - fitted.height()));
    WindowPlacement::MoveFrameTo(window, QPoint(x, y));
  }
}

}  // namespace

void FitMainWindow(QWidget* window, QSize wanted, std::optional<QPoint> at) {
  Fit(window, wanted, at, WindowPlacement::AvailableGeometry(window));
}

void FitInto(QWidget* window, const QRect& area) {
  if (window && area.isValid()) Fit(window, window->size(), std::nullopt, area);
}

}  // namespace ScreenFit
