// TForm1's pages at the window's own size (1209 x 860): every chart gets its share of its page with nothing
// empty above it, every legend lists every series of its chart, every tab of both page controls can be
// clicked without scrolling the tab bar, Chart6's buttons come and go with it, and no command resizes the
// window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/FCFiles.h"
#include "analysis/FCOptions.h"
#include "analysis/RCCellRecording.h"
#include "platform/chart/TChart.h"
#include "platform/ui/ReachableOnScreen.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/AcqStateReset.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/Unit1Table.h"
#include "viewer/Unit2.h"
#include "viewer/Unit3.h"
#include "viewer/Unit4.h"
#include "viewer/Unit7.h"

namespace {

constexpr int kForm1Width = 1209, kForm1Height = 860;

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QRect RectIn(const QWidget* w, const QWidget* ancestor) {
  return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// The empty height between the top of `chart` and the lowest content shown above it on `page` (or the page's
// top): what the user sees as a blank band over the chart. A widget stretched taller than it needs (a status
// label in a tall row) counts only with the height it needs.
int EmptyBandAbove(const TChart* chart, QWidget* page) {
  const QRect c = RectIn(chart, page);
  int lowest = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w == chart || !w->isVisible() || w->isAncestorOf(chart) || chart->isAncestorOf(w)) continue;
    const QRect r = RectIn(w, page);
    const bool overlapsColumns = r.left() < c.right() && r.right() > c.left();
    if (overlapsColumns && r.bottom() < c.top())
      lowest = std::max(lowest, r.top() + std::min(r.height(), std::max(w->sizeHint().height(), 0)));
  }
  return c.top() - lowest;
}

class Form1Pages : public ViewerFixture {
 protected:
  TForm1& StartShown() {
    Start();
    Settle();
    return F1();
  }
  QWidget* ShowPage(int page) {
    F1().PageControl1->setCurrentIndex(page);
    Settle();
    return F1().PageControl1->widget(page);
  }
};

// Each chart's height is at least half of an even share of its page's height among the charts stacked in its
// column, and the chart starts right under whatever is above it.
TEST_F(Form1Pages, EveryChartGetsItsShareOfItsPage) {
  TForm1& f = StartShown();
  ASSERT_EQ(f.width(), kForm1Width);
  ASSERT_EQ(f.height(), kForm1Height);
  struct Case {
    int page;
    TChart* chart;
    int stacked;  // charts one above another in its column
  };
  const Case cases[] = {
      {Unit1::kPlots, f.Chart1, 2},        {Unit1::kPlots, f.Chart2, 2},
      {Unit1::kLissajous, f.Chart3, 1},    {Unit1::kLissajous, f.Chart4, 1},
      {Unit1::kFiringClamp, f.Chart5, 3},  {Unit1::kFiringClamp, f.Chart7, 3},
      {Unit1::kFiringClamp, f.Chart8, 3},  {Unit1::kApproximate, f.Chart9, 1},
      {Unit1::kApproximate, f.Chart10, 1},
  };
  for (const Case& c : cases) {
    QWidget* page = ShowPage(c.page);
    SCOPED_TRACE(c.chart->objectName().toStdString());
    ASSERT_TRUE(c.chart->isVisible());
    EXPECT_GE(c.chart->height(), page->height() / (2 * c.stacked));
    EXPECT_LE(EmptyBandAbove(c.chart, page), 30);
  }
  // "Draw dI/dV" shows Chart6 under the two Lissajous charts: the three share the page.
  QWidget* page = ShowPage(Unit1::kLissajous);
  f.Chart6->show();
  Settle();
  for (TChart* c : {f.Chart3, f.Chart6}) {
    SCOPED_TRACE(c->objectName().toStdString());
    EXPECT_GE(c->height(), page->height() / 4);
    EXPECT_LE(EmptyBandAbove(c, page), 30);
  }
}

