#pragma once
// What a user must still reach in a window on a given screen: the window inside the screen, every tab of
// every page control inside it and chosen by a click, every control of every page inside the screen once its
// page scrolls to it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <string>
#include <vector>

namespace ReachableOnScreen {

// A screen a window is tried on: its available area, and whether a window manager frames and places.
struct Screen {
  const char* name;
  QRect area;
  bool manager;
};

// Laptops' screens, smaller than the programs' larger windows, and desktop screens that hold them whole.
inline const Screen kLaptopScreens[] = {
    {"1280x800", QRect(0, 0, 1280, 800), false},
    {"1366x768", QRect(0, 0, 1366, 768), false},
    {"1280x800 under a window manager", QRect(0, 0, 1280, 800), true},
    {"1366x768 under a window manager", QRect(0, 0, 1366, 768), true},
};
inline const Screen kDesktopScreens[] = {
    {"1920x1080", QRect(0, 0, 1920, 1080), false},
    {"1600x1000 under a window manager", QRect(0, 0, 1600, 1000), true},
};

inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

inline QRect GlobalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

inline std::string Describe(const QWidget* w) {
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += QLatin1Char(' ') + w->objectName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w))
    name += QStringLiteral(" \"%1\"").arg(b->text());
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
      name += QStringLiteral(" in ") + p->objectName();
      break;
    }
  return name.toStdString();
}

// What a user clicks, types into or chooses from.
inline bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractItemView*>(w);
}

// The part of `w` a user sees: clipped by every scroll area it lies in, by the window and by the screen.
inline QRect SeenPart(const QWidget* w, const QRect& screen) {
  QRect seen = GlobalRect(w) & GlobalRect(w->window()) & screen;
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p)) seen &= GlobalRect(area->viewport());
  return seen;
}

// A click at the middle of tab `index`, as a user makes it.
inline void ClickTab(QTabBar* bar, int index) {
  const QPoint at = bar->tabRect(index).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(bar, &release);
  Settle();
}

// Scrolls `area` as a user does to see the whole of `w` (the area's own ensureWidgetVisible shows only the
// cursor of a text box).
inline void ScrollTo(QScrollArea* area, const QWidget* w) {
  const QRect r(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
  area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
}

// Every control now shown on `page` (or, for a null page, in `window` outside every page control), scrolled
// to where its page allows: seen whole where it fits its scroll area, at least a good part of it otherwise.
inline void ExpectControlsReachable(QWidget* window, QWidget* page, const QRect& screen) {
  QWidget* root = page ? page : window;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!IsControl(w) || !w->isVisible() || w->window() != window) continue;
    if (!page) {
      bool onAPage = false;
      for (const QWidget* p = w->parentWidget(); p && !onAPage; p = p->parentWidget())
        onAPage = qobject_cast<const QTabWidget*>(p) != nullptr;
      if (onAPage) continue;
    }
    // Inside an item view (its own scroll bars and viewport) or a spin edit's arrows: their owner counts.
    bool part = false;
    for (const QWidget* p = w->parentWidget(); p && p != root && !part; p = p->parentWidget())
      part = qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QLineEdit*>(p) ||
             qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p);
    if (part) continue;
    QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        ScrollTo(area, w);
        room = room.boundedTo(area->viewport()->size());
      }
    Settle();
    const QRect seen = SeenPart(w, screen);
    if (w->width() <= room.width() && w->height() <= room.height())
      EXPECT_EQ(seen.size(), w->size()) << Describe(w) << " is cut: " << seen.width() << "x" << seen.height();
    else
      EXPECT_GE(seen.width() * seen.height(), 40 * 20) << Describe(w) << " is hardly seen";
  }
}

// The whole check for one window on `screen`; `frame` is the room a window manager's frame takes.
inline void ExpectAllReachable(QWidget* window, const QRect& screen, QSize frame) {
  const QRect outer(window->geometry().topLeft(), window->geometry().size() + frame);
  EXPECT_TRUE(screen.contains(window->geometry()))
      << "window " << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
      << window->height();
  EXPECT_LE(outer.width(), screen.width());
  EXPECT_LE(outer.height(), screen.height());
  ExpectControlsReachable(window, nullptr, screen);
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible()) continue;
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
      SCOPED_TRACE(tabs->tabText(i).toStdString());
      const QRect tab(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size());
      EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << "tab behind the tab bar's edge";
      EXPECT_TRUE(screen.contains(tab)) << "tab off the screen";
      ClickTab(bar, i);
      ASSERT_EQ(tabs->currentIndex(), i) << "the click did not choose the tab";
      ExpectControlsReachable(window, tabs->widget(i), screen);
    }
  }
}

// No page of `window` scrolls when shown: the pages show whole, as on a screen that holds the window.
inline void ExpectNoPageScrolls(QWidget* window) {
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible()) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      Settle();
      for (QScrollArea* area : tabs->widget(i)->findChildren<QScrollArea*>()) {
        if (!area->isVisible()) continue;
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << Describe(area) << " on " << i;
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << Describe(area) << " on " << i;
      }
    }
  }
}

}  // namespace ReachableOnScreen
