// TForm1's two page controls: the one the focus enters comes to the front of the window.
#include <QTabWidget>

#include "ViewerFixture.h"
#include "viewer/DDSpinEdit.h"

namespace {

// The child of the window's central widget that holds `w`: the front one is drawn last.
QObject* BranchOf(QWidget* w, QWidget* central) {
  while (w && w->parentWidget() != central) w = w->parentWidget();
  return w;
}

}  // namespace

TEST_F(ViewerFixture, EnteringAPageControlBringsItToTheFront) {
  Start();
  TForm1& f = F1();
  QWidget* central = f.centralWidget();
  QObject* branch1 = BranchOf(f.PageControl1, central);
  QObject* branch2 = BranchOf(f.PageControl2, central);
  ASSERT_NE(branch1, branch2);
  auto front = [&] {
    QObject* last = nullptr;
    for (QObject* c : central->children())
      if (c == branch1 || c == branch2) last = c;
    return last;
  };
  f.activateWindow();
  f.PageControl1->setCurrentIndex(1);  // "Options"
  f.DDSpinEdit3->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  if (!f.DDSpinEdit3->hasFocus()) GTEST_SKIP() << "the platform gives no keyboard focus";
  EXPECT_EQ(front(), branch1);

  // "Compensation" of the small page control.
  f.DDSpinEdit21->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(f.PageControl2->isAncestorOf(f.DDSpinEdit21));
  EXPECT_EQ(front(), branch2);
  EXPECT_EQ(f.PageControl2->parentWidget()->children().last(), f.PageControl2);

  f.DDSpinEdit3->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(front(), branch1);

  // Called directly, as a handler.
  f.PageControl2Enter();
  EXPECT_EQ(front(), branch2);
  f.PageControl1Enter();
  EXPECT_EQ(front(), branch1);
}
