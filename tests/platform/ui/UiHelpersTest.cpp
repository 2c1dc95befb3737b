/*
 * Tests the UI helpers that the windows build on. They cover hooks that replace the system beep
 * and the yes/no box, the radio group's index and click rules, and the directory and file list
 * boxes read from a temporary tree. They also cover how list rows show file-name bytes, and menu
 * shortcuts that must win over the keys of text fields. The beep and question hooks are
 * process-wide, so each test puts back the hook it replaced before it ends.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryDir>
#include <string>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "AnswerQuestions.h"
#include "platform/ui/Beep.h"
#include "platform/ui/DirectoryListBox.h"
#include "platform/ui/FileListBox.h"
#include "platform/ui/FileNameRows.h"
#include "platform/ui/Question.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/SharedShortcuts.h"

namespace {

TEST(Beep, HookReplacesTheSystemBeepAndCanBeRestored) {
  int beeps = 0;
  auto previous = Beep::SetHook([&] { ++beeps; });
  Beep::SystemBeep();
  Beep::SystemBeep();
  EXPECT_EQ(beeps, 2);
  // Putting back the returned hook matters: the installed lambda captures the local `beeps` by
  // reference, and leaving it installed would make later beeps touch a dead stack frame.
  Beep::SetHook(previous);
  Beep::SystemBeep();  // back to the platform's beep
  EXPECT_EQ(beeps, 2);
}

// No is what Enter and Escape answer; a long question keeps its beginning in sight and the whole under the
// details; the hook answers instead of the box and can be taken back.
TEST(Question, NoIsTheDefaultAndTheHookAnswersInstead) {
  // Three lines stay under the cut; 200 lines go past it, so the box shows only the first 24 and
  // leaves the whole text for the details.
  for (int lines : {3, 200}) {
    QStringList text;
    // Each line carries `<b>` so that the test can show the text is kept plain and the markup is
    // never rendered.
    for (int k = 1; k <= lines; ++k) text << QString("line %1 <b>").arg(k);
    const auto box = Question::MakeYesNoBox(nullptr, "Delete recordings", text.join('\n'));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().startsWith("line 1 <b>\nline 2 <b>\n"));
    if (lines > 24) {
      EXPECT_EQ(box->detailedText(), text.join('\n'));
      EXPECT_FALSE(box->text().contains("line 25 "));
      EXPECT_TRUE(box->text().contains("176 more lines")) << box->text().toStdString();
    } else {
      EXPECT_EQ(box->text(), text.join('\n'));
      EXPECT_TRUE(box->detailedText().isEmpty());
    }
  }
  std::vector<QString> asked;
  // The hook says No to the first question (asked.size() is 1) and Yes to the second;
  // AnswerQuestions puts the previous hook back when this scope ends.
  const AnswerQuestions answers([&](const QString& title, const QString& text) {
    asked.push_back(title + ": " + text);
    return asked.size() == 2;
  });
  EXPECT_FALSE(Question::AskYesNo(nullptr, "T", "first?"));
  EXPECT_TRUE(Question::AskYesNo(nullptr, "T", "second?"));
  EXPECT_EQ(asked, (std::vector<QString>{"T: first?", "T: second?"}));
}

// SetItemIndex returns whether it took the index, and the click handler runs only when a different
// item becomes checked.
TEST(TRadioGroup, SettingTheIndexFromCodeRunsTheClickHandler) {
  TRadioGroup group("Protocol", {"BackGround", "Current-Clamp", "Passive Properties"});
  std::vector<int> seen;  // ItemIndex as the handler sees it
  group.OnClick = [&] { seen.push_back(group.ItemIndex()); };
  EXPECT_EQ(group.Caption(), "Protocol");
  EXPECT_EQ(group.ItemIndex(), -1);

  struct Step {
    int set;
    bool accepted;
    int index;
    std::vector<int> seen;
  };
  // The steps run in order on one group, so each row's expectations rest on the rows before it: −2
  // and 3 are refused and change nothing, −1 clears the check without the handler, and 0 runs it.
  const Step steps[] = {
      {1, true, 1, {1}},       {1, true, 1, {1}},       // same item: no second click
      {2, true, 2, {1, 2}},    {3, false, 2, {1, 2}},   // out of range: nothing changes
      {-2, false, 2, {1, 2}},  {-1, true, -1, {1, 2}},  // unchecking runs no handler
      {0, true, 0, {1, 2, 0}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(group.SetItemIndex(s.set), s.accepted) << s.set;
    EXPECT_EQ(group.ItemIndex(), s.index) << s.set;
    EXPECT_EQ(seen, s.seen) << s.set;
    // Exactly one button is checked, the one at the index, and none when the index is −1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Button(i)->isChecked(), i == s.index) << s.set;
  }
}

TEST(TRadioGroup, UserClicksItemsAndRebuilds) {
  TRadioGroup group;
  group.SetItems({"a", "b", "c"});
  int clicks = 0;
  group.OnClick = [&] { ++clicks; };
  group.Button(2)->click();
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  group.Button(2)->click();  // already checked
  EXPECT_EQ(clicks, 1);

  {
    // While the group's signals are blocked, setting the index from code does not reach OnClick,
    // so clicks stays 1.
    const QSignalBlocker quiet(&group);
    group.SetItemIndex(0);
  }
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);

  // Rebuilding the buttons by a new column count or new items keeps the index while it is still in
  // range.
  group.SetColumns(2);
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_TRUE(group.Button(0)->isChecked());
  group.SetItems({"x", "y"});  // index 0 still valid
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_TRUE(group.Button(0)->isChecked());
  group.SetItemIndex(1);
  group.SetItems({"only"});  // index 1 no longer exists
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(group.Button(0)->isChecked());
  // The second click comes from SetItemIndex(1); losing the index when the items shrink runs no
  // handler.
  EXPECT_EQ(clicks, 2);
}

// The tree has four subdirectories, one of them hidden and one named like a file, and four empty
// files, one of them with no extension.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QDir d(tmp.path());
    for (const char* sub : {"Cell_2", "Cell_1", ".hidden", "x.cc"}) ASSERT_TRUE(d.mkdir(sub));
    for (const char* f : {"b.pp", "a.cc", "c.cc", "ListOfFiles"}) {
      QFile file(d.filePath(f));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  // The path is canonical so that it compares equal to the paths the lists report, even where the
  // temporary path runs through a symbolic link.
  QString Path(const QString& name = {}) const {
    return name.isEmpty() ? QDir(tmp.path()).canonicalPath() : QDir(tmp.path()).canonicalPath() + "/" + name;
  }
  QTemporaryDir tmp;
};

// Subdirectories are sorted, hidden ones are left out, row 0 is the root, and the current row is
// the directory itself.
TEST_F(ListsTest, DirectoryListShowsAncestorsAndSubdirectories) {
  TDirectoryListBox list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  ASSERT_TRUE(list.SetDirectory(Path()));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Directory(), Path());
  EXPECT_EQ(list.Subdirectories(), QStringList({"Cell_1", "Cell_2", "x.cc"}));
  EXPECT_EQ(list.RowDirectory(0), "/");
  EXPECT_EQ(list.RowDirectory(list.currentRow()), Path());

  // Setting the current directory again, or any path that fails, keeps the directory and leaves
  // OnChange unrun.
  EXPECT_TRUE(list.SetDirectory(Path()));  // the same directory: re-read only
  EXPECT_EQ(changes, 1);
  for (const QString& bad : {Path("missing"), Path("a.cc"), QString()}) {
    EXPECT_FALSE(list.SetDirectory(bad)) << bad.toStdString();
    EXPECT_EQ(list.Directory(), Path());
  }
  EXPECT_EQ(changes, 1);

  // Enter on a row opens it, as a double click does.
  const int cell1 = list.count() - 3;
  // The three subdirectories are the last rows, so count − 3 is Cell_1.
  ASSERT_EQ(list.RowDirectory(cell1), Path("Cell_1"));
  list.setCurrentRow(cell1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  EXPECT_EQ(list.Directory(), Path("Cell_1"));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(list.Subdirectories().isEmpty());

  // A directory made after the list was read shows only once Update reads it again.
  QDir(Path("Cell_1")).mkdir("new");
  list.Update();
  EXPECT_EQ(list.Subdirectories(), QStringList({"new"}));

  // With hidden entries shown, ".hidden" sorts first because '.' comes before 'C'.
  list.ShowHidden = true;
  list.SetDirectory(Path());
  EXPECT_EQ(list.Subdirectories(), QStringList({".hidden", "Cell_1", "Cell_2", "x.cc"}));
}

TEST_F(ListsTest, FileListFollowsTheMask) {
  TFileListBox list;
  ASSERT_TRUE(list.SetDirectory(Path()));
  struct Case {
    const char* mask;
    QStringList files;
  };
  // An empty mask lists what "*" lists, and "ListOfFiles" comes before the lowercase names because
  // the ordering is case-sensitive.
  const Case cases[] = {
      {"*", {"ListOfFiles", "a.cc", "b.pp", "c.cc"}},
      {"", {"ListOfFiles", "a.cc", "b.pp", "c.cc"}},
      {"*.cc", {"a.cc", "c.cc"}},  // the directory x.cc is not a file
      {"*.cc; *.pp", {"a.cc", "b.pp", "c.cc"}},
      {"*.dat", {}},
  };
  for (const Case& c : cases) {
    list.SetMask(c.mask);
    EXPECT_EQ(list.FileNames(), c.files) << c.mask;
  }

  list.SetMask("*.cc");
  EXPECT_TRUE(list.FileName().isEmpty());
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  // Under "*.cc" row 0 is a.cc and row 1 is c.cc; moving the current row runs OnChange once.
  list.setCurrentRow(1);
  EXPECT_EQ(list.FileName(), Path("c.cc"));
  EXPECT_EQ(list.SelectedFileNames(), QStringList({Path("c.cc")}));
  EXPECT_EQ(changes, 1);

  // A failed change of directory leaves the directory the list already had.
  EXPECT_FALSE(list.SetDirectory(Path("missing")));
  EXPECT_EQ(list.Directory(), Path());
  ASSERT_TRUE(list.SetDirectory(Path("Cell_1")));
  EXPECT_TRUE(list.FileNames().isEmpty());
}

// A row shows its name as UTF-8 where it is UTF-8 and writes out every other byte; it keeps the name's bytes.
TEST(FileNameRows, RowsShowNamesReadablyAndKeepTheirBytes) {
  struct Case {
    std::string bytes;
    QString shown;
  };
  const Case cases[] = {
      {"12_0_1_trace1_Err0.cc", "12_0_1_trace1_Err0.cc"},
      {"Zelle\xC3\xA9_\xE2\x82\xAC_\xF0\x9F\x98\x80", QString::fromUtf8("Zelle\u00E9_\u20AC_\U0001F600")},
      {"S\xE9rie", "S\\xE9rie"},                      // a Latin-1 byte
      {"a\xC0\x80", "a\\xC0\\x80"},                   // an overlong form of NUL
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},            // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},   // beyond U+10FFFF
      {"cut\xE2\x82", "cut\\xE2\\x82"},               // a sequence cut at the end
      {"\xEF\xBB\xBF", QString::fromUtf8("\uFEFF")},  // a byte-order mark is UTF-8
  };
  QListWidget list;
  std::vector<std::string> names;
  for (const Case& c : cases) {
    // Bytes that are not valid UTF-8 are written out as \xNN, for example Latin-1 0xE9 becomes
    // "\xE9".
    EXPECT_EQ(FileNameRows::Readable(c.bytes), c.shown) << c.bytes;
    names.push_back(c.bytes);
  }
  FileNameRows::Set(&list, names);
  ASSERT_EQ(list.count(), static_cast<int>(names.size()));
  for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->text(), cases[i].shown);
  // Names gives back the original bytes, including those shown escaped, so the shown text is never
  // the source of the name.
  EXPECT_EQ(FileNameRows::Names(&list), names);
  list.addItem("added as text");
  // An item added as plain text has its text as its name.
  EXPECT_EQ(FileNameRows::NameOf(list.item(list.count() - 1)), "added as text");
}

// Every kind of field a window may hold, in the menu's own window and in a window that shares its keys: each
// menu key runs its command and leaves the field's text as it was, with text on the clipboard that a paste
// would insert; Shift+Insert still pastes.
TEST(MenuKeysBeforeFields, EveryMenuKeyRunsItsCommandFromEveryKindOfFieldAndChangesNoField) {
  MenuKeysBeforeFields();
  // A second call must not install the filter again, or a key could be handled twice.
  MenuKeysBeforeFields();  // installed once
  QMainWindow main;
  QMenu* run = main.menuBar()->addMenu("Run");
  QMenu* open = main.menuBar()->addMenu("Open");
  QAction* runOnce = run->addAction("Run Once");
  runOnce->setShortcut(Qt::Key_F7);
  QAction* stop = run->addAction("Stop");
  stop->setShortcut(Qt::Key_F2);
  QAction* viewer = open->addMenu("Programs")->addAction("Viewer");  // an item of a submenu
  // Ctrl+V is also a field's paste key: with "100" on the clipboard a paste would change the text,
  // so text that stays "40" shows the menu took the key.
  viewer->setShortcut(QKeySequence("Ctrl+V"));
  QAction* back = open->addAction("Main window");
  back->setShortcut(QKeySequence("Ctrl+D"));
  // A shortcut that belongs to the window itself rather than to a menu item must win over fields
  // too.
  auto* openRun = new QAction(&main);  // a key of the window itself, not of a menu item
  openRun->setShortcut(QKeySequence("Ctrl+O"));
  main.addAction(openRun);
  const QList<QAction*> keys = {runOnce, stop, viewer, back, openRun};
  QWidget other;
  // Each key must also run its command from fields in `other`, a second window.
  ShareShortcuts(keys, &other);

  struct Field {
    const char* kind;
    QWidget* widget;
    std::function<QString()> text;
  };
  std::vector<Field> fields;
  auto* mainEdit = new QLineEdit("40");
  main.setCentralWidget(mainEdit);
  fields.push_back({"line edit of the menu's window", mainEdit, [mainEdit] { return mainEdit->text(); }});
  auto* layout = new QVBoxLayout(&other);
  auto* edit = new QLineEdit("40");
  fields.push_back({"line edit", edit, [edit] { return edit->text(); }});
  auto* spin = new QSpinBox;
  spin->setRange(0, 1000000);
  spin->setValue(40);
  fields.push_back({"spin box", spin, [spin] { return spin->text(); }});
  auto* real = new QDoubleSpinBox;
  real->setRange(0, 1000000);
  real->setValue(40);
  fields.push_back({"real spin box", real, [real] { return real->text(); }});
  auto* combo = new QComboBox;
  combo->setEditable(true);
  combo->addItem("40");
  fields.push_back({"editable combo box", combo, [combo] { return combo->currentText(); }});
  auto* memo = new QPlainTextEdit("40");
  fields.push_back({"text edit", memo, [memo] { return memo->toPlainText(); }});
  for (const Field& f : fields)
    if (f.widget != mainEdit) layout->addWidget(f.widget);
  main.show();
  other.show();

  // The key with the cursor at the end of the text, or with the whole text selected.
  auto press = [](QWidget* field, QKeyCombination key, bool selectAll) {
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    // A spin box or combo box edits through an inner line edit, found with findChild; a plain line
    // edit is the field itself.
    if (auto* line = field->findChild<QLineEdit*>(); line || (line = qobject_cast<QLineEdit*>(field)))
      selectAll ? line->selectAll() : line->end(false);
    if (auto* text = qobject_cast<QPlainTextEdit*>(field))
      selectAll ? text->selectAll() : text->moveCursor(QTextCursor::End);
    // The key goes straight to the field, so any command it runs has to reach the action from
    // there.
    QKeyEvent e(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(field, &e);
  };
  QApplication::clipboard()->setText("100");
  for (const Field& f : fields) {
    for (QAction* a : keys) {
      const std::string before = f.text().toStdString();
      int runs = 0;
      // The connection is dropped after each key so that `runs` counts only that key's command.
      const QMetaObject::Connection c = QObject::connect(a, &QAction::triggered, [&runs] { ++runs; });
      press(f.widget, a->shortcut()[0], false);
      QObject::disconnect(c);
      const std::string where = std::string(f.kind) + ", " + a->shortcut().toString().toStdString();
      EXPECT_EQ(runs, 1) << where;
      EXPECT_EQ(f.text().toStdString(), before) << where;
    }
    // With the whole text selected, Shift+Insert replaces "40" with the clipboard's "100", which
    // shows pasting still works in each field.
    press(f.widget, QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), true);
    EXPECT_EQ(f.text().toStdString(), "100") << f.kind << ", Shift+Insert";
  }
}

}  // namespace
