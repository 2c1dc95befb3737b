// Clampdeck's main window on a laptop's screen: inside the screen, every tab chosen by a click, every control
// of every page reached by scrolling; on a desktop screen the size and layout it always had.
#include <QTabWidget>
#include <string>
#include <vector>

#include "DCUnit2.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "DCUnit9.h"
#include "HHUnit18.h"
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

TEST_F(MainWindowScreens, OnALaptopScreenEveryTabAndControlIsReachable) {
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kLaptopScreens) {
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

// Clampdeck's other windows on a laptop's screen: each frame no larger than the screen, whole on it where
// the program places the window.
TEST_F(MainWindowScreens, OnALaptopScreenEveryOtherWindowIsWholeOnTheScreen) {
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kLaptopScreens) {
    SCOPED_TRACE(s.name);
    ShowOn(s.area, s.manager);
    WindowPlacement::KeepWindowsOnScreen();
    TDCForm2 signalWindow;
    TDCForm3 wizard(form.get());
    TDCForm4 devices;
    TDCForm9 calibration(form.get());
    THHForm18 channels;
    for (QWidget* w : std::vector<QWidget*>{&signalWindow, &wizard, &devices, &calibration, &channels}) {
      w->show();
      ReachableOnScreen::Settle();
      const QRect frame = WindowPlacement::Frame(w);
      const std::string what = std::string(w->metaObject()->className()) + " at " +
                               std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                               std::to_string(frame.width()) + "x" + std::to_string(frame.height());
      EXPECT_LE(frame.width(), s.area.width()) << what;
      EXPECT_LE(frame.height(), s.area.height()) << what;
      if (!s.manager) {
        EXPECT_TRUE(s.area.contains(frame)) << what;
      }
    }
    WindowPlacement::KeepWindowsOnScreen(false);
  }
}

TEST_F(MainWindowScreens, OnADesktopScreenNothingChanges) {
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kDesktopScreens) {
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
