#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "AnswerQuestions.h"
#include "platform/ui/Beep.h"
#include "platform/ui/DirectoryListBox.h"
#include "platform/ui/FileListBox.h"
#include "platform/ui/FileNameRows.h"
#include "platform/ui/Question.h"
#include "platform/ui/RadioGroup.h"

namespace {

TEST(Beep, HookReplacesTheSystemBeepAndCanBeRestored) {
  int beeps = 0;
  auto previous = Beep::SetHook([&] { ++beeps; });
  Beep::SystemBeep();
  Beep::SystemBeep();
  EXPECT_EQ(beeps, 2);
  Beep::SetHook(previous);
  Beep::SystemBeep();  // back to the platform's beep
  EXPECT_EQ(beeps, 2);
}

// No is what Enter and Escape answer; a long question keeps its beginning in sight and the whole under the
// details; the hook answers instead of the box and can be taken back.
TEST(Question, NoIsTheDefaultAndTheHookAnswersInstead) {
  for (int lines : {3, 200}) {
    QStringList text;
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
  const AnswerQuestions answers([&](const QString& title, const QString& text) {
    asked.push_back(title + ": " + text);
    return asked.size() == 2;
  });
  EXPECT_FALSE(Question::AskYesNo(nullptr, "T", "first?"));
  EXPECT_TRUE(Question::AskYesNo(nullptr, "T", "second?"));
  EXPECT_EQ(asked, (std::vector<QString>{"T: first?", "T: second?"}));
}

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
    const QSignalBlocker quiet(&group);
    group.SetItemIndex(0);
  }
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);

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
  EXPECT_EQ(clicks, 2);
}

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
  QString Path(const QString& name = {}) const {
    return name.isEmpty() ? QDir(tmp.path()).canonicalPath() : QDir(tmp.path()).canonicalPath() + "/" + name;
  }
  QTemporaryDir tmp;
};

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

  EXPECT_TRUE(list.SetDirectory(Path()));  // the same directory: re-read only
  EXPECT_EQ(changes, 1);
  for (const QString& bad : {Path("missing"), Path("a.cc"), QString()}) {
    EXPECT_FALSE(list.SetDirectory(bad)) << bad.toStdString();
    EXPECT_EQ(list.Directory(), Path());
  }
  EXPECT_EQ(changes, 1);

  // Enter on a row opens it, as a double click does.
  const int cell1 = list.count() - 3;
  ASSERT_EQ(list.RowDirectory(cell1), Path("Cell_1"));
  list.setCurrentRow(cell1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  EXPECT_EQ(list.Directory(), Path("Cell_1"));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(list.Subdirectories().isEmpty());

  QDir(Path("Cell_1")).mkdir("new");
  list.Update();
  EXPECT_EQ(list.Subdirectories(), QStringList({"new"}));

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
  list.setCurrentRow(1);
  EXPECT_EQ(list.FileName(), Path("c.cc"));
  EXPECT_EQ(list.SelectedFileNames(), QStringList({Path("c.cc")}));
  EXPECT_EQ(changes, 1);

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
    EXPECT_EQ(FileNameRows::Readable(c.bytes), c.shown) << c.bytes;
    names.push_back(c.bytes);
  }
  FileNameRows::Set(&list, names);
  ASSERT_EQ(list.count(), static_cast<int>(names.size()));
  for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->text(), cases[i].shown);
  EXPECT_EQ(FileNameRows::Names(&list), names);
  list.addItem("added as text");
  EXPECT_EQ(FileNameRows::NameOf(list.item(list.count() - 1)), "added as text");
}

}  // namespace