// The controls a user reads or clicks (charts, buttons and boxes, spin edits, lists, labels with text), shown
// on `page`; the parts inside a spin edit or a list are the control's own.
std::vector<QWidget*> ShownControls(QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const auto* label = qobject_cast<QLabel*>(w);
    const bool control = qobject_cast<TChart*>(w) || qobject_cast<QAbstractButton*>(w) ||
                         qobject_cast<QComboBox*>(w) || qobject_cast<TDDSpinEdit*>(w) ||
                         (label && !label->text().isEmpty());
    if (!control) continue;
    bool inner = false;
    for (QWidget* up = w->parentWidget(); up && up != page; up = up->parentWidget())
      inner = inner || qobject_cast<TDDSpinEdit*>(up) || qobject_cast<QComboBox*>(up);
    if (!inner) controls.push_back(w);
  }
  return controls;
}

// No control lies on another: a box laid over a chart cannot be clicked, a chart laid over a box hides it.
TEST_F(Form1Pages, NoControlCoversAnother) {
  TForm1& f = StartShown();
  for (int page = 0; page < f.PageControl1->count(); ++page) {
    for (bool chart6 : {false, true}) {
      f.Chart6->setVisible(chart6);
      QWidget* sheet = ShowPage(page);
      SCOPED_TRACE(f.PageControl1->tabText(page).toStdString() + (chart6 ? " with Chart6" : ""));
      const std::vector<QWidget*> controls = ShownControls(sheet);
      for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
          QWidget *a = controls[i], *b = controls[j];
          if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
          EXPECT_FALSE(RectIn(a, sheet).intersects(RectIn(b, sheet)))
              << a->objectName().toStdString() << " (" << a->metaObject()->className() << ") and "
              << b->objectName().toStdString() << " (" << b->metaObject()->className() << ")";
        }
    }
  }
}

// The series each chart lists in its legend, as the window names them; each entry lies inside the chart.
TEST_F(Form1Pages, EveryLegendListsEverySeriesOfItsChart) {
  TForm1& f = StartShown();
  f.Chart6->show();  // as "Draw dI/dV" does
  struct Case {
    int page;
    TChart* chart;
    std::vector<QString> titles;
  };
  const Case cases[] = {
      {Unit1::kPlots,
       f.Chart1,
       {"V, exp.", "V, simul.", "Pointer", "Spikes", "Vav", "WidthAP", "VT", "VAHP", "VAHPfast"}},
      {Unit1::kPlots, f.Chart2, {"Ireal, exp.", "Pointer", "I", "G", "Icom, exp."}},
      {Unit1::kLissajous, f.Chart3, {"I vs. V", "Ireal vs. V", "Ireal-Meander vs. Vm", "I vs. Vm"}},
      {Unit1::kLissajous, f.Chart4, {"V-dVdt"}},
      {Unit1::kLissajous, f.Chart6, {"dI/dVm", "dIreal/dVm at PosPulse"}},
      {Unit1::kFiringClamp, f.Chart5, {"V", "PulseV", "subV", "NegPulseDur", "VT", "dVdt", "Markers"}},
      {Unit1::kFiringClamp, f.Chart7, {"subV", "NegPulseDur", "VT", "PulseV-VT", "PulseV", "dVdt"}},
      {Unit1::kFiringClamp, f.Chart8, {"subV", "NegPulseDur", "VT", "PulseV-VT", "PulseV", "dVdt"}},
  };
  for (const Case& c : cases) {
    ShowPage(c.page);
    SCOPED_TRACE(c.chart->objectName().toStdString());
    ASSERT_TRUE(c.chart->isVisible());
    const TChartLayout L = c.chart->Layout(c.chart->rect());
    std::vector<QString> listed;
    for (const auto& [series, box] : L.legendItems) {
      listed.push_back(series->Title());
      EXPECT_TRUE(QRectF(c.chart->rect()).contains(box)) << series->Title().toStdString();
    }
    EXPECT_EQ(listed, c.titles);
  }
}

