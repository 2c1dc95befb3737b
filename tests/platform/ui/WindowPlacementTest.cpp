// Where windows first appear without a window manager, and the main window's keys from the other windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "platform/ui/SharedShortcuts.h"
#include "platform/ui/WindowPlacement.h"

// The chart layer's widget as the placement knows it: by its class name (this library does not link it).
class TChart : public QWidget {
  Q_OBJECT
};

namespace {

using WindowPlacement::FreeSpot;

const QRect kScreen(0, 0, 1600, 1000);

TEST(FreeSpot, TakesTheFirstFreeSpotNearestThePreferredOneAndCoversLeastWhenNoneIsFree) {
  const QRect main(0, 0, 1142, 868);
  const QRect mainMenu(0, 0, 1142, 20);
  struct Case {
    const char* what;
    QSize size;
    std::vector<QRegion> keepClear;
    std::vector<QRect> shown;
    QPoint preferred;
    QPoint expected;
  };
  const Case cases[] = {
      {"fits beside", {420, 420}, {mainMenu, main}, {main}, {1142, 0}, {1142, 0}},
      {"fits below only", {753, 125}, {mainMenu, main}, {main}, {0, 868}, {0, 868}},
      {"below preferred, beside taken", {400, 120}, {mainMenu, main}, {main}, {0, 868}, {0, 868}},
      // Too tall for below and too wide for beside: as little of the main window as can be, bottom right.
      {"fits nowhere", {753, 200}, {mainMenu, main}, {main}, {0, 868}, {847, 800}},
      // Its menu matters more than any control.
      {"the menu first", {1600, 980}, {mainMenu, main}, {main}, {0, 0}, {0, 20}},
      // Larger than the screen: from the top left.
      {"larger than the screen", {1700, 1100}, {mainMenu, main}, {main}, {1142, 0}, {0, 0}},
      // Of two free spots, the one nearer the preferred corner.
      {"nearest the preference", {100, 100}, {}, {}, {700, 40}, {700, 40}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FreeSpot(c.size, kScreen, c.keepClear, c.shown, c.preferred), c.expected) << c.what;
}

TEST(FreeSpot, PilesOnFewerWindowsWhenEverySpotCoversSome) {
  // A window over the whole screen and a second one over its top left: a spot over the first alone wins,
  // however near the second the preference lies.
  const std::vector<QRect> shown = {kScreen, QRect(0, 0, 800, 500)};
  const QPoint at = FreeSpot({600, 500}, kScreen, {}, shown, {0, 0});
  EXPECT_FALSE(QRect(at, QSize(600, 500)).intersects(shown[1])) << at.x() << ", " << at.y();
}

// A main window of a program: a menu, a button row and a chart below.
struct MainWindow : QMainWindow {
  MainWindow() {
    Run = menuBar()->addMenu("Run");
    RunOnce = Run->addAction("Run Once");
    RunOnce->setShortcut(Qt::Key_F7);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    Button = new QPushButton("Run Once");
    Chart = new TChart;
    column->addWidget(Button);
    column->addWidget(Chart, 1);
    setCentralWidget(central);
    resize(1142, 860);
  }
  QMenu* Run;
  QAction* RunOnce;
  QPushButton* Button;
  TChart* Chart;
};

QRect GlobalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowPlacement::SetAvailableGeometry(kScreen);
    WindowPlacement::SetWindowManagerPlaces(false);
    main.move(0, 0);
    main.show();
  }
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  }
  MainWindow main;
};

TEST_F(Placement, TheControlAreaLeavesOutTheChartsAndTheMenuAreaIsTheMenuBar) {
  const QRegion controls = WindowPlacement::ControlArea(&main);
  EXPECT_TRUE(controls.intersects(GlobalRect(main.Button)));
  EXPECT_FALSE(controls.intersects(GlobalRect(main.Chart)));
  EXPECT_EQ(WindowPlacement::MenuArea(&main), QRegion(GlobalRect(main.menuBar())));
}

TEST_F(Placement, AWindowFirstShownAppearsBesideTheMainWindowOnceAndNotWhereAWindowManagerPlacesIt) {
  QWidget small;
  small.resize(420, 420);
  WindowPlacement::PlaceAtFirstShow(&small, [this] { return &main; });
  small.show();
  EXPECT_EQ(small.frameGeometry().topLeft(), QPoint(main.frameGeometry().right() + 1, 0));
  EXPECT_FALSE(small.frameGeometry().intersects(main.frameGeometry()));
  // Moved by the user and shown again: it stays where it was put.
  small.hide();
  small.move(300, 300);
  small.show();
  EXPECT_EQ(small.pos(), QPoint(300, 300));

  WindowPlacement::SetWindowManagerPlaces(true);
  QWidget managed;
  managed.resize(420, 420);
  managed.move(40, 50);
  WindowPlacement::PlaceAtFirstShow(&managed, [this] { return &main; });
  managed.show();
  EXPECT_EQ(managed.pos(), QPoint(40, 50));
}

TEST_F(Placement, AWindowTooLargeForTheRestOfTheScreenCoversChartsRatherThanTheMenuOrTheButtons) {
  QWidget large;
  large.resize(900, 700);
  WindowPlacement::PlaceClear(&large, &main, WindowPlacement::Side::Beside);
  large.show();
  EXPECT_FALSE(large.frameGeometry().intersects(GlobalRect(main.menuBar())));
  EXPECT_FALSE(large.frameGeometry().intersects(GlobalRect(main.Button)));
  EXPECT_TRUE(kScreen.contains(large.frameGeometry()));
}

TEST(SharedShortcuts, TheMainWindowsKeyActsFromAnotherWindowButNotOverItsOwnKeyOrAModalDialog) {
  MainWindow main;
  int runs = 0;
  QObject::connect(main.RunOnce, &QAction::triggered, [&] { ++runs; });
  QWidget other;
  QMainWindow ownKey;
  int own = 0;
  QAction* ownRun = ownKey.menuBar()->addMenu("Own")->addAction("Own F7");
  ownRun->setShortcut(Qt::Key_F7);
  QObject::connect(ownRun, &QAction::triggered, [&] { ++own; });
  for (QWidget* w : {static_cast<QWidget*>(&other), static_cast<QWidget*>(&ownKey)}) {
    ShareShortcuts({main.RunOnce}, w);
    w->show();
  }
  main.show();

  auto pressF7 = [](QWidget* active) {
    QApplication::setActiveWindow(active);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(active, &press);
  };
  pressF7(&other);
  EXPECT_EQ(runs, 1);
  pressF7(&ownKey);  // the window's own F7
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(own, 1);
  pressF7(&main);
  EXPECT_EQ(runs, 2);

  QDialog dialog(&other);
  dialog.setModal(true);
  dialog.show();
  pressF7(&dialog);
  EXPECT_EQ(runs, 2);
}

}  // namespace

#include "WindowPlacementTest.moc"
