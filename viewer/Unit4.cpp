#include "Unit4.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>

#include "FiringClampBatchWiring.h"
#include "Unit1.h"
#include "ViewerWindows.h"
#include "analysis/main.h"
#include "platform/ui/Beep.h"
#include "platform/ui/FileNameRows.h"
#include "platform/ui/Question.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/Reading.h"

TForm4::TForm4(TViewerWindows* windows) : windows_(windows) {
  setWindowTitle("Form4: List of files");
  resize(330, 600);
  ListBox1 = new QListWidget;
  ListBox1->setObjectName("ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Button1 = new QPushButton("Refresh");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListBox1, 1);
  layout->addWidget(Button1, 0, Qt::AlignLeft);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  ListBox1->viewport()->installEventFilter(this);
  ListBox1->installEventFilter(this);
}

std::vector<std::string> TForm4::Names() const {
  return FileNameRows::Names(ListBox1);
}

std::vector<int> TForm4::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TForm4::SetNames(const std::vector<std::string>& names) {
  FileNameRows::Set(ListBox1, names);
}

void TForm4::ListBox1Click() {
  ProcessSelectedFiles(*windows_);
}

void TForm4::Button1Click() {
  if (windows_->Form1->ComboBox2->currentIndex() != 2) return;
  if (windows_->Form1->RecordingsLocked()) return;
  Reading::ReadListOfFiles();
}

void TForm4::ListBox1KeyPress(char key) {
  if (key != 'd') return;
  if (windows_->Form1->RecordingsLocked()) return;
  const std::vector<int> rows = SelectedRows();
  std::string refusal;
  const std::string question = Reading::DeletionQuestion(rows, Reading::FileList, refusal);
  // Nothing is deleted without a yes: a list that no longer matches is only reported and read again.
  if (question.empty()) {
    if (!refusal.empty()) windows_->Warning(refusal);
    Reading::ReadListOfFiles();
    return;
  }
  if (!Question::AskYesNo(this, "Delete recordings", QString::fromStdString(question))) return;
  if (windows_->Form1->RecordingsLocked()) return;
  Reading::DeleteSelectedRecordings(rows);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  // The list's selection is made by the press; the click handler runs on the release, as a click does.
  if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ListBox1Click();
  } else if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() == 1) ListBox1KeyPress(text.at(0).toLatin1());
  }
  return QWidget::eventFilter(watched, event);
}

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list first appears beside the main window, not over its charts' axes and its file controls; inside
  // Clampdeck it is made shorter where it would cover the run buttons, the protocol choices or the wizard's
  // buttons and status.
  if (placed_ || !windows_->Form1->isVisible()) return;
  if (windows_->Program() == ViewerProgram::Clampdeck)
    ScreenFit::FitInto(this, WindowPlacement::FreeOfKeptParts(this, WindowPlacement::kInSightRank - 1));
  placed_ = PlaceBesideMainWindow(this, windows_->Form1.get());
}

namespace {

// The batch's frame: Panel1 red while `run` goes inside the viewer's run, green after, with a beep. False
// when the viewer did not start it.
bool RunOnSelection(TViewerWindows& w, const std::function<void()>& run) {
  TForm1& f = *w.Form1;
  if (f.RecordingsLocked()) return false;
  w.SetPanelColour(QColor(251, 38, 38));
  w.ProcessEvents();
  const bool started = f.StartRun(run);
  w.SetPanelColour(QColor(101, 179, 6));
  Beep::SystemBeep();
  w.ProcessEvents();
  return started;
}

}  // namespace

void ProcessSelectedFiles(TViewerWindows& w, AnalyzeFC::BatchRequest request) {
  Main::Hooks& hooks = Main::TheHooks();
  // The viewer's busy rule would drop the request; the running batch keeps it and leaves the panel red until
  // it is over.
  if (hooks.RunFiringClampBatch && AnalyzeFC::FiringClampBatchRunning()) {
    if (!w.Form1->RecordingsLocked()) hooks.RunFiringClampBatch(request);
    return;
  }
  // Without the firing-clamp batch its first step stands: the selection read as sweeps, the first drawn.
  RunOnSelection(w, [&w, &hooks, request] {
    if (hooks.RunFiringClampBatch)
      hooks.RunFiringClampBatch(request);
    else
      Main::ReadSelectedFiles(w.Form4->SelectedRows(), w.Form4->Names());
  });
}

AnalyzeFC::BatchOutcome ProcessSelectedFilesForWizard(TViewerWindows& w) {
  AnalyzeFC::BatchOutcome out;
  if (Main::RunInProgress() || AnalyzeFC::FiringClampBatchRunning()) {
    out.stop = AnalyzeFC::BatchStop::Busy;
    out.why = AnalyzeFC::kBatchBusy;
    return out;
  }
  if (w.Form1->RecordingsLocked()) {
    out.stop = AnalyzeFC::BatchStop::Busy;
    out.why = "A trace is running: the viewer reads no recording until it has ended.";
    return out;
  }
  const bool started =
      RunOnSelection(w, [&w, &out] { out = RunViewerFiringClampBatch(w, AnalyzeFC::BatchRequest::Wizard); });
  if (!started) {
    out.stop = AnalyzeFC::BatchStop::NothingRead;
    out.why = "The viewer did not start the analysis; its warnings say why.";
  }
  return out;
}
