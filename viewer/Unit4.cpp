#include "Unit4.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "Unit1.h"
#include "ViewerWindows.h"
#include "analysis/main.h"
#include "platform/ui/Beep.h"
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
  std::vector<std::string> names;
  for (int i = 0; i < ListBox1->count(); ++i) names.push_back(ListBox1->item(i)->text().toStdString());
  return names;
}

std::vector<int> TForm4::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TForm4::SetNames(const std::vector<std::string>& names) {
  ListBox1->clear();
  for (const std::string& n : names) ListBox1->addItem(QString::fromStdString(n));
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
  Reading::DeleteSelectedRecordings(SelectedRows());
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

void ProcessSelectedFiles(TViewerWindows& w) {
  TForm1& f = *w.Form1;
  if (f.RecordingsLocked()) return;
  w.SetPanelColour(QColor(251, 38, 38));
  w.ProcessEvents();
  Main::Hooks& hooks = Main::TheHooks();
  // Without the firing-clamp batch its first step stands: the selection read as sweeps, the first drawn.
  f.StartRun([&w, &hooks] {
    if (hooks.RunFiringClampBatch)
      hooks.RunFiringClampBatch();
    else
      Main::ReadSelectedFiles(w.Form4->SelectedRows(), w.Form4->Names());
  });
  w.SetPanelColour(QColor(101, 179, 6));
  Beep::SystemBeep();
  w.ProcessEvents();
}
