#include "TracedeckStart.h"

#include <QApplication>
#include <QCloseEvent>
#include <clocale>

#include "DDSpinEdit.h"
#include "FiringClampBatchWiring.h"
#include "Unit1.h"
#include "Unit13.h"
#include "Unit5Form.h"
#include "Unit6.h"
#include "Unit8Form.h"
#include "ViewerWindows.h"
#include "platform/ui/SharedShortcuts.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/FileSafety.h"

class TTracedeck::CloseWatcher : public QObject {
 public:
  explicit CloseWatcher(TTracedeck* owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_->Windows->Form1.get() && event->type() == QEvent::Close &&
        owner_->OnMainWindowClosed)
      owner_->OnMainWindowClosed();
    return QObject::eventFilter(watched, event);
  }

 private:
  TTracedeck* owner_;
};

TTracedeck::TTracedeck() {
  // The viewer reads a number followed by blanks as that number; set before the first spin edit exists.
  DDSpinEdit::TracedeckGetValue = true;
  // The statistics, estimations, current and conductance-splitting windows fill their slots.
  ViewerSlotFactories& factories = ViewerSlots();
  if (!factories.Form13) factories.Form13 = MakeForm13;
  if (!factories.Form5) factories.Form5 = [](TViewerWindows&) { return std::make_unique<TForm5>(); };
  if (!factories.Form6) factories.Form6 = [](TViewerWindows&) { return std::make_unique<TForm6>(); };
  if (!factories.Form8) factories.Form8 = MakeForm8;
  // Every window, wherever its own rule puts it, first appears whole on the screen.
  WindowPlacement::KeepWindowsOnScreen();
  Windows = std::make_unique<TViewerWindows>(ViewerProgram::Tracedeck);
  WireFiringClampBatch(*Windows);
  // F3 switches sketch plotting from any field of any window, as from the menu.
  MenuKeysBeforeFields();
  closeWatcher_ = std::make_unique<CloseWatcher>(this);
  Windows->Form1->installEventFilter(closeWatcher_.get());
}

TTracedeck::~TTracedeck() {
  Windows->Form1->removeEventFilter(closeWatcher_.get());
  WindowPlacement::KeepWindowsOnScreen(false);
}

void TTracedeck::Show() {
  Windows->Form1->show();
  WindowPlacement::ActivateAtStart(Windows->Form1.get());
}

int TracedeckStart(int argc, char** argv) {
  QApplication app(argc, argv);
  // Every number in our text files uses "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // The list of files and the warnings may stay open: the main window alone ends the program.
  app.setQuitOnLastWindowClosed(false);
  // What a write killed midway left in the directory Tracedeck starts in.
  const Files::Result swept = FileSafety::RemoveLeftoverTemporaries(".");
  TTracedeck tracedeck;
  if (!swept.IsDone()) tracedeck.Windows->Warning(swept.message);
  tracedeck.OnMainWindowClosed = [] { QCoreApplication::quit(); };
  tracedeck.Show();
  return app.exec();
}
