/*
 * Tests TDDSpinEdit, a numeric text field with step buttons. It formats values from StrWidth and
 * StrDecimals and reads text back through GetValue or TextToValue, which follow one of two rules
 * picked by the static switch DDSpinEdit::TracedeckGetValue. The tests also cover key filtering
 * with beeps, stepping by arrows and buttons, clamping to MinValue and MaxValue when focus leaves,
 * context-menu paste, change hooks and Apply. The fixture counts beeps, OnChange and OnClickChange
 * calls in its own fields so each case can check them. Key and Focus deliver events synchronously
 * through QApplication::sendEvent, so most tests need no shown window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <clocale>
#include <cmath>
#include <limits>

#include "CommaLocale.h"
#include "platform/ui/Beep.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/ViewerOptionsKept.h"

namespace {

class DDSpinEditTest : public ::testing::Test {
 public:
  // The switch is static and one test sets it to true, so it is reset here before every test
  // rather than relied on from an earlier one.
  void SetUp() override {
    // Clampdeck's reading unless a test switches to Tracedeck's.
    DDSpinEdit::TracedeckGetValue = false;
    // SetHook returns the hook it replaces; TearDown puts it back so the lambda capturing this
    // never outlives the fixture.
    previousBeep_ = Beep::SetHook([this] { ++beeps; });
    edit.OnChange = [this] { ++changes; };
    edit.OnClickChange = [this] { ++clickChanges; };
  }
  void TearDown() override { Beep::SetHook(previousBeep_); }

  // Sends both press and release; the text argument carries the typed character, while keys like
  // Up or Left need only the key code.
  void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit, &release);
  }
  void Focus(QEvent::Type type, Qt::FocusReason reason) {
    QFocusEvent e(type, reason);
    QApplication::sendEvent(&edit, &e);
  }

  // Declared before edit, so it is constructed before the control and destroyed after it.
  ViewerOptionsKept options_;
  TDDSpinEdit edit;
  int beeps = 0;
  int changes = 0;
  int clickChanges = 0;

 private:
  std::function<void()> previousBeep_;
};

TEST_F(DDSpinEditTest, StartsAsAnUnlimitedZero) {
  // A comma locale is put in use first, and the expectations below require that LC_NUMERIC still
  // reads "C" after a control is built and that formatting keeps the point.
  ASSERT_NE(UseACommaLocale(), nullptr) << kNoCommaLocale;
  TDDSpinEdit fresh;
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(fresh.text(), "0");
  EXPECT_EQ(fresh.GetValue(), 0.0);
  EXPECT_EQ(fresh.StrWidth, 2);
  EXPECT_EQ(fresh.StrDecimals, 2);
  EXPECT_EQ(fresh.Increment, 1.0);
  EXPECT_TRUE(fresh.EditorEnabled);
  // Two decimals round -12345.678 to -12345.68, and width 2 is too narrow, so the text simply
  // widens.
  fresh.SetValue(-12345.678);  // MinValue = MaxValue = 0: nothing is limited
  EXPECT_EQ(fresh.text(), "-12345.68");
}

TEST_F(DDSpinEditTest, FormatsAndReadsBack) {
  struct Case {
    int width, decimals;
    double value;
    const char* text;
    double readBack;
  };
  // Width pads with leading blanks and decimals round: 2.6 at width 2 and 0 decimals becomes " 3".
  // -0.04 at one decimal prints "-0.0", which reads back as a zero that EXPECT_EQ takes as equal
  // to 0.
  const Case cases[] = {
      {2, 0, 2.6, " 3", 3},
      {2, 0, 123.4, "123", 123},  // the field widens
      {6, 2, -1.5, " -1.50", -1.5},
      {2, 2, 0, "0.00", 0},
      {10, 3, 3.14159, "     3.142", 3.142},  // several leading blanks still read back as the value
      {8, 1, -0.04, "    -0.0", 0},
      {0, 3, 1e6, "1000000.000", 1e6},
  };
  for (const Case& c : cases) {
    edit.StrWidth = c.width;
    edit.StrDecimals = c.decimals;
    edit.SetValue(c.value);
    EXPECT_EQ(edit.text().toStdString(), c.text) << c.value;
    EXPECT_EQ(edit.GetValue(), c.readBack) << c.text;
  }
}

TEST(DDSpinEditText, TextToValue) {
  struct Case {
    const char* text;
    double clampdeck, tracedeck;
  };
  // The two rules differ only on "12 ": Clampdeck's rejects the trailing blank and Tracedeck's
  // reads 12. Overflow ("1e400"), nan, inf, a comma, hex and trailing letters all give the
  // fallback under both.
  const double m = -7;  // MinValue, the reading of text that is not a number
  const Case cases[] = {
      {"", m, m},          {" ", m, m},      {"   ", m, m},
      {"12 5", m, m},      {"12 ", m, 12},   {"   7.25", 7.25, 7.25},
      {"abc", m, m},       {"-", m, m},      {".", m, m},
      {"+3", 3, 3},        {".5", 0.5, 0.5}, {"-2.", -2, -2},
      {"1e3", 1000, 1000}, {"1e400", m, m},  {"nan", m, m},
      {"inf", m, m},       {"1,5", m, m},    {"0x10", m, m},
      {"12.5abc", m, m},   {"--1", m, m},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DDSpinEdit::TextToValue(c.text, m, false), c.clampdeck) << '"' << c.text << '"';
    EXPECT_EQ(DDSpinEdit::TextToValue(c.text, m, true), c.tracedeck) << '"' << c.text << '"';
  }
}

TEST_F(DDSpinEditTest, GetValueFollowsTheProgramSwitchAndIsNotClamped) {
  // With limits 1..5, "9 " reads as MinValue 1 under the first rule and as 9 under the second, so
  // GetValue never clamps.
  edit.MinValue = 1;
  edit.MaxValue = 5;
  edit.setText("9 ");
  EXPECT_EQ(edit.GetValue(), 1);
  DDSpinEdit::TracedeckGetValue = true;
  EXPECT_EQ(edit.GetValue(), 9);
}

TEST_F(DDSpinEditTest, KeysAreFilteredWithABeep) {
  struct Case {
    const char* what;
    bool editorEnabled, readOnly;
    int cursor;
    int key;
    QString keyText;
    Qt::KeyboardModifiers mods;
    const char* after;
    int beeps;
  };
  const auto none = Qt::NoModifier;
  // Each case starts from "1.00" with the caret at cursor. Paste inserts the clipboard "42" at
  // position 4, giving "1.0042". With the editor off, editing keys beep but Left and paste are
  // silent. Read-only drops a digit silently yet still beeps at a letter.
  const Case cases[] = {
      {"digit", true, false, 4, Qt::Key_5, "5", none, "1.005", 0},
      {"minus at start", true, false, 0, Qt::Key_Minus, "-", none, "-1.00", 0},
      {"plus", true, false, 0, Qt::Key_Plus, "+", none, "+1.00", 0},
      {"point", true, false, 4, Qt::Key_Period, ".", none, "1.00.", 0},
      {"letter", true, false, 4, Qt::Key_A, "a", none, "1.00", 1},
      {"comma", true, false, 4, Qt::Key_Comma, ",", none, "1.00", 1},
      {"blank", true, false, 4, Qt::Key_Space, " ", none, "1.00", 1},
      {"exponent", true, false, 4, Qt::Key_E, "e", none, "1.00", 1},
      {"Enter", true, false, 4, Qt::Key_Return, "\r", none, "1.00", 1},
      {"Backspace", true, false, 4, Qt::Key_Backspace, "\b", none, "1.0", 0},
      {"Delete", true, false, 0, Qt::Key_Delete, "\x7f", none, ".00", 0},
      {"digit, editor off", false, false, 4, Qt::Key_5, "5", none, "1.00", 1},
      {"letter, editor off", false, false, 4, Qt::Key_A, "a", none, "1.00", 1},
      {"Backspace, editor off", false, false, 4, Qt::Key_Backspace, "\b", none, "1.00", 1},
      {"Delete, editor off", false, false, 0, Qt::Key_Delete, "\x7f", none, "1.00", 1},
      {"Left, editor off", false, false, 4, Qt::Key_Left, "", none, "1.00", 0},
      {"paste", true, false, 4, Qt::Key_V, "\x16", Qt::ControlModifier, "1.0042", 0},
      {"paste, editor off", false, false, 4, Qt::Key_V, "\x16", Qt::ControlModifier, "1.00", 0},
      {"paste, read-only", true, true, 4, Qt::Key_V, "\x16", Qt::ControlModifier, "1.00", 0},
      {"digit, read-only", true, true, 4, Qt::Key_5, "5", none, "1.00", 0},
      {"letter, read-only", true, true, 4, Qt::Key_A, "a", none, "1.00", 1},
  };
  // Set once before the loop; only the paste cases read it.
  QApplication::clipboard()->setText("42");
  for (const Case& c : cases) {
    edit.EditorEnabled = c.editorEnabled;
    // Editor, read-only state and text are reset for each case so no case depends on the one
    // before it.
    edit.SetReadOnly(c.readOnly);
    edit.setText("1.00");
    edit.setCursorPosition(c.cursor);
    beeps = 0;
    Key(c.key, c.keyText, c.mods);
    EXPECT_EQ(edit.text().toStdString(), c.after) << c.what;
    EXPECT_EQ(beeps, c.beeps) << c.what;
  }
}

// Ctrl+X over a full selection empties the text only when EditorEnabled is true.
TEST_F(DDSpinEditTest, CutNeedsAnEnabledEditor) {
  for (bool enabled : {false, true}) {
    edit.EditorEnabled = enabled;
    edit.setText("12.50");
    edit.selectAll();
    Key(Qt::Key_X, "\x18", Qt::ControlModifier);
    EXPECT_EQ(edit.text(), enabled ? "" : "12.50") << enabled;
  }
}

// The context menu pastes, and shows a key that pastes in its window: where a menu holds Ctrl+V, Shift+Ins.
TEST_F(DDSpinEditTest, TheContextMenuPastesAndShowsAKeyThatPastesThere) {
  QMainWindow window;
  // The menu bar takes Ctrl+V in this window, so the held control's Paste action must show
  // Shift+Ins, while the unparented edit shows Ctrl+V.
  window.menuBar()->addMenu("Options")->addAction("Viewer")->setShortcut(QKeySequence("Ctrl+V"));
  auto* held = new TDDSpinEdit;
  window.setCentralWidget(held);
  window.show();
  QApplication::clipboard()->setText("42");
  for (TDDSpinEdit* e : {&edit, held}) {
    const bool underMenu = e == held;
    e->setText("1.00");
    // Moves the caret to the end without selecting, so the paste appends "42" instead of replacing
    // the text.
    e->end(false);
    QString shown;
    // The returned menu is owned here; its Paste action is triggered directly instead of the menu
    // being shown.
    const std::unique_ptr<QMenu> menu = e->ContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == "&Paste") {
        shown = a->shortcut().toString();
        a->trigger();
      }
    EXPECT_EQ(shown.toStdString(), underMenu ? "Shift+Ins" : "Ctrl+V");
    EXPECT_EQ(e->text().toStdString(), "1.0042") << underMenu;
  }
}

TEST_F(DDSpinEditTest, ArrowKeysAndButtonStep) {
  struct Case {
    const char* what;
    bool editorEnabled, readOnly;
    void (*act)(DDSpinEditTest&);
    const char* after;
    int beeps, clickChanges;
  };
  auto up = [](DDSpinEditTest& t) { t.Key(Qt::Key_Up); };
  auto down = [](DDSpinEditTest& t) { t.Key(Qt::Key_Down); };
  auto buttonUp = [](DDSpinEditTest& t) { t.edit.Button()->UpButton()->click(); };
  auto buttonDown = [](DDSpinEditTest& t) { t.edit.Button()->DownButton()->click(); };
  // From "1.5" with the default Increment 1, a step gives 2.50 or 0.50 in two decimals. Stepping
  // works with the editor off. Read-only leaves the text untouched, beeps once and does not run
  // OnClickChange.
  const Case cases[] = {
      {"Up", true, false, up, "2.50", 0, 1},
      {"Down", true, false, down, "0.50", 0, 1},
      {"button up", true, false, buttonUp, "2.50", 0, 1},
      {"button down", true, false, buttonDown, "0.50", 0, 1},
      {"Up, editor off", false, false, up, "2.50", 0, 1},
      {"button down, editor off", false, false, buttonDown, "0.50", 0, 1},
      {"Up, read-only", true, true, up, "1.5", 1, 0},
      {"button up, read-only", true, true, buttonUp, "1.5", 1, 0},
      {"button down, read-only", true, true, buttonDown, "1.5", 1, 0},
  };
  for (const Case& c : cases) {
    edit.EditorEnabled = c.editorEnabled;
    edit.SetReadOnly(c.readOnly);
    edit.setText("1.5");
    beeps = clickChanges = 0;
    c.act(*this);
    EXPECT_EQ(edit.text().toStdString(), c.after) << c.what;
    EXPECT_EQ(beeps, c.beeps) << c.what;
    EXPECT_EQ(clickChanges, c.clickChanges) << c.what;
  }
}

TEST_F(DDSpinEditTest, StepsAreClampedAndStartFromMinValueOnBadText) {
  edit.MinValue = -1;
  edit.MaxValue = 3;
  edit.Increment = 0.75;
  // 2.5 + 0.75 = 3.25 clamps to MaxValue 3, shown as "3.00". "junk" then reads as MinValue -1, and
  // -1 + 0.75 = -0.25.
  edit.SetValue(2.5);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit.text(), "3.00");
  edit.setText("junk");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit.text(), "-0.25");
}

TEST_F(DDSpinEditTest, ClampsOnlyWhenTheFocusLeaves) {
  struct Case {
    const char* typed;
    Qt::FocusReason reason;
    const char* after;
  };
  // Leaving by Tab or mouse clamps 25 to "10.00" and -3 to "0.00". A value inside the limits keeps
  // its typed form, a popup does not count as leaving, and empty text reads as MinValue 0 and
  // stays empty.
  const Case cases[] = {
      {"25", Qt::TabFocusReason, "10.00"},
      {"-3", Qt::MouseFocusReason, "0.00"},
      {"7", Qt::ActiveWindowFocusReason, "7"},  // within the limits: the text is left as typed
      {"25", Qt::PopupFocusReason, "25"},       // a context menu does not leave the control
      {"", Qt::TabFocusReason, ""},             // reads as MinValue, which needs no clamping
  };
  edit.MinValue = 0;
  edit.MaxValue = 10;
  for (const Case& c : cases) {
    Focus(QEvent::FocusIn, Qt::MouseFocusReason);
    edit.clear();
    // Key_0 is sent for every character; the inserted character comes from the event text.
    for (const char* p = c.typed; *p; ++p) Key(Qt::Key_0, QString(QChar(*p)));
    ASSERT_EQ(edit.text().toStdString(), c.typed) << "typing is never clamped";
    Focus(QEvent::FocusOut, c.reason);
    EXPECT_EQ(edit.text().toStdString(), c.after) << c.typed << " reason " << c.reason;
  }
}

TEST_F(DDSpinEditTest, RealFocusChangeClampsAndEnteringSelectsAll) {
  QWidget window;
  auto* first = new TDDSpinEdit(&window);
  auto* second = new TDDSpinEdit(&window);
  second->move(0, 40);
  window.show();
  window.activateWindow();
  first->MaxValue = 5;
  first->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  // Some platforms, such as an offscreen one, never grant keyboard focus, and this test needs a
  // real focus change.
  if (!first->hasFocus()) GTEST_SKIP() << "the platform gives no keyboard focus";
  first->setText("9");
  second->setText("4.00");
  // Moving focus by Tab clamps first's "9" to MaxValue 5 as "5.00", and second selects all of its
  // text on entry.
  second->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(first->text(), "5.00");
  EXPECT_EQ(second->selectedText(), "4.00");

  // With AutoSelect off, entering selects nothing.
  first->AutoSelect = false;
  first->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(first->hasSelectedText());
}

TEST_F(DDSpinEditTest, EnteringByMouseKeepsTheCaret) {
  edit.setText("1.25");
  edit.deselect();
  // Entering by mouse keeps the caret with no selection; the later entry with another reason
  // selects all of "1.25".
  Focus(QEvent::FocusIn, Qt::MouseFocusReason);
  EXPECT_FALSE(edit.hasSelectedText());
  Focus(QEvent::FocusOut, Qt::TabFocusReason);
  Focus(QEvent::FocusIn, Qt::OtherFocusReason);
  EXPECT_EQ(edit.selectedText(), "1.25");
}

TEST_F(DDSpinEditTest, OnChangeRunsWhenTheTextChanges) {
  changes = 0;
  edit.SetValue(1);
  // OnChange runs only when the text changes: the second SetValue(1) rewrites the same "1.00", and
  // the next SetValue(1) writes "1.000".
  edit.SetValue(1);  // same text: nothing changes
  EXPECT_EQ(changes, 1);
  edit.StrDecimals = 3;  // stored only; the text is rewritten by the next SetValue
  EXPECT_EQ(edit.text(), "1.00");
  edit.SetValue(1);
  EXPECT_EQ(changes, 2);
  Key(Qt::Key_5, "5");
  EXPECT_EQ(changes, 3);
  {
    // Blocking the control's signals also silences OnChange, yet the value is still stored and
    // reads back as 8.
    const QSignalBlocker quiet(&edit);
    edit.SetValue(8);
  }
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(edit.GetValue(), 8);
}

TEST_F(DDSpinEditTest, DoubleClickRunsItsHook) {
  int dbl = 0;
  edit.OnDblClick = [&] { ++dbl; };
  const QPointF at(3, 3);
  QMouseEvent e(QEvent::MouseButtonDblClick, at, edit.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(&edit, &e);
  EXPECT_EQ(dbl, 1);
}

TEST_F(DDSpinEditTest, ApplySetsEverythingAndShowsTheValue) {
  // Value 250 clamps to MaxValue 100 and prints with 3 decimals as "100.000"; that is already 7
  // characters, so width 7 adds no padding.
  edit.Apply({.MinValue = -100,
              .MaxValue = 100,
              .Increment = 0.5,
              .StrWidth = 7,
              .StrDecimals = 3,
              .Value = 250,
              .EditorEnabled = false,
              .ReadOnly = true});
  EXPECT_EQ(edit.text(), "100.000");
  EXPECT_EQ(edit.Increment, 0.5);
  EXPECT_FALSE(edit.EditorEnabled);
  EXPECT_TRUE(edit.ReadOnly());
}

TEST_F(DDSpinEditTest, NonFiniteValuesNeverReadBack) {
  edit.MinValue = -2;
  edit.MaxValue = 2;
  // Whatever NaN stores, it reads back finite; infinity reads back as MaxValue 2.
  edit.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isfinite(edit.GetValue()));
  edit.SetValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(edit.GetValue(), 2);
}

}  // namespace
