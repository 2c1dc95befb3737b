// TForm1's option controls against their table: defaults, the copy into the run options, presets,
// compensation defaults, the small rules of the handlers, and bad inputs.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "platform/ui/RadioGroup.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/FrameLatticeForm.h"
#include "viewer/Unit1Table.h"
#include "viewer/Unit5Form.h"
#include "viewer/Unit6.h"
#include "viewer/Unit7.h"

using namespace Unit1;

TEST_F(ViewerFixture, AFreshWindowShowsEveryDefaultOfTheTable) {
  Start();
  for (const OptionRow& r : OptionRows()) {
    SCOPED_TRACE(r.name);
    if (r.kind == CtlKind::Check) {
      EXPECT_EQ((F1().*r.check)->isChecked(), r.value != 0);
    } else {
      TDDSpinEdit* e = F1().*r.spin;
      EXPECT_DOUBLE_EQ(e->GetValue(), r.value);
      EXPECT_EQ(e->StrDecimals, r.decimals);
      EXPECT_DOUBLE_EQ(e->Increment, r.step);
      EXPECT_EQ(e->isEnabled(), r.enabled);
    }
  }
  // Controls outside the table are checked one by one against the values their window starts with.
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit41->GetValue(), 8888888);
  EXPECT_EQ(F1().ComboBox5->currentIndex(), 4);
  EXPECT_EQ(F1().ComboBox4->currentIndex(), 2);
  EXPECT_EQ(F1().ComboBox3->currentIndex(), 1);
  EXPECT_EQ(F1().RadioGroup1->ItemIndex(), -1);
  EXPECT_TRUE(F1().Sketchview1->isChecked());
  // The working copy of "ListOfFiles" belongs to the window and is never shown.
  EXPECT_EQ(F1().ListBox2->window(), &F1());
  EXPECT_TRUE(F1().ListBox2->isHidden());
}

// Only spin rows that carry a `real` accessor into ViewerOptions are tried, so check boxes and
// integer spins are left to other tests.
TEST_F(ViewerFixture, EveryTypedValueReachesItsOptionAndStaysInTheControl) {
  Start();
  int seen = 0;
  for (const OptionRow& r : OptionRows()) {
    if (r.kind != CtlKind::Spin || !r.real) continue;
    // "Smpl" is limited to the sweeps loaded and "End, ms" kept 10 ms after the start by their handlers.
    if (r.spin == &TForm1::DDSpinEdit2 || r.spin == &TForm1::DDSpinEdit27) continue;
    SCOPED_TRACE(r.name);
    TDDSpinEdit* e = F1().*r.spin;
    // Each row gets a different value (7.25, 8.25, 9.25, ...), so a row whose accessor read
    // another control's option would see the wrong number and fail.
    const double typed = 7.25 + seen;
    e->setText(QString::number(typed));
    // Options() reads the controls at the moment it is called, so the value must already be in the
    // option record right after setText, with no other event.
    Main::ViewerOptions o = F1().Options();
    EXPECT_DOUBLE_EQ(r.real(o), typed);
    EXPECT_DOUBLE_EQ(e->GetValue(), typed);
    ++seen;
  }
  // The count guards against the table shrinking, or the filter above skipping most rows, without
  // anyone noticing.
  EXPECT_GE(seen, 15);
  // The check boxes reach theirs too.
  F1().CheckBox25->setChecked(true);
  F1().CheckBox13->setChecked(false);
  const Main::ViewerOptions o = F1().Options();
  EXPECT_TRUE(o.FI.nuLastLastTwoThirds);
  EXPECT_FALSE(o.ShowCommand);
}

