// A main window whose pages are taller than a small screen: it keeps to the screen and its pages scroll;
// on a screen that holds it, it has the size, smallest size and layout it would have without the helper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "ReachableOnScreen.h"
#include "ScreenFit.h"
#include "WindowPlacement.h"

namespace {

// A strip of buttons over two pages, the first 900 px tall with a button at its foot; built with the helper
// or, to compare, without it.
class TallWindow : public QMainWindow {
 public:
  TallWindow(QSize wanted, std::optional<QPoint> at, bool fit = true) {
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    Strip = new QPushButton("Run");
    column->addWidget(Strip);
    Pages = new QTabWidget;
    column->addWidget(Pages, 1);
    setCentralWidget(central);
    for (int page = 0; page < 2; ++page) {
      auto* sheet = new QWidget;
      Pages->addTab(sheet, page == 0 ? "Tall" : "Short");
      auto* v = new QVBoxLayout(fit ? ScreenFit::ScrollingPage(sheet) : sheet);
      if (page == 0) {
        Choice = new QComboBox;
        Choice->addItems({"No card", "Card 1", "Card 2"});
        v->addWidget(Choice);
      }
      auto* filler = new QLabel("filler");
      filler->setMinimumSize(700, page == 0 ? 900 : 100);
      v->addWidget(filler);
      Foot[page] = new QPushButton("Foot");
      v->addWidget(Foot[page]);
    }
    if (fit) {
      ScreenFit::FitMainWindow(this, wanted, at);
    } else if (at) {
      setGeometry(QRect(*at, wanted));
    } else {
      resize(wanted);
    }
  }
  QPushButton* Strip;
  QTabWidget* Pages;
  QPushButton* Foot[2];
  QComboBox* Choice = nullptr;
};

// A turn of the mouse wheel down over `w`.
void WheelDown(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
}

class ScreenFitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  }
  std::unique_ptr<TallWindow> Shown(const QRect& screen, bool manager, QSize wanted, std::optional<QPoint> at,
                                    bool fit = true) {
    WindowPlacement::SetAvailableGeometry(screen);
    WindowPlacement::SetWindowManagerPlaces(manager);
    auto w = std::make_unique<TallWindow>(wanted, at, fit);
    w->show();
    ReachableOnScreen::Settle();
    return w;
  }
};

TEST_F(ScreenFitTest, ALargeScreenGetsTheWindowAsItWasBuilt) {
  // The same window built without the helper.
  auto plain = Shown(QRect(0, 0, 1920, 1200), false, QSize(800, 600), QPoint(26, 28), false);
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager);
    auto w = Shown(QRect(0, 0, 1920, 1200), manager, QSize(800, 600), QPoint(26, 28));
    // Grown to its content (the tall page) as a window without scrolling pages grows.
    EXPECT_EQ(w->pos(), QPoint(26, 28));
    EXPECT_GE(w->height(), 900);
    EXPECT_EQ(w->size(), plain->size());
    EXPECT_EQ(w->minimumSize(), plain->minimumSize());
    EXPECT_GE(w->minimumHeight(), 900);  // it cannot be made smaller than its content
    for (int page : {1, 0}) {
      w->Pages->setCurrentIndex(page);
      plain->Pages->setCurrentIndex(page);
      ReachableOnScreen::Settle();
      EXPECT_EQ(ReachableOnScreen::GlobalRect(w->Foot[page]).translated(-w->pos()),
                ReachableOnScreen::GlobalRect(plain->Foot[page]).translated(-plain->pos()));
    }
    ReachableOnScreen::ExpectNoPageScrolls(w.get());
  }
}