// Every tab of both page controls lies whole inside its tab bar, with no scroll arrows to reach it.
TEST_F(Form1Pages, EveryTabIsReachableWithoutScrolling) {
  TForm1& f = StartShown();
  for (QTabWidget* control : {f.PageControl1, f.PageControl2}) {
    SCOPED_TRACE(control->objectName().toStdString());
    QTabBar* bar = control->tabBar();
    const bool vertical =
        control->tabPosition() == QTabWidget::West || control->tabPosition() == QTabWidget::East;
    const int needed = vertical ? bar->sizeHint().height() : bar->sizeHint().width();
    const int room = vertical ? bar->height() : bar->width();
    EXPECT_LE(needed, room);
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
  }
}

// Chart6's buttons and its "Align to stimuli" belong to it: hidden while it is, shown when "Draw dI/dV" shows
// it.
TEST_F(Form1Pages, ChartSixsControlsFollowIt) {
  TForm1& f = StartShown();
  ShowPage(Unit1::kLissajous);
  const std::vector<QWidget*> companions = {f.Button26, f.Button28, f.Button29, f.CheckBox19};
  ASSERT_FALSE(f.Chart6->isVisible());
  for (QWidget* w : companions) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  f.Chart6->show();
  Settle();
  for (QWidget* w : companions) EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  // The buttons that draw stay where they are whether the chart is shown or not.
  EXPECT_TRUE(f.Button6->isVisible());
  EXPECT_TRUE(f.Button30->isVisible());
  f.Chart6->hide();
  Settle();
  for (QWidget* w : companions) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

// "Draw lattices" shows the two lattice frames in the charts' place; the window keeps its size.
TEST_F(Form1Pages, DrawingTheLatticesKeepsTheWindowsSize) {
  FCOptions::Form1 = {};
  std::string table;
  for (double I = -40; I <= 80; I += 40)
    for (double G = 0; G <= 4; G += 2) {
      const double row[] = {I, G, -60, 10 + 0.01 * I + 0.2 * G, -70 + 0.1 * I - 2 * G, -40, 2, 1};
      ASSERT_TRUE(FCFiles::AppendRow(table, row));
    }
  WriteText(AnalyzeFC::kCalibrationTable, table);
  TForm1& f = StartShown();
  QWidget* page = ShowPage(Unit1::kApproximate);
  f.Button25->click();  // "Draw lattices z1(I,G), z2(I,G)"
  Settle();
  ASSERT_TRUE(f.FrameLattice1->isVisible());
  EXPECT_EQ(f.width(), kForm1Width);
  EXPECT_EQ(f.height(), kForm1Height);
  // The frames fill the charts' place rather than hiding under the page's edge.
  for (QWidget* frame : {f.FrameLattice1, f.FrameLattice2})
    EXPECT_TRUE(page->rect().contains(RectIn(frame, page))) << frame->objectName().toStdString();
  f.Button9->click();  // "Draw approximated versus true z1, z2"
  Settle();
  EXPECT_EQ(f.width(), kForm1Width);
  EXPECT_EQ(f.height(), kForm1Height);
}

// "Show detailed options" brings the format box and five buttons into the top row, and a click on the memo
// hides it: the window keeps its size.
TEST_F(Form1Pages, ShowingAndHidingControlsKeepsTheWindowsSize) {
  TForm1& f = StartShown();
  f.Detailed1->trigger();
  ASSERT_TRUE(f.Detailed1->isChecked());
  f.Label4->show();  // "File  number =", shown by the other laboratory's readers
  for (int page = 0; page < f.PageControl1->count(); ++page) {
    ShowPage(page);
    SCOPED_TRACE(f.PageControl1->tabText(page).toStdString());
    EXPECT_TRUE(f.Button5->isVisible());
    EXPECT_EQ(f.width(), kForm1Width);
    EXPECT_EQ(f.height(), kForm1Height);
  }
  f.Memo1Click();
  Settle();
  EXPECT_EQ(f.width(), kForm1Width);
  EXPECT_EQ(f.height(), kForm1Height);
}

// A firing-clamp batch writes its status, the flaws, the recording's stimulus and the fitted equations into
// the window: the window keeps its size on every page.
TEST_F(Form1Pages, AFiringClampBatchKeepsTheWindowsSize) {
  for (int k = 0; k < 4; ++k)
    ASSERT_FALSE(RCCell::WriteRecording(k + 1, k < 2 ? -40 : 40, k % 2 ? 4 : 0, 400).empty());
  ASSERT_FALSE(RCCell::WriteRecording(5, 30, 2.5, 400).empty());
  ResetAcquisitionState();
  TForm1& f = StartShown();
  f.SetCalibrateMode();
  QListWidget* list = W().Form4->ListBox1;
  for (int row = 0; row < 4; ++row) list->item(row)->setSelected(true);
  ProcessSelectedFiles(W());
  f.ComboBox4->setCurrentIndex(1);  // a plane: four calibration recordings fit it
  f.SetApproximateMode();
  ClickRow(4);
  ASSERT_EQ(f.Label19->text(), AnalyzeFC::kStatusDone);
  for (int page = 0; page < f.PageControl1->count(); ++page) {
    ShowPage(page);
    SCOPED_TRACE(f.PageControl1->tabText(page).toStdString());
    EXPECT_EQ(f.width(), kForm1Width);
    EXPECT_EQ(f.height(), kForm1Height);
  }
}

// On a laptop's screen the window keeps inside the screen: every tab of both page controls is chosen by a
// click, every control of every page is reached by scrolling the page.
class Form1Screens : public Form1Pages {
 protected:
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
    Form1Pages::TearDown();
  }
  TForm1& StartOn(const QRect& screen, bool manager) {
    WindowPlacement::SetAvailableGeometry(screen);
    WindowPlacement::SetWindowManagerPlaces(manager);
    return StartShown();
  }
};