TEST_F(ViewerFixture, PresetsCompensationDefaultsAndExclusiveBoxes) {
  Start();
  // Preset 1 ticks CheckBox7 and fills five spin edits; preset 0 clears CheckBox7 and sets
  // DDSpinEdit14 to -35 but does not touch DDSpinEdit19.
  F1().RadioGroup1->SetItemIndex(1);
  EXPECT_TRUE(F1().CheckBox7->isChecked());
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit19->GetValue(), 10);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit14->GetValue(), -15);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit11->GetValue(), 5);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit12->GetValue(), 2);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit20->GetValue(), 1);
  // DDSpinEdit19 is moved off its preset value first, so the check after preset 0 can tell "left
  // alone" from "set again".
  F1().DDSpinEdit19->SetValue(4);
  F1().RadioGroup1->SetItemIndex(0);
  EXPECT_FALSE(F1().CheckBox7->isChecked());
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit19->GetValue(), 4);  // "Default" leaves it
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit14->GetValue(), -35);

  // Form5 is held through its base type; the cast reaches its spin edits, and ASSERT stops the
  // test before a null pointer is used.
  auto* form5 = dynamic_cast<TForm5*>(W().Form5.get());
  ASSERT_NE(form5, nullptr);
  form5->DDSpinEdit3->SetValue(-60);  // "VI"
  form5->DDSpinEdit5->SetValue(5);    // "Offset current"
  // One click on CheckBox20 overwrites the two Form5 values just typed (-60 becomes -71, 5 becomes
  // 0), sets ComboBox5 and three spin edits, and disables four edits. A second click enables them
  // again but leaves DDSpinEdit21 at 15.
  F1().CheckBox20->click();
  EXPECT_EQ(F1().ComboBox5->currentIndex(), 4);
  EXPECT_DOUBLE_EQ(form5->DDSpinEdit3->GetValue(), -71);
  EXPECT_DOUBLE_EQ(form5->DDSpinEdit5->GetValue(), 0);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit21->GetValue(), 15);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit37->GetValue(), 0.8);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit28->GetValue(), 60);
  for (TDDSpinEdit* e : {F1().DDSpinEdit28, F1().DDSpinEdit29, F1().DDSpinEdit34, F1().DDSpinEdit35})
    EXPECT_FALSE(e->isEnabled());
  F1().CheckBox20->click();
  for (TDDSpinEdit* e : {F1().DDSpinEdit28, F1().DDSpinEdit29, F1().DDSpinEdit34, F1().DDSpinEdit35})
    EXPECT_TRUE(e->isEnabled());
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit21->GetValue(), 15);

  // CheckBox24 and CheckBox25 exclude each other: ticking 24 after 25 clears 25.
  F1().CheckBox25->click();
  F1().CheckBox24->click();
  EXPECT_TRUE(F1().CheckBox24->isChecked());
  EXPECT_FALSE(F1().CheckBox25->isChecked());
  F1().CheckBox21->click();
  EXPECT_TRUE(F1().DDSpinEdit30->isEnabled());
  F1().CheckBox21->click();
  EXPECT_FALSE(F1().DDSpinEdit30->isEnabled());

  // Calibrate mode clears CheckBox14, ticks CheckBox11, clears CheckBox12 and bolds Button17.
  // Approximate mode ticks CheckBox14 again and moves the bold font to Button18.
  F1().CheckBox14->setChecked(true);
  F1().SetCalibrateMode();
  EXPECT_FALSE(F1().CheckBox14->isChecked());
  EXPECT_TRUE(F1().CheckBox11->isChecked());
  EXPECT_FALSE(F1().CheckBox12->isChecked());
  EXPECT_TRUE(F1().Button17->font().bold());
  F1().SetApproximateMode();
  EXPECT_TRUE(F1().CheckBox14->isChecked());
  EXPECT_TRUE(F1().Button18->font().bold());
  EXPECT_FALSE(F1().Button17->font().bold());

  // Double clicks set their controls to 0.
  for (const OptionRow& r : OptionRows()) {
    // Only rows whose dblClickValue is set take part; each is put at 3 first, so a handler that
    // did nothing would fail the check.
    if (!IsSet(r.dblClickValue)) continue;
    (F1().*r.spin)->SetValue(3);
    (F1().*r.spin)->OnDblClick();
    EXPECT_DOUBLE_EQ((F1().*r.spin)->GetValue(), 0) << r.name;
  }
}

