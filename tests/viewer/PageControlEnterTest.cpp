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

// The connections to the application's focusChanged (QObject::receivers is protected; its member pointer,
// named through a class derived from QObject, is not).
struct FocusReceivers : QObject {
  static int Count() {
    const auto receivers = &FocusReceivers::receivers;
    return (qApp->*receivers)(SIGNAL(focusChanged(QWidget*, QWidget*)));
  }
};

}  // namespace

TEST_F(ViewerFixture, TheFocusHandlerGoesWithTheMainWindowNotAfterIt) {
  // QWidget's destructor, which runs after TForm1's and before the widgets go, emits focusChanged: the
  // window's handler must be gone by then, or it reads the page controls of a destroyed TForm1.
  const int before = FocusReceivers::Count();
  Start();
  EXPECT_GT(FocusReceivers::Count(), before);
  int whileTheWidgetsGo = -1;
  QObject::connect(F1().PageControl1, &QObject::destroyed,
                   [&] { whileTheWidgetsGo = FocusReceivers::Count(); });
  tracedeck_.reset();
  EXPECT_EQ(whileTheWidgetsGo, before);
  EXPECT_EQ(FocusReceivers::Count(), before);
}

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