TEST_F(Form1Screens, OnALaptopScreenEveryTabAndControlIsReachable) {
  WriteRecording(1, 20);
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kLaptopScreens) {
    SCOPED_TRACE(s.name);
    TForm1& f = StartOn(s.area, s.manager);
    ClickRow(0);             // a recording in the charts, as a user has it
    f.Detailed1->trigger();  // the hidden buttons of the top row count too
    Settle();
    ReachableOnScreen::ExpectAllReachable(&f, s.area, ScreenFit::FrameRoom());
    EXPECT_EQ(f.x(), 26);
    // "Move all frames in left top corner" sizes every window to its content again: this one stays inside.
    f.Button20->click();
    Settle();
    EXPECT_TRUE(s.area.contains(f.geometry())) << f.width() << "x" << f.height();
    EXPECT_LE(f.height() + ScreenFit::FrameRoom().height(), s.area.height());
  }
}

// Every other window of Tracedeck, shown on a laptop's screen: its frame whole on the screen where the
// program places it, no larger than the screen where a manager does.
TEST_F(Form1Screens, OnALaptopScreenEveryOtherWindowIsWholeOnTheScreen) {
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kLaptopScreens) {
    SCOPED_TRACE(s.name);
    StartOn(s.area, s.manager);
    for (QWidget* w : {static_cast<QWidget*>(W().Form2.get()), static_cast<QWidget*>(W().Form3.get()),
                       static_cast<QWidget*>(W().Form4.get()), static_cast<QWidget*>(W().Form7.get()),
                       W().Form13.get(), W().Form5.get(), W().Form6.get(), W().Form8.get()}) {
      if (!w) continue;
      w->show();
      Settle();
      const QRect frame = WindowPlacement::Frame(w);
      const std::string what = w->windowTitle().toStdString() + " at " + std::to_string(frame.x()) + "," +
                               std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "x" +
                               std::to_string(frame.height());
      EXPECT_LE(frame.width(), s.area.width()) << what;
      EXPECT_LE(frame.height(), s.area.height()) << what;
      if (!s.manager) {
        EXPECT_TRUE(s.area.contains(frame)) << what;
      }
    }
  }
}

TEST_F(Form1Screens, OnADesktopScreenNothingChanges) {
  for (const ReachableOnScreen::Screen& s : ReachableOnScreen::kDesktopScreens) {
    SCOPED_TRACE(s.name);
    TForm1& f = StartOn(s.area, s.manager);
    EXPECT_EQ(f.size(), QSize(kForm1Width, kForm1Height));
    ReachableOnScreen::ExpectNoPageScrolls(&f);
  }
}

}  // namespace