TEST_F(ViewerFixture, SketchPlottingPointSizesAndDetailedOptions) {
  Start();
  // Sketchview1 switches DDSpinEdit3 between 1 and 33. A double click then takes 33 to 1 and 1 to
  // 30.
  F1().Sketchview1->trigger();  // F3
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit3->GetValue(), 1);
  EXPECT_FALSE(F1().Sketchview1->isChecked());
  F1().Sketchview1->trigger();
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit3->GetValue(), 33);
  EXPECT_TRUE(F1().Sketchview1->isChecked());
  F1().DDSpinEdit3->OnDblClick();
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit3->GetValue(), 1);
  F1().DDSpinEdit3->OnDblClick();
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit3->GetValue(), 30);

  // The size is read before the steps because the expected value is relative: after 1 then 2,
  // series 6's pointer ends 3 larger than it began.
  const int before = F1().Series(6)->Pointer().HorizSize;
  F1().DDSpinEdit24->SetValue(1);
  F1().DDSpinEdit24->SetValue(2);
  EXPECT_EQ(F1().Series(6)->Pointer().HorizSize, before + 3);
  // Large and negative inputs keep the pointer size between 0 and 100: 100 then 99 leaves it above
  // 50, and -100 gives exactly 0.
  F1().DDSpinEdit24->SetValue(100);
  F1().DDSpinEdit24->SetValue(99);
  EXPECT_GT(F1().Series(6)->Pointer().HorizSize, 50);
  EXPECT_LE(F1().Series(6)->Pointer().HorizSize, 100);
  F1().DDSpinEdit24->SetValue(-100);
  EXPECT_EQ(F1().Series(6)->Pointer().HorizSize, 0);

  // isVisibleTo is used because the window need not be mapped; it checks only the visibility flags
  // set by Detailed1.
  F1().Detailed1->trigger();
  EXPECT_TRUE(F1().ComboBox2->isVisibleTo(&F1()));
  EXPECT_TRUE(F1().Button3->isVisibleTo(&F1()));
  F1().Detailed1->trigger();
  EXPECT_FALSE(F1().ComboBox2->isVisibleTo(&F1()));

  // A switched-off series comes back with "Activate all curves".
  F1().Series(1)->SetActive(false);
  F1().Activateallcurves1->trigger();
  EXPECT_TRUE(F1().Series(1)->Active());
  // A hook not set leaves its items disabled; set, they work.
  const auto approximate = Main::TheHooks().ApproximateAndWriteEquations;
  Main::TheHooks().ApproximateAndWriteEquations = {};
  F1().HooksChanged();
  EXPECT_FALSE(F1().Button8->isEnabled());
  Main::TheHooks().ApproximateAndWriteEquations = approximate;
  F1().HooksChanged();
  EXPECT_EQ(F1().Button8->isEnabled(), static_cast<bool>(approximate));
}

TEST_F(ViewerFixture, SmplIsLimitedToTheSweepsLoaded) {
  // The three recordings stimulate at 0, 20 and 40 pA. Row 2 is the 40 pA one, the source of the 8
  // in DDSpinEdit8.
  WriteRecording(1, 0);
  WriteRecording(2, 20);
  WriteRecording(3, 40);
  Start();
  F1().DDSpinEdit2->SetValue(5);  // no sweeps yet
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit2->GetValue(), 1);
  ClickRow(0);
  // A shift click after selecting row 0 selects rows 0 to 2, which loads three sweeps.
  ClickRow(2, Qt::ShiftModifier);
  ASSERT_EQ(Init::NumberOfSweeps, 3);
  // 9 is above the three sweeps and 0 below the first; both are clamped to 3 and 1, and
  // CurrentSweep follows the clamped value.
  F1().DDSpinEdit2->SetValue(9);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit2->GetValue(), 3);
  EXPECT_EQ(Init::CurrentSweep, 3);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit8->GetValue(), 8);  // 40 pA / 5 nS
  F1().DDSpinEdit2->SetValue(0);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit2->GetValue(), 1);
  EXPECT_EQ(Init::CurrentSweep, 1);
}

