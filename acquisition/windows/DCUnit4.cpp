/*
 * Lists the firing-clamp calibration signals as checkable rows and keeps each signal's Selected
 * flag in step with its row's check mark. ListCalibrationSignals builds the signals for a G_L and
 * appends one row per signal through AddSignalToList, where row i-1 stands for signal i. A
 * check-mark change copies every row's mark back through CheckListBox1ClickCheck. Both buttons run
 * Panel4Click, which calls the two hooks the wizard sets, in order.
 */
#include "DCUnit4.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "DCUnit3.h"

TDCForm4::TDCForm4(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Parameters of calibration signals");
  setObjectName("DCForm4");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(239, 239, 148));
  setPalette(pal);

  auto* all = new QVBoxLayout(this);
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(19);
  // All four status labels get the same bold 19-pixel font.
  for (QLabel** l : {&Label1, &Label2, &Label3, &Label4}) {
    *l = new QLabel(" Status: ", this);
    (*l)->setFont(bold);
    all->addWidget(*l);
  }
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setFixedSize(482, 326);
  all->addWidget(CheckListBox1);
  auto* buttons = new QHBoxLayout;
  Panel4 = new QPushButton("Recalibrate", this);
  Panel1 = new QPushButton("OK", this);
  buttons->addWidget(Panel4);
  buttons->addWidget(Panel1);
  all->addLayout(buttons);
  Panel4->hide();
  Panel1->hide();
  adjustSize();

  connect(Panel4, &QPushButton::clicked, this, [this] { Panel4Click(); });
  // "OK" and "Recalibrate" share one handler, so both record the same way.
  connect(Panel1, &QPushButton::clicked, this, [this] { Panel4Click(); });
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    // While a row is being built, setCheckState fires itemChanged; filling_ keeps that half-built
    // list from being copied back into the signals.
    if (!filling_) CheckListBox1ClickCheck();
  });
}

void TDCForm4::AddSignalToList(int index) {
  // CalibrationSignals is indexed from 1, so indexes outside 1..kMaxSignals add nothing.
  if (index < 1 || index > DCUnit3::kMaxSignals) return;
  filling_ = true;
  // Index 1 starts a new list, so a second ListCalibrationSignals replaces the old rows instead of
  // appending to them.
  if (index == 1) {
    CheckListBox1->clear();
    if (ProcessMessages) ProcessMessages();
  }
  const DCUnit3::TSignal& s = DCUnit3::CalibrationSignals[static_cast<std::size_t>(index)];
  auto* item = new QListWidgetItem(QString::fromStdString(DCUnit3::SignalListLine(s)), CheckListBox1);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(s.Selected ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void TDCForm4::ListCalibrationSignals(double gL) {
  DCUnit3::BuildCalibrationSignals(gL);
  for (int i = 1; i <= DCUnit3::CalibrationSignalCount; ++i) AddSignalToList(i);
}

void TDCForm4::CheckListBox1ClickCheck() {
  // Only rows that exist: the list may hold fewer lines than there are signals.
  const int rows = std::min(DCUnit3::CalibrationSignalCount, CheckListBox1->count());
  for (int i = 1; i <= rows; ++i)
    DCUnit3::CalibrationSignals[static_cast<std::size_t>(i)].Selected =
        CheckListBox1->item(i - 1)->checkState() == Qt::Checked;
}

void TDCForm4::Panel4Click() {
  // Sets the main window for a calibration (T_end 1000 ms, draw step 0) before the recording
  // starts; an unset hook is skipped.
  if (SetMainWindowForCalibration) SetMainWindowForCalibration(1000, 0);
  if (AcceptCalibrationSignals) AcceptCalibrationSignals();
}
