#include "ClampdeckStart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <clocale>

#include "ComediBackend.h"
#include "DCUnit1.h"
#include "DCUnit2.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "DCUnit9.h"
#include "Dynamic_VC.h"
#include "EngineSinks.h"
#include "FiringClampBatchWiring.h"
#include "HHUnit18.h"
#include "OwnedWindows.h"
#include "RunControl.h"
#include "RunControlWiring.h"
#include "SharedShortcuts.h"
#include "Unit1.h"
#include "Unit13.h"
#include "Unit1Table.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5Form.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Unit8Form.h"
#include "ViewerWindows.h"
#include "WindowPlacement.h"
#include "Writing.h"
#include "main.h"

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
  // Every window, wherever its own rule puts it, first appears whole on the screen.
  WindowPlacement::KeepWindowsOnScreen();
  DCForm1 = std::make_unique<TDCForm1>();
  DCForm2 = std::make_unique<TDCForm2>();
  DCForm3 = std::make_unique<TDCForm3>(DCForm1.get());
  HHForm18 = std::make_unique<THHForm18>();
  {
    // The splitting window comes after the signal window here: the factory leaves its slot empty.
    ViewerSlotFactories& factories = ViewerSlots();
    const auto form8 = factories.Form8;
    factories.Form8 = nullptr;
    if (!factories.Form13) factories.Form13 = MakeForm13;
    if (!factories.Form6) factories.Form6 = [](TViewerWindows&) { return std::make_unique<TForm6>(); };
    if (!factories.Form5) factories.Form5 = [](TViewerWindows&) { return std::make_unique<TForm5>(); };
    Viewer = std::make_unique<TViewerWindows>(ViewerProgram::Clampdeck);
    WireFiringClampBatch(*Viewer);
    factories.Form8 = form8;
    DCForm4 = std::make_unique<TDCForm4>();
    Form8 = form8 ? form8(*Viewer) : MakeForm8(*Viewer);
    Viewer->SetSplittingWindow(Form8.get());
  }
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
  WireViewer();
  DCForm1->HooksChanged();
  // Windows opened later keep clear of the run buttons and of the wizard's three buttons and its status (the
  // next step of a calibration and how the last one went) above all, then of the other buttons and boxes of
  // the main window's strip of run commands and protocols, then of the rest of that strip and of its page
  // tabs, then of the rest of the wizard.
  QWidget* strip = DCForm1->Button4;
  while (strip->parentWidget() && strip->parentWidget() != DCForm1->centralWidget())
    strip = strip->parentWidget();
  WindowPlacement::KeepClearFirst(strip);
  for (QAbstractButton* button : strip->findChildren<QAbstractButton*>())
    WindowPlacement::KeepClearFirst(button, 3);
  QWidget* const inSight[] = {DCForm1->Button4, DCForm1->Button1, DCForm1->Button3, DCForm1->Button11,
                              DCForm3->Panel1,  DCForm3->Panel2,  DCForm3->Panel3,  DCForm3->Label1};
  for (QWidget* part : inSight) WindowPlacement::KeepClearFirst(part, WindowPlacement::kInSightRank);
  // The wizard, its signal window and the patching panel stay above the main window.
  OwnWindow(DCForm1.get(), DCForm3.get());
  OwnWindow(DCForm3.get(), DCForm4.get());
  // The signal window waits for its "OK" or "Recalibrate": the viewer's windows the wizard opens meanwhile
  // do not cover them.
  KeepInFront(DCForm4.get());
  OwnWindow(DCForm1.get(), DCForm9.get());
  WindowPlacement::KeepClearFirst(DCForm1->PageControl1->tabBar());
  WindowPlacement::KeepClearFirst(DCForm3.get());
  // A result window that finds no free room at its readable size may cover the main window's charts.
  WindowPlacement::LetResultsCoverCharts(DCForm1.get());
  // The main window's menu keys act from every window of the program, whichever field has the keyboard.
  for (QWidget* w : Windows())
    if (w != DCForm1.get()) ShareShortcuts(DCForm1->MenuKeys(), w);
  MenuKeysBeforeFields();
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
  WindowPlacement::KeepWindowsOnScreen(false);
}

std::vector<QWidget*> TClampdeck::Windows() const {
  std::vector<QWidget*> all = {DCForm1.get(), DCForm2.get(), DCForm3.get(), HHForm18.get()};
  for (const std::string& name : Viewer->CreationOrder()) {
    QWidget* w = name == "TForm1"    ? static_cast<QWidget*>(Viewer->Form1.get())
                 : name == "TForm2"  ? static_cast<QWidget*>(Viewer->Form2.get())
                 : name == "TForm3"  ? static_cast<QWidget*>(Viewer->Form3.get())
                 : name == "TForm4"  ? static_cast<QWidget*>(Viewer->Form4.get())
                 : name == "TForm7"  ? static_cast<QWidget*>(Viewer->Form7.get())
                 : name == "TForm5"  ? Viewer->Form5.get()
                 : name == "TForm6"  ? Viewer->Form6.get()
                 : name == "TForm13" ? Viewer->Form13.get()
                                     : nullptr;
    if (w) all.push_back(w);
  }
  for (QWidget* w : {static_cast<QWidget*>(DCForm4.get()), Form8.get(), static_cast<QWidget*>(DCForm9.get())})
    all.push_back(w);
  return all;
}

void TClampdeck::WireViewer() {
  TViewerWindows& v = *Viewer;
  // A trace runs beside the viewer and every file is relative to the current directory: while it runs the
  // viewer reads, deletes and lists no recording and changes no directory.
  v.Form1->ProgramHooks.TraceRunning = [] { return RunControl::Running(); };
  DCForm1->Hooks.ShowViewer = [this] { DCForm3->ShowViewer(); };
  DCForm1->Hooks.Warning = [&v](const std::string& text) { v.Warning(text); };
  TDCForm3Viewer& w = DCForm3->Viewer;
  w.ShowViewer = [&v] { v.ShowViewer(Writing::CellDirectory); };
  w.ShowEstimations = [&v] {
    v.ShowViewer(Writing::CellDirectory);
    if (v.Form5) v.Form5->show();
  };
  w.ReadListOfFiles = [&v] {
    v.ShowViewer(Writing::CellDirectory);
    return v.Form4->Names();
  };
  w.ShowFiringClampPage = [&v] { v.Form1->PageControl1->setCurrentIndex(Unit1::kFiringClamp); };
  w.Select = [&v](const std::vector<int>& rows) {
    QListWidget* list = v.Form4->ListBox1;
    list->clearSelection();
    for (int r : rows)
      if (r >= 0 && r < list->count()) list->item(r)->setSelected(true);
  };
  w.SetMode = [&v](bool calibrate) {
    if (calibrate)
      v.Form1->SetCalibrateMode();
    else
      v.Form1->SetApproximateMode();
  };
  w.ProcessSelectedFiles = [&v] { return ProcessSelectedFilesForWizard(v); };
  w.Busy = [] { return Main::RunInProgress() || AnalyzeFC::FiringClampBatchRunning(); };
}

void TClampdeck::Show() {
  DCForm1->show();
  DCForm3->show();
  WindowPlacement::ActivateAtStart(DCForm1.get());
}

void TClampdeck::StartUp() {
  if (Writing::MakeDataDirectory()) Writing::LoadCellDirectory();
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