namespace {
// An empty series counts as finite; the callers also check the point count when that matters.
bool AllFinite(const TChartSeries* s) {
  for (int k = 0; k < s->Count(); ++k)
    if (!std::isfinite(s->XValue(k)) || !std::isfinite(s->YValue(k))) return false;
  return true;
}
}  // namespace

// Row 1 is the 40 pA recording. Each case starts from the same baseline (Skip 30, filter off,
// scale 0.1, 2 iterations, series 1 and the message memo emptied, no selection), applies one
// input, then clicks the row.
TEST_F(ViewerFixture, BadInputsAreRefusedOrLimitedWithoutHarm) {
  WriteRecording(1, 20);
  WriteRecording(2, 40);
  Start();
  struct Case {
    const char* what;
    std::function<void(TForm1&)> set;
    bool drawn;  // the sweep is read and drawn
    // The text that must appear in Form7's memo when the sweep is refused; it is not checked for
    // drawn cases.
    const char* message;
  };
  const std::vector<Case> cases = {
      {"Skip 0", [](TForm1& f) { f.DDSpinEdit3->SetValue(0); }, true, ""},
      {"Skip -5", [](TForm1& f) { f.DDSpinEdit3->SetValue(-5); }, true, ""},
      {"Skip 1e12", [](TForm1& f) { f.DDSpinEdit3->SetValue(1e12); }, false, "\"Skip\""},
      {"Filter scale 0",
       [](TForm1& f) {
         f.CheckBox17->setChecked(true);
         f.DDSpinEdit18->SetValue(0);
       },
       false, "\"Filter scale\""},
      {"Filter scale -1",
       [](TForm1& f) {
         f.CheckBox17->setChecked(true);
         f.DDSpinEdit18->SetValue(-1);
       },
       false, "\"Filter scale\""},
      {"Filter scale 0.01 at 0.05",
       [](TForm1& f) {
         f.CheckBox17->setChecked(true);
         f.DDSpinEdit18->SetValue(0.01);
       },
       true, ""},
      {"Iterations 1e12",
       [](TForm1& f) {
         f.CheckBox17->setChecked(true);
         f.DDSpinEdit19->SetValue(1e12);
       },
       false, "\"Iterations\""},
      {"tau_filt -1", [](TForm1& f) { f.DDSpinEdit36->SetValue(-1); }, true, ""},
      {"n_Draw 0", [](TForm1& f) { f.DDSpinEdit1->SetValue(0); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    F1().DDSpinEdit3->SetValue(30);
    F1().CheckBox17->setChecked(false);
    F1().DDSpinEdit18->SetValue(0.1);
    F1().DDSpinEdit19->SetValue(2);
    F1().Series(1)->Clear();
    W().Form7->Memo1->clear();
    // Without clearing the selection, the click could find row 1 already selected from the case
    // before.
    W().Form4->ListBox1->clearSelection();
    c.set(F1());
    ClickRow(1);
    if (c.drawn) {
      EXPECT_GT(F1().Series(1)->Count(), 0);
    } else {
      EXPECT_EQ(F1().Series(1)->Count(), 0);
      EXPECT_TRUE(W().Form7->Memo1->toPlainText().contains(c.message))
          << W().Form7->Memo1->toPlainText().toStdString();
    }
    // Whether the sweep is drawn or refused, none of these series may hold NaN or infinity.
    for (int k : {1, 2, 18, 19, 31}) EXPECT_TRUE(AllFinite(F1().Series(k)));
    // The dI/dV drawing runs after every case too, so a bad input that reaches it through the
    // options is caught in series 10, 11 and 25.
    F1().TabSheet3Show();
    F1().StartRun([] { Main::DrawDIdV(); });
    for (int k : {10, 11, 25}) EXPECT_TRUE(AllFinite(F1().Series(k)));
  }
}

TEST_F(ViewerFixture, ADoubleClickOnALatticeLegendCopiesIt) {
  Start();
  for (QWidget* frame : {F1().FrameLattice1, F1().FrameLattice2}) {
    // The frames are listed as QWidget pointers, so they are cast back to reach their legend
    // charts.
    TChart* legend = static_cast<TFrameLattice*>(frame)->Chart2;
    // The clipboard is cleared before each frame, so an image left by the first legend cannot pass
    // for the second.
    QGuiApplication::clipboard()->clear();
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), legend->mapToGlobal(QPointF(5, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(legend, &e);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), legend->size());
  }
}

TEST_F(ViewerFixture, TheFlawThresholdReadsAsOneSentenceUnderItsCaption) {
  Start();
  ASSERT_NE(F1().Label21, nullptr);
  // The text is compared character for character, including its inner run of spaces.
  EXPECT_EQ(F1().Label21->text(), " if V discontinuity >                    mV");
  EXPECT_EQ(F1().Label21->window(), &F1());
  // Geometry and isVisible mean something only once the window is shown on this page and its
  // layout has run, hence processEvents.
  F1().PageControl1->setCurrentIndex(Unit1::kFiringClamp);
  F1().show();
  QApplication::processEvents();
  EXPECT_TRUE(F1().Label20->isVisible());
  EXPECT_TRUE(F1().Label21->isVisible());
  // The three labels must stack top to bottom without overlapping.
  EXPECT_LT(F1().Label20->geometry().bottom(), F1().Label21->geometry().top());
  EXPECT_LT(F1().Label21->geometry().bottom(), F1().Label22->geometry().top());
}

TEST_F(ViewerFixture, TheAxisButtonsCopyTheirReferenceAxisAndAutoGivesItBack) {
  Start();
  auto* form6 = dynamic_cast<TForm6*>(W().Form6.get());
  ASSERT_NE(form6, nullptr);
  auto range = [](TChart* c) { return std::make_pair(c->BottomAxis().Minimum(), c->BottomAxis().Maximum()); };
  F1().Chart2->BottomAxis().SetMinMax(10, 20);
  // Copying the range also turns Chart1's automatic scaling off; otherwise the copied minimum and
  // maximum would not be kept.
  F1().Button12->click();  // "Adjust scales to current plot" on the potential chart
  EXPECT_EQ(range(F1().Chart1), std::make_pair(10.0, 20.0));
  EXPECT_FALSE(F1().Chart1->BottomAxis().Automatic());
  F1().Chart1->BottomAxis().SetMinMax(-5, 5);
  F1().Button11->click();  // "Adjust scales to voltage plot" on the current chart
  EXPECT_EQ(range(F1().Chart2), std::make_pair(-5.0, 5.0));

  // The firing-clamp chart takes the current window's chart, which is shown; the dI/dV chart takes it over.
  form6->Chart6->BottomAxis().SetMinMax(30, 40);
  F1().Button15->click();
  EXPECT_TRUE(form6->isVisible());
  EXPECT_EQ(range(F1().Chart5), std::make_pair(30.0, 40.0));
  F1().Button26->click();
  EXPECT_EQ(range(F1().Chart6), std::make_pair(30.0, 40.0));
  // The current window's "Adjust scales to voltage plot" takes the main window's current chart.
  form6->Button11->click();
  EXPECT_EQ(range(form6->Chart6), std::make_pair(-5.0, 5.0));

  // Each "Auto" button gives its own chart's bottom axis back to automatic scaling, whatever range
  // the copies above left on it.
  for (auto [button, chart] :
       {std::pair{F1().Button13, F1().Chart1}, std::pair{F1().Button14, F1().Chart2},
        std::pair{F1().Button16, F1().Chart5}, std::pair{F1().Button28, F1().Chart6}}) {
    button->click();
    EXPECT_TRUE(chart->BottomAxis().Automatic()) << button->objectName().toStdString();
  }
}
