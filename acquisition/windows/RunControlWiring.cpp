/*
 * Connects the main window's run buttons, "Patching" and recording list to RunControl, and gives
 * RunControl a RunSink of callbacks into the windows. Every command runs inside Guarded, so an
 * exception becomes a warning instead of leaving a Qt slot. Calls from the acquisition thread
 * reach the GUI thread through QueuedCall::Post; PlotTraceSynchronised blocks that thread until
 * the queued plot has run or been dropped. The destructor ends any thread trace before emptying
 * the sinks that trace could still call.
 */
#include "RunControlWiring.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DCUnit1.h"
#include "DCUnit2.h"
#include "DCUnit9.h"
#include "FileNameRows.h"
#include "Question.h"
#include "QueuedCall.h"
#include "RunControl.h"

namespace {

// RunControl's page numbers go straight to ShowPage and are compared with the tab index, so they
// must equal the main window's.
static_assert(RunControl::kMeasurePage == DCUnit1::kMeasure && RunControl::kNaAndKPage == DCUnit1::kNaAndK);

// A command must not let an exception leave a Qt slot; the user is told instead.
template <class F>
void Guarded(TDCForm1* form, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    form->ShowWarning(std::string("The command ended with an error: ") + e.what());
  }
}

void ProcessMessages() {
  // From the acquisition thread this does nothing; only the GUI thread may process its events.
  if (QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
}

}  // namespace