TEST_F(ScreenFitTest, ASmallScreenGetsAWindowInsideItWithScrollingPages) {
  struct Case {
    const char* name;
    QRect screen;
    bool manager;
    std::optional<QPoint> at;
    QPoint expectedAt;
  };
  const Case cases[] = {
      {"bare 1280x800", QRect(0, 0, 1280, 800), false, QPoint(26, 28), QPoint(26, 0)},
      {"manager 1366x768", QRect(0, 0, 1366, 768), true, QPoint(26, 28), QPoint(26, 0)},
      {"panel above, right of another screen", QRect(1920, 30, 1280, 770), true, QPoint(26, 28),
       QPoint(1920, 30)},
      {"not placed by the program", QRect(0, 0, 1024, 600), false, std::nullopt, QPoint(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Shown(c.screen, c.manager, QSize(800, 600), c.at);
    const QSize frame = ScreenFit::FrameRoom(w.get());
    // The frame the placement estimates, the one room for both.
    const QMargins estimate = WindowPlacement::FrameMargins(w.get());
    EXPECT_EQ(frame, QSize(estimate.left() + estimate.right(), estimate.top() + estimate.bottom()));
    EXPECT_EQ(frame.isEmpty(), !c.manager);
    EXPECT_EQ(w->pos(), c.expectedAt);
    EXPECT_EQ(w->height() + frame.height(), c.screen.height());
    EXPECT_EQ(w->minimumHeight() + frame.height(), c.screen.height());
    EXPECT_LT(w->width(), c.screen.width());
    ReachableOnScreen::ExpectAllReachable(w.get(), c.screen, frame);
    // The tall page scrolls to its foot; the short one does not scroll at all.
    QScrollArea* tall = ScreenFit::PageScrollArea(w->Pages->widget(0));
    QScrollArea* shortPage = ScreenFit::PageScrollArea(w->Pages->widget(1));
    ASSERT_NE(tall, nullptr);
    ASSERT_NE(shortPage, nullptr);
    w->Pages->setCurrentIndex(0);
    ReachableOnScreen::Settle();
    EXPECT_GT(tall->verticalScrollBar()->maximum(), 0);
    w->Pages->setCurrentIndex(1);
    ReachableOnScreen::Settle();
    EXPECT_EQ(shortPage->verticalScrollBar()->maximum(), 0);
  }
}

// The programs keep every window on the screen at its first show: a window fitted to a small screen under a
// manager whose frame is not known yet stays where the fit put its frame, the frame whole on the screen.
TEST_F(ScreenFitTest, AFittedWindowIsLeftWhereTheFitPutItsFrame) {
  WindowPlacement::KeepWindowsOnScreen();
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager);
    const QRect screen(0, 0, 1280, 800);
    auto w = Shown(screen, manager, QSize(800, 600), QPoint(26, 28));
    EXPECT_EQ(w->pos(), QPoint(26, 0));
    const QRect frame = WindowPlacement::Frame(w.get());
    EXPECT_EQ(frame.topLeft(), QPoint(26, 0));
    EXPECT_TRUE(screen.contains(frame)) << frame.y() << " .. " << frame.bottom();
  }
  WindowPlacement::KeepWindowsOnScreen(false);
}

// The wheel over a list box of a page that scrolls scrolls the page, unless the box is being edited; where
// the page does not scroll, the box takes the wheel as it always did.
TEST_F(ScreenFitTest, TheWheelScrollsAPageRatherThanChangeABoxPassingUnderThePointer) {
  struct Case {
    const char* name;
    QRect screen;
    bool focused;
    int index;      // the box's choice after the turn
    bool scrolled;  // the page moved
  };
  const Case cases[] = {
      {"small screen, box not edited", QRect(0, 0, 1280, 600), false, 0, true},
      {"small screen, box being edited", QRect(0, 0, 1280, 600), true, 1, false},
      {"large screen", QRect(0, 0, 1920, 1200), false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Shown(c.screen, false, QSize(800, 600), QPoint(0, 0));
    QApplication::setActiveWindow(w.get());
    if (c.focused) w->Choice->setFocus();
    ReachableOnScreen::Settle();
    ASSERT_EQ(w->Choice->hasFocus(), c.focused);
    QScrollArea* area = ScreenFit::PageScrollArea(w->Pages->widget(0));
    ASSERT_NE(area, nullptr);
    const int before = area->verticalScrollBar()->value();
    WheelDown(w->Choice);
    EXPECT_EQ(w->Choice->currentIndex(), c.index);
    EXPECT_EQ(area->verticalScrollBar()->value() > before, c.scrolled);
  }
}

TEST_F(ScreenFitTest, OnlyTheHelpersPagesCountAsScrollingPages) {
  QWidget sheet;
  EXPECT_EQ(ScreenFit::PageScrollArea(&sheet), nullptr);
  EXPECT_EQ(ScreenFit::PageScrollArea(nullptr), nullptr);
  QWidget* content = ScreenFit::ScrollingPage(&sheet);
  QScrollArea* area = ScreenFit::PageScrollArea(&sheet);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget(), content);
  EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
}

}  // namespace
