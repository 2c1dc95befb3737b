// Where windows first appear without a window manager, and the main window's keys from the other windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/OwnedWindows.h"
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

TEST(LargestFreeRect, LeavesEveryKeptRectangleInSightOnEachLaptopAndDesktopScreen) {
  // A main window's menu and run row at the top left, a wizard's buttons and status at the bottom right: a
  // window opened later gets the band between them (or the whole screen with nothing to spare).
  const QRect menu(0, 0, 150, 18), runRow(0, 22, 270, 50);
  struct Case {
    QRect screen;
    std::vector<QRect> keepClear;
    QRect expected;
  };
  const Case cases[] = {
      {{0, 0, 1280, 800}, {menu, runRow, {527, 675, 753, 125}}, {0, 72, 1280, 603}},
      {{0, 0, 1366, 768}, {menu, runRow, {613, 643, 753, 125}}, {0, 72, 1366, 571}},
      // The wizard under the main window: the band between the two is larger than the column beside it.
      {{0, 0, 1920, 1080}, {menu, runRow, {0, 861, 753, 125}}, {0, 72, 1920, 789}},
      // Beside the run row a taller area wins over the band under it.
      {{0, 0, 1280, 800}, {{0, 0, 270, 500}}, {270, 0, 1010, 800}},
      {{0, 0, 1280, 800}, {}, {0, 0, 1280, 800}},
      // Kept rectangles partly off the screen count only where they lie on it; a screen under a panel starts
      // lower.
      {{0, 26, 1280, 774}, {{-10, 0, 300, 60}}, {0, 60, 1280, 740}},
  };
  for (const Case& c : cases) {
    const QRect free = WindowPlacement::LargestFreeRect(c.screen, c.keepClear);
    EXPECT_EQ(free, c.expected) << c.screen.width() << "x" << c.screen.height() << ": " << free.x() << ", "
                                << free.y() << " " << free.width() << "x" << free.height();
    EXPECT_TRUE(c.screen.contains(free));
    for (const QRect& k : c.keepClear) EXPECT_FALSE(free.intersects(k));
  }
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

TEST_F(Placement, TheControlAreaLeavesOutTheChartsAndTheMenuAreaIsTheMenuBarsTitles) {
  const QRegion controls = WindowPlacement::ControlArea(&main);
  EXPECT_TRUE(controls.intersects(GlobalRect(main.Button)));
  EXPECT_FALSE(controls.intersects(GlobalRect(main.Chart)));
  // The menu's titles, not the empty rest of its bar.
  const QRect run = main.menuBar()->actionGeometry(main.Run->menuAction());
  EXPECT_EQ(WindowPlacement::MenuArea(&main),
            QRegion(run.translated(main.menuBar()->mapToGlobal(QPoint(0, 0)))));
  EXPECT_TRUE(GlobalRect(main.menuBar()).contains(WindowPlacement::MenuArea(&main).boundingRect()));
  EXPECT_LT(run.width(), main.menuBar()->width() / 4);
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

TEST(RoomFor, AWindowThatFitsNowhereWholeTakesTheSmallestFreeRoomThatHoldsItsSmallestSize) {
  // A menu across the top, a row of tabs across the middle, and a window opened before in the lower half.
  const QRegion menu(0, 0, 1000, 20), tabs(0, 400, 1000, 30), opened(0, 430, 600, 370);
  struct Case {
    const char* what;
    QSize size, least;
    std::vector<QRegion> levels;
    QRect expected;
  };
  const QRect screen(0, 0, 1000, 800);
  const Case cases[] = {
      {"fits whole: placed anywhere on the screen", {400, 300}, {100, 100}, {menu, tabs, opened}, screen},
      {"the smaller of the two halves", {600, 500}, {200, 200}, {menu, tabs}, {0, 430, 1000, 370}},
      {"beside the window opened before", {600, 500}, {200, 200}, {menu, tabs, opened}, {600, 430, 400, 370}},
      {"too wide to go beside it: the half above the tabs",
       {600, 500},
       {450, 370},
       {menu, tabs, opened},
       {0, 20, 1000, 380}},
      {"over the tabs rather than the menu",
       {600, 500},
       {200, 390},
       {menu, tabs, opened},
       {0, 20, 1000, 780}},
      {"taller than the screen", {600, 900}, {200, 850}, {menu, tabs, opened}, screen},
      // A small window the user can move gives up the tabs before the window the user opened before it.
      {"over the tabs rather than the window opened before",
       {600, 500},
       {200, 390},
       {menu, opened, tabs},
       {0, 20, 1000, 410}},
      {"beside the window opened before, over the tabs, where it is too tall for the half above them",
       {600, 500},
       {300, 420},
       {menu, opened, tabs},
       {600, 20, 400, 780}},
  };
  for (const Case& c : cases) {
    const QRect room = WindowPlacement::RoomFor(c.size, c.least, screen, c.levels);
    EXPECT_EQ(room, c.expected) << c.what << ": " << room.x() << ", " << room.y() << " " << room.width()
                                << "x" << room.height();
  }
  // Every free rectangle is clear and as large as it can be.
  const std::vector<QRect> kept = {QRect(0, 0, 1000, 20), QRect(0, 400, 1000, 30), QRect(0, 430, 600, 370)};
  const std::vector<QRect> free = WindowPlacement::FreeRects(screen, kept);
  EXPECT_EQ(free.size(), 2u);
  for (const QRect& r : free)
    for (const QRect& k : kept) EXPECT_FALSE(r.intersects(k));
}

// A window that puts itself somewhere in its own show handler, as a window with a position of its own does.
struct SelfPlacing : QWidget {
  QPoint at;
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (!e->spontaneous()) move(at);
  }
};

TEST(KeepOnScreen, MovesAWindowTheLeastThatPutsItsFrameWholeOnTheScreen) {
  WindowPlacement::SetAvailableGeometry(kScreen);
  struct Case {
    const char* what;
    bool manager;
    bool moved;  // the window was given a position of its own
    QPoint at;
    QSize size;
    QPoint expected;
  };
  // With a window manager whose frames are not known yet: an ordinary title bar (28) and border (4).
  const Case cases[] = {
      // The calibration signals beside the main window's group, 143 px past the right edge.
      {"past the right edge", false, true, {1105, 100}, {638, 400}, {962, 100}},
      {"past the bottom right corner", false, true, {1500, 900}, {300, 200}, {1300, 800}},
      {"above and left of the screen", false, true, {-40, -30}, {300, 200}, {0, 0}},
      {"whole already", false, true, {500, 300}, {300, 200}, {500, 300}},
      {"larger than the screen", false, true, {100, 50}, {1700, 1100}, {0, 0}},
      {"wider only", false, true, {100, 50}, {1700, 500}, {0, 50}},
      {"its frame past the edge", true, true, {1105, 100}, {630, 400}, {962, 100}},
      {"its frame past the bottom", true, true, {100, 700}, {400, 300}, {100, 668}},
      // The manager places a window that fits and asks for no position of its own; one too large for the
      // screen is pinned at its top left rather than centred off its edges.
      {"left to the manager", true, false, {0, 0}, {400, 300}, {0, 0}},
      {"too large for the manager", true, false, {0, 0}, {1700, 500}, {0, 0}},
  };
  for (const Case& c : cases) {
    WindowPlacement::SetWindowManagerPlaces(c.manager);
    QWidget w;
    w.resize(c.size);
    if (c.moved) w.move(c.at);
    WindowPlacement::KeepOnScreen(&w);
    EXPECT_EQ(w.pos(), c.expected) << c.what;
    EXPECT_EQ(w.size(), c.size) << c.what;  // never resized
    const bool pinned = c.moved || c.size.width() > kScreen.width() || c.size.height() > kScreen.height();
    EXPECT_EQ(w.testAttribute(Qt::WA_Moved), pinned) << c.what;
  }
  WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  WindowPlacement::SetAvailableGeometry(std::nullopt);
}

TEST(KeepOnScreen, EveryWindowIsWholeOnTheScreenAtItsFirstShowAfterItsOwnHandlersMovedIt) {
  WindowPlacement::SetAvailableGeometry(kScreen);
  WindowPlacement::SetWindowManagerPlaces(false);
  WindowPlacement::KeepWindowsOnScreen();
  SelfPlacing w;
  w.at = {1105, 700};
  w.resize(638, 400);
  w.show();
  // Moved in as far as it was out: against the right and bottom edges.
  EXPECT_EQ(w.frameGeometry().bottomRight(), kScreen.bottomRight());
  // Shown again where a user put it, partly off the screen: it stays there.
  w.hide();
  w.at = {1400, 900};
  w.show();
  EXPECT_EQ(w.pos(), QPoint(1400, 900));
  // Once switched off, a new window stays where its handler put it.
  WindowPlacement::KeepWindowsOnScreen(false);
  SelfPlacing later;
  later.at = {1105, 700};
  later.resize(638, 400);
  later.show();
  EXPECT_EQ(later.pos(), QPoint(1105, 700));
  WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  WindowPlacement::SetAvailableGeometry(std::nullopt);
}

TEST_F(Placement, AWindowPutBesideTheMainWindowGoesThereAlsoUnderAWindowManager) {
  WindowPlacement::SetWindowManagerPlaces(true);
  QWidget list;
  list.resize(300, 400);
  ASSERT_TRUE(PlaceBesideMainWindow(&list, &main));
  list.show();
  // Beside the main window's frame, whatever frame the manager gives either.
  const QRect mainFrame = WindowPlacement::Frame(&main);
  EXPECT_EQ(list.pos(), QPoint(mainFrame.right() + 1, 0));
  EXPECT_TRUE(kScreen.contains(WindowPlacement::Frame(&list)));
}

// Where the frame is not known yet (the platform tells none), the frame MoveFrameTo put somewhere is found
// there again, before and after the window shows, whether the window was made before the move or not.
TEST(MoveFrameTo, TheFrameStaysWhereItWasPutBeforeAndAfterTheWindowShows) {
  WindowPlacement::SetAvailableGeometry(kScreen);
  const QPoint corner(700, 0);
  for (const bool manager : {false, true})
    for (const bool madeBefore : {false, true}) {
      SCOPED_TRACE(std::string(manager ? "manager" : "no manager") + (madeBefore ? ", made before" : ""));
      WindowPlacement::SetWindowManagerPlaces(manager);
      QWidget w;
      w.resize(300, 400);
      if (madeBefore) w.winId();
      WindowPlacement::MoveFrameTo(&w, corner);
      EXPECT_EQ(WindowPlacement::Frame(&w).topLeft(), corner);
      w.show();
      const QRect frame = WindowPlacement::Frame(&w);
      EXPECT_EQ(frame.topLeft(), corner);
      EXPECT_TRUE(kScreen.contains(frame));
      // The window itself inside that frame.
      EXPECT_TRUE(frame.contains(w.geometry()));
      // Moved by other means since: its own geometry counts again.
      w.move(corner + QPoint(50, 60));
      EXPECT_TRUE(WindowPlacement::Frame(&w).contains(w.geometry()));
      EXPECT_NE(WindowPlacement::Frame(&w).topLeft(), corner);
    }
  WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  WindowPlacement::SetAvailableGeometry(std::nullopt);
}

TEST(PlaceClear, ThePartsMarkedKeptClearFirstComeBeforeEveryWholeWindow) {
  WindowPlacement::SetAvailableGeometry(kScreen);
  WindowPlacement::SetWindowManagerPlaces(false);
  // A window of controls over the whole screen, with a strip of run buttons at its top right, where the new
  // window would rather go: it covers as much of the controls anywhere, and never the strip.
  QWidget panel;
  panel.setGeometry(kScreen);
  auto* strip = new QPushButton("Run", &panel);
  strip->setGeometry(1400, 0, 200, 40);
  WindowPlacement::KeepClearFirst(&panel);
  WindowPlacement::KeepClearFirst(strip);
  panel.show();
  QWidget later;
  later.resize(800, 500);
  WindowPlacement::PlaceClear(&later, nullptr, WindowPlacement::Side::Beside);
  EXPECT_FALSE(WindowPlacement::Frame(&later).intersects(GlobalRect(strip)))
      << later.x() << ", " << later.y();
  EXPECT_TRUE(kScreen.contains(WindowPlacement::Frame(&later)));
  WindowPlacement::SetWindowManagerPlaces(std::nullopt);
  WindowPlacement::SetAvailableGeometry(std::nullopt);
}

TEST_F(Placement, TheMainWindowTakesTheKeyboardAtStartOnlyWhereNoWindowManagerGivesIt) {
  for (const bool manager : {true, false}) {
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    WindowPlacement::SetWindowManagerPlaces(manager);
    WindowPlacement::ActivateAtStart(&main);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow() == &main, !manager) << manager;
  }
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

namespace {

TEST_F(Placement, AnOwnedWindowIsAToolWindowTransientForItsOwnerWhileTheOwnerIsShown) {
  main.hide();
  QWidget list;
  OwnWindow(&main, &list);
  EXPECT_EQ(list.windowType(), Qt::Tool);
  // Shown before its owner: it stands alone until it is shown again.
  list.show();
  ASSERT_NE(list.windowHandle(), nullptr);
  EXPECT_EQ(list.windowHandle()->transientParent(), nullptr);
  list.hide();
  main.show();
  list.show();
  EXPECT_EQ(list.windowHandle()->transientParent(), main.windowHandle());
  // A second owned window of the same owner gets the same relation.
  QWidget warnings;
  OwnWindow(&main, &warnings);
  warnings.show();
  EXPECT_EQ(warnings.windowHandle()->transientParent(), main.windowHandle());
}

}  // namespace

#include "WindowPlacementTest.moc"