TRunControl::TRunControl(TDCForm1* form1, TDCForm2* form2, TDCForm9* form9, QObject* parent)
    : QObject(parent), form1_(form1), form2_(form2), form9_(form9) {
  connect(form1_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(form1_->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(form1_->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(form1_->Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
  connect(form1_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(form1_->Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(form1_->ListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ListBox1Click(item); });
  // The filter catches the key "d" before the list handles it.
  form1_->ListBox1->installEventFilter(this);
  form1_->Hooks.ClearLogPlot = [this] { form2_->ClearLogPlot(); };
  form1_->Hooks.MoveOtherFrames = [this] {
    form2_->move(0, 0);
    form9_->move(0, 0);
  };
  form1_->Hooks.SettingsHeld = [] { return RunControl::SettingsHeld(); };
  form2_->ConnectBackgroundSink();
  form2_->PlaceBeside(form1_);
  WireSinks();
}

TRunControl::~TRunControl() {
  RunControl::EndThreadTrace();
  RunControl::SetSink({});
  Background::SetSink({});
}

void TRunControl::WireSinks() {
  RunControl::RunSink s;
  s.Busy = [this](bool busy) { SetBusy(busy); };
  s.ProcessMessages = [] { ProcessMessages(); };
  s.PlotTrace = [this] { form1_->PlotTrace(); };
  s.PlotArtifacts = [this] { form1_->PlotArtifacts(); };
  s.PlotNaKTraces = [this] { form1_->PlotNaKTraces(); };
  s.ClearPlots = [this] { form1_->ClearPlots(); };
  s.Message = [this](const std::string& m) { form1_->ShowWarning(m); };
  s.CurrentPage = [this] { return form1_->PageControl1->currentIndex(); };
  s.ShowPage = [this](int page) { form1_->ShowPage(page); };
  s.ControlsRefusal = [this] { return form1_->ControlsRefusal(); };
  // Re-enables "Run Series", restores the button text and hides the panel, whose hide puts the
  // main window's own values back.
  s.PatchingEnded = [this] {
    form1_->Button4->setEnabled(true);
    form1_->Button11->setText(QString::fromUtf8(kPatching));
    form9_->hide();
  };
  s.SetRecordings = [this](const std::vector<std::string>& names) {
    FileNameRows::Set(form1_->ListBox1, names);
  };
  s.Queue = [this](std::function<void()> call) { QueuedCall::Post(this, std::move(call)); };
  // The synchronised call: the thread waits until the GUI thread has plotted. A call the GUI thread drops
  // unrun (the window going away) breaks the promise, which ends the wait as well.
  s.PlotTraceSynchronised = [this] {
    auto plotted = std::make_shared<std::promise<void>>();
    std::future<void> done = plotted->get_future();
    QueuedCall::Post(this, [this, plotted] {
      Guarded(form1_, [this] { form1_->PlotTrace(); });
      plotted->set_value();
    });
    // After this the queued call holds the only reference, so destroying it unrun breaks the
    // promise and the wait below returns.
    plotted.reset();
    done.wait();
  };
  s.ThreadFinished = [this] {
    // The thread's end is finished on the GUI thread, inside Guarded.
    QueuedCall::Post(this, [this] { Guarded(form1_, [] { RunControl::FinishThreadTrace(); }); });
  };
  RunControl::SetSink(std::move(s));
}

void TRunControl::SetBusy(bool busy) {
  form1_->SetBusy(busy);
  for (QPushButton* b : {form1_->Button1, form1_->Button4, form1_->Button2, form1_->Button5})
    b->setEnabled(!busy);
  // While busy, "Patching" stays enabled only when the patching loop runs, so it can be stopped.
  form1_->Button11->setEnabled(!busy || RunControl::PatchingActive());
  form1_->DirectoryListBox1->setEnabled(!busy);
  // Edits held during the run are applied once it ends.
  if (!busy) form1_->ApplyHeldEdits();
}

void TRunControl::Button1Click() {
  Guarded(form1_, [] { RunControl::RunOnce(); });
}

void TRunControl::Button4Click() {
  Guarded(form1_, [] { RunControl::RunSeries(); });
}

void TRunControl::Button3Click() {
  RunControl::Stop();
}

void TRunControl::Button11Click() {
  // Any other text means it reads "Stop patching": the click stops the loop.
  if (form1_->Button11->text() != QString::fromUtf8(kPatching)) {
    form1_->Button11->setText(QString::fromUtf8(kPatching));
    RunControl::StopPatching();
    return;
  }
  // Another run is going: patching does not start.
  if (RunControl::Running()) return;
  form1_->Button11->setText(QString::fromUtf8(kStopPatching));
  // show() runs the panel's FormShow at once, so the main window holds the panel's values when
  // RunPatching reads them.
  form9_->show();
  Guarded(form1_, [] { RunControl::RunPatching(); });
  // A patching loop that could not start has not ended through its sink.
  if (!RunControl::PatchingActive() && form1_->Button11->text() != QString::fromUtf8(kPatching)) {
    form1_->Button11->setText(QString::fromUtf8(kPatching));
    form9_->hide();
  }
}

void TRunControl::Button2Click() {
  Guarded(form1_, [] { RunControl::StartThreadTrace(); });
}

void TRunControl::Button5Click() {
  Guarded(form1_, [] { RunControl::StartThreadSeries(); });
}

void TRunControl::ListBox1Click(QListWidgetItem* item) {
  // A click on an unselected row (e.g. one deselected with Ctrl) loads nothing.
  if (!item || !item->isSelected()) return;
  const std::string name = FileNameRows::NameOf(item);
  Guarded(form1_, [&] { RunControl::LoadRecording(name); });
}

void TRunControl::ListBox1KeyPress(QKeyEvent* event) {
  if (event->text() != QStringLiteral("d")) return;
  QListWidget* list = form1_->ListBox1;
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  // Names and row are taken before the question dialog, which processes events while it waits.
  const std::vector<std::string> shown = FileNameRows::Names(list);
  const int row = list->row(selected.front());
  Guarded(form1_, [&] {
    RunControl::DeleteRecording(row, shown, [this](const std::string& question) {
      return Question::AskYesNo(form1_, "Delete recording", QString::fromStdString(question));
    });
  });
}

void TRunControl::StopAll() {
  // The thread trace is ended last, after patching and the main run are told to stop.
  RunControl::StopPatching();
  RunControl::Stop();
  RunControl::EndThreadTrace();
}

bool TRunControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form1_->ListBox1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() == QStringLiteral("d")) {
      ListBox1KeyPress(key);
      // Only "d" is consumed; every other key reaches the list.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
