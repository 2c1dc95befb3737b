#include "ClampdeckStart.h"

#include <QApplication>
#include <QCloseEvent>
#include <clocale>

#include "ComediBackend.h"
#include "DCUnit1.h"
#include "DCUnit2.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "DCUnit9.h"
#include "Dynamic_VC.h"
#include "EngineSinks.h"
#include "HHUnit18.h"
#include "RunControlWiring.h"
#include "Unit6.h"
#include "Unit8Form.h"
#include "Writing.h"

// Ends every run when the main window is closed; the window then hides as usual.
class TClampdeck::CloseWatcher : public QObject {
 public:
  explicit CloseWatcher(TClampdeck* owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_->DCForm1.get() && event->type() == QEvent::Close) {
      owner_->RunControl->StopAll();
      if (owner_->OnMainWindowClosed) owner_->OnMainWindowClosed();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TClampdeck* owner_;
};

TClampdeck::TClampdeck() {
  DCForm1 = std::make_unique<TDCForm1>();
  DCForm2 = std::make_unique<TDCForm2>();
  DCForm3 = std::make_unique<TDCForm3>(DCForm1.get());
  HHForm18 = std::make_unique<THHForm18>();
  Form6 = std::make_unique<TForm6>();
  DCForm4 = std::make_unique<TDCForm4>();
  Form8 = std::make_unique<TForm8>();
  DCForm9 = std::make_unique<TDCForm9>(DCForm1.get());
  // The wizard records through the signal window, made after it: the two are wired once both exist.
  DCForm3->SetSignalWindow(DCForm4.get());
  DCForm1->WireSinks();
  RunControl = std::make_unique<TRunControl>(DCForm1.get(), DCForm2.get(), DCForm9.get());
  // "Move all frames in left top corner" moves the wizard and the signal window too.
  DCForm1->Hooks.MoveOtherFrames = [this, moveOthers = DCForm1->Hooks.MoveOtherFrames] {
    if (moveOthers) moveOthers();
    DCForm3->move(0, 0);
    DCForm4->move(0, 0);
  };
  DCForm1->Hooks.StartUp = [this] { StartUp(); };
  // The tab, its controls and a trace install and restore through the same two functions.
  DCForm1->Hooks.DynVcInit = Dynamic_VC::DynVcInit;
  DCForm1->Hooks.DynVcRestore = Dynamic_VC::DynVcRestore;
  DCForm1->HooksChanged();
  closeWatcher_ = std::make_unique<CloseWatcher>(this);
  DCForm1->installEventFilter(closeWatcher_.get());
}

TClampdeck::~TClampdeck() {
  DCForm1->removeEventFilter(closeWatcher_.get());
  RunControl.reset();
  // The installed voltage-clamp scales are the process's; the next windows start from the ordinary ones.
  Dynamic_VC::DynVcRestore();
  // The engine's and the writer's sinks point into the windows about to go.
  EngineSinks::Reset();
  Writing::SetSink({});
}

std::vector<QWidget*> TClampdeck::Windows() const {
  return {DCForm1.get(), DCForm2.get(), DCForm3.get(), HHForm18.get(),
          Form6.get(),   DCForm4.get(), Form8.get(),   DCForm9.get()};
}

void TClampdeck::Show() {
  DCForm1->show();
  DCForm3->show();
}

void TClampdeck::StartUp() {
  if (Writing::MakeDataDirectory()) Writing::LoadListOfFiles();
}

int ClampdeckStart(int argc, char** argv) {
  QApplication app(argc, argv);
  // Every number in our text files uses "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // The log and patching windows may still be open: the main window alone ends the program.
  app.setQuitOnLastWindowClosed(false);
  // A comedi card, when one is there, before the main window lists the devices.
  Daq::UseComediIfPresent();
  TClampdeck clampdeck;
  clampdeck.OnMainWindowClosed = [] { QCoreApplication::quit(); };
  clampdeck.Show();
  return app.exec();
}
