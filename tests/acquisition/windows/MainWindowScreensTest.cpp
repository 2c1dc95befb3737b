// Clampdeck's main window on a laptop's screen: inside the screen, every tab chosen by a click, every control
// of every page reached by scrolling; on a desktop screen the size and layout it always had.
#include <QTabWidget>

#include "MainWindowFixture.h"
#include "ScreenFit.h"
#include "WindowPlacement.h"
#include "platform/ui/ReachableOnScreen.h"

namespace {

class MainWindowScreens : public MainWindowTest {
 protected:
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
    MainWindowTest::TearDown();
  }
  // A main window built and shown on `screen`, as Clampdeck starts on it.
  void ShowOn(const QRect& screen, bool manager) {
    WindowPlacement::SetAvailableGeometry(screen);
    WindowPlacement::SetWindowManagerPlaces(manager);
    form = std::make_unique<TDCForm1>();
    form->show();
    ReachableOnScreen::Settle();
  }
};

struct Screen {
  const char* name;
  QRect area;
  bool manager;
};

TEST_F(MainWindowScreens, OnALaptopScreenEveryTabAndControlIsReachable) {
  const Screen screens[] = {
      {"1280x800", QRect(0, 0, 1280, 800), false},
      {"1366x768", QRect(0, 0, 1366, 768), false},
      {"1280x800 under a window manager", QRect(0, 0, 1280, 800), true},
      {"1366x768 under a window manager", QRect(0, 0, 1366, 768), true},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    ShowOn(s.area, s.manager);
    ReachableOnScreen::ExpectAllReachable(form.get(), s.area, ScreenFit::FrameRoom());
    // "Vus, mV=", the lowest control of "Options", once out of reach below the screen's edge.
    form->ShowPage(DCUnit1::kOptions);
    ReachableOnScreen::Settle();
    QScrollArea* options = ScreenFit::PageScrollArea(form->TabSheet2);
    ASSERT_NE(options, nullptr);
    ReachableOnScreen::ScrollTo(options, form->DDSpinEdit30);
    ReachableOnScreen::Settle();
    EXPECT_EQ(ReachableOnScreen::SeenPart(form->DDSpinEdit30, s.area).size(), form->DDSpinEdit30->size());
  }
}

TEST_F(MainWindowScreens, OnADesktopScreenNothingChanges) {
  const Screen screens[] = {
      {"1920x1080", QRect(0, 0, 1920, 1080), false},
      {"1600x1000 under a window manager", QRect(0, 0, 1600, 1000), true},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    ShowOn(s.area, s.manager);
    // 1142 x 860 asked for, grown to the content's smallest height; no smaller size allowed than that.
    EXPECT_EQ(form->width(), 1142);
    EXPECT_EQ(form->size(), QSize(1142, 860).expandedTo(form->minimumSize()));
    EXPECT_GE(form->minimumHeight(), 860);
    ReachableOnScreen::ExpectNoPageScrolls(form.get());
  }
}

}  // namespace
