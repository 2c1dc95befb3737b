// Clampdeck's main window: layout, menus and the handlers of its controls.
#include "DCUnit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include "DCUnit1Table.h"
#include "DaqBackend.h"
#include "EngineSinks.h"
#include "FileNameRows.h"
#include "Init_DC.h"
#include "PP_Analysis.h"
#include "QueuedCall.h"
#include "ScreenFit.h"
#include "Writing.h"

using namespace DCUnit1;
using namespace Init_DC;

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBusy(251, 38, 38);
const QColor kIdle(192, 220, 192);

void PaintPanel(QFrame* panel, const QColor& color) {
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, color);
  panel->setPalette(p);
}

// Guards the two pairs of mirrored edits: a write made by a mirror does not mirror back, so an edit with more
// decimals keeps what the user typed.
struct MirrorGuard {
  explicit MirrorGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~MirrorGuard() { flag_ = false; }
  bool& flag_;
};

}  // namespace

TDCForm1::TDCForm1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Clampdeck v14.2"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kSkyBlue);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  auto* strip = new QWidget;
  CreateTopStrip(strip);
  column->addWidget(strip);
  PageControl1 = new QTabWidget;
  column->addWidget(PageControl1, 1);
  setCentralWidget(central);

  CreatePages();
  CreateParameterControls();
  CreateCharts();
  CreateMenus();

  // Without a card the model cell is the only device that can run, so the first run uses it.
  if (!Daq::CurrentBackend().CardPresent()) ComboBox2->setCurrentIndex(0);

  PageControl1->setCurrentIndex(kOptions);
  shownPage_ = kOptions;
  Writing::WriteInFiles = CheckBox9->isChecked();
  Writing::DontReadParameters = CheckBox12->isChecked();
  BindHandlers();
  HooksChanged();
  // About 1142 x 860, grown to the content; on a smaller screen the pages scroll instead.
  ScreenFit::FitMainWindow(this, QSize(1142, 860));
}

TDCForm1::~TDCForm1() {
  // The analysis draws into this window's charts: it must not outlive them.
  PP_Analysis::SetSink({});
}

void TDCForm1::CreateTopStrip(QWidget* strip) {
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);

  auto* buttons = new QGridLayout;
  Button4 = new QPushButton(QStringLiteral("Run Series"));
  QFont bold = Button4->font();
  bold.setBold(true);
  Button4->setFont(bold);
  Button1 = new QPushButton(QStringLiteral("Run Once"));
  Button3 = new QPushButton(QStringLiteral("Stop"));
  // Wide enough for "Stop patching", so that the strip does not shift while patching runs.
  Button11 = new QPushButton(QStringLiteral("Stop patching"));
  Button11->setMinimumWidth(Button11->sizeHint().width());
  Button11->setText(QStringLiteral("Patching"));
  Button6 = new QPushButton(QStringLiteral("Clear"));
  Button2 = new QPushButton(QStringLiteral("Run Once in Thread"));
  Button5 = new QPushButton(QStringLiteral("Run Series in Thread"));
  Button2->setVisible(false);
  Button5->setVisible(false);
  buttons->addWidget(Button4, 0, 0);
  buttons->addWidget(Button1, 0, 1);
  buttons->addWidget(Button3, 0, 2);
  buttons->addWidget(Button11, 1, 0);
  buttons->addWidget(Button6, 1, 1);
  buttons->addWidget(Button2, 2, 0);
  buttons->addWidget(Button5, 2, 1);
  auto* buttonColumn = new QVBoxLayout;
  buttonColumn->addLayout(buttons);
  buttonColumn->addStretch(1);
  row->addLayout(buttonColumn);

  auto* status = new QVBoxLayout;
  Label27 = new QLabel(QStringLiteral("Trace number"));
  QFont large = Label27->font();
  large.setBold(true);
  large.setPointSizeF(large.pointSizeF() * 1.4);
  Label27->setFont(large);
  Label5 = new QLabel(QStringLiteral("Control time="));
  Panel1 = new QFrame;
  Panel1->setFixedSize(48, 40);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  PaintPanel(Panel1, kIdle);
  Label85 = new QLabel(QStringLiteral(" "));
  QPalette red = Label85->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label85->setPalette(red);
  Label85->setFont(bold);
  Label85->setWordWrap(true);
  Label85->setMaximumWidth(260);
  status->addWidget(Label27);
  status->addWidget(Label5);
  status->addWidget(Panel1);
  status->addWidget(Label85);
  status->addStretch(1);
  row->addLayout(status);

  auto* istim = new QWidget;
  auto* istimGrid = new QGridLayout(istim);
  istimGrid->setContentsMargins(0, 0, 0, 0);
  groupGrids_[{-1, "I_stim"}] = istimGrid;
  auto* istimColumn = new QVBoxLayout;
  istimColumn->addWidget(istim);
  istimColumn->addStretch(1);
  row->addLayout(istimColumn);

  auto* protocol = new QWidget;
  auto* protocolGrid = new QGridLayout(protocol);
  protocolGrid->setContentsMargins(0, 0, 0, 0);
  groupGrids_[{-1, "Protocol"}] = protocolGrid;
  row->addWidget(protocol);

  GroupBox21 = new QGroupBox(QStringLiteral("SubProtocol"));
  auto* subGrid = new QGridLayout(GroupBox21);
  subGrid->setVerticalSpacing(2);
  groupGrids_[{-1, "SubProtocol"}] = subGrid;
  row->addWidget(GroupBox21);

  ListBox1 = new QListWidget;
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setMinimumWidth(220);
  ListBox1->setMaximumHeight(170);
  ListBox2 = new QListWidget(strip);
  ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
  ListBox2->setVisible(false);
  row->addWidget(ListBox1, 1);
}

void TDCForm1::CreatePages() {
  static const char* const kCaptions[kPageCount] = {"Measure",           "Tongue",    "Options",
                                                    "Current-Clamp",     "SMOCs",     "Na and K channels",
                                                    "PassiveProperties", "Artifacts", "Dynamic VC"};
  QWidget** sheets[kPageCount] = {&TabSheet1,  &TabSheet3, &TabSheet2, &TabSheet5, &TabSheet9,
                                  &TabSheet10, &TabSheet6, &TabSheet4, &TabSheet7};
  for (int page = 0; page < kPageCount; ++page) {
    auto* sheet = new QWidget;
    *sheets[page] = sheet;
    PageControl1->addTab(sheet, QString::fromUtf8(kCaptions[page]));
    // Scrolls only where the screen is too small for the window's content.
    QWidget* content = ScreenFit::ScrollingPage(sheet);
    auto* groups = new QWidget;
    pageGrids_[page] = new QGridLayout(groups);
    pageGrids_[page]->setContentsMargins(0, 0, 0, 0);
    QBoxLayout* outer = nullptr;
    if (page == kMeasure) {
      outer = new QVBoxLayout(content);
      outer->addWidget(groups);
      chartLayouts_[page] = new QVBoxLayout;
      outer->addLayout(chartLayouts_[page], 1);
    } else if (page == kNaAndK || page == kPassiveProperties || page == kArtifacts) {
      outer = new QHBoxLayout(content);
      auto* left = new QVBoxLayout;
      left->addWidget(groups);
      left->addStretch(1);
      outer->addLayout(left);
      chartLayouts_[page] = new QVBoxLayout;
      outer->addLayout(chartLayouts_[page], 1);
    } else {
      outer = new QVBoxLayout(content);
      auto* top = new QHBoxLayout;
      top->addWidget(groups);
      top->addStretch(1);
      outer->addLayout(top);
      outer->addStretch(1);
    }
  }
  // The Measure page's single control sits in a plain row above the charts.
  auto* g1 = new QGridLayout;
  pageGrids_[kMeasure]->addLayout(g1, 0, 0);
  pageGrids_[kMeasure]->setColumnStretch(1, 1);
  groupGrids_[{kMeasure, ""}] = g1;

  for (const GroupPlacement& g : Groups()) {
    auto* box = new QGroupBox(QString::fromUtf8(g.caption));
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(3);
    groupGrids_[{g.page, g.caption}] = grid;
    pageGrids_[g.page]->addWidget(box, g.row, g.column, g.rowSpan, 1, Qt::AlignTop);
  }

  // Options extras: the "Show curves" boxes, the rig choice and the data directory.
  QGridLayout* curves = groupGrids_.at({kOptions, "Show curves"});
  auto* boxes = new QHBoxLayout;
  CheckBox2 = new QCheckBox(QStringLiteral("V"));
  CheckBox1 = new QCheckBox(QStringLiteral("Icom"));
  CheckBox3 = new QCheckBox(QStringLiteral("Ireal"));
  for (QCheckBox* c : {CheckBox2, CheckBox1, CheckBox3}) {
    c->setChecked(true);
    boxes->addWidget(c);
  }
  curves->addLayout(boxes, 0, 0, 1, 2);

  QStringList rigs;
  for (const char* name : RigNames()) rigs << QString::fromUtf8(name);
  RadioGroup1 = new TRadioGroup(QStringLiteral("Defaults"), rigs);
  RadioGroup1->SetItemIndex(5);
  pageGrids_[kOptions]->addWidget(RadioGroup1, 0, 3, Qt::AlignTop);

  DirectoryListBox1 = new TDirectoryListBox;
  DirectoryListBox1->setToolTip(QStringLiteral("Right button click to change the drive"));
  DirectoryListBox1->setMinimumHeight(200);
  groupGrids_.at({kOptions, "Data directory"})->addWidget(DirectoryListBox1, 0, 0, 1, 2);
}

void TDCForm1::CreateMenus() {
  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
  OpenOptionstab1 = Options1->addAction(QStringLiteral("Open Options-tab"));
  MoveAllFrames1 = Options1->addAction(QStringLiteral("Move all frames in left top corner"));
  // The patching panel is shown by "Patching" itself; the item does nothing, as it always has.
  ViewDCForm9forPatching1 = Options1->addAction(QStringLiteral("View DCForm9 for Patching"));
  Activateallcurves1 = Options1->addAction(QStringLiteral("Activate all curves"));
  Sketchview1 = Options1->addAction(QStringLiteral("Sketch view"));
  Sketchview1->setCheckable(true);
  Sketchview1->setShortcut(QKeySequence(Qt::Key_F3));
  Tracedeck1 = Options1->addAction(QStringLiteral("Tracedeck"));
  Tracedeck1->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  Run1 = menuBar()->addMenu(QStringLiteral("&Run"));
  RunOnce1 = Run1->addAction(QStringLiteral("Run Once"));
  RunOnce1->setShortcut(QKeySequence(Qt::Key_F7));
  RunSeries1 = Run1->addAction(QStringLiteral("Run Series"));
  RunSeries1->setShortcut(QKeySequence(Qt::Key_F8));
  Stop1 = Run1->addAction(QStringLiteral("Stop"));
  Stop1->setShortcut(QKeySequence(Qt::Key_F2));

  // The shortcuts of the two menus themselves open them. They are actions, as the items are, so that the
  // program's other windows can share them.
  auto openMenu = [this](QMenu* menu, const QKeySequence& key) {
    auto* open = new QAction(this);
    open->setShortcut(key);
    addAction(open);
    connect(open, &QAction::triggered, this, [this, menu] {
      raise();
      activateWindow();
      menuBar()->setActiveAction(menu->menuAction());
    });
    return open;
  };
  OpenOptionsMenu = openMenu(Options1, QKeySequence(QStringLiteral("Ctrl+O")));
  OpenRunMenu = openMenu(Run1, QKeySequence(Qt::Key_F9));
}

QList<QAction*> TDCForm1::MenuKeys() const {
  return {Sketchview1, Tracedeck1, RunOnce1, RunSeries1, Stop1, OpenOptionsMenu, OpenRunMenu};
}

void TDCForm1::BindHandlers() {
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  connect(CheckBox7, &QCheckBox::toggled, this, [this] { CheckBox7Click(); });
  // "Don't read parameters from file" applies "No plots in the Background mode" again, as it always has.
  connect(CheckBox12, &QCheckBox::toggled, this,
          [this, row = Marked().noPlotsInBackground] { ControlsChanged({row}); });
  // A user's choice only: a list set from a parameter file shows the file's waveform without warnings.
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  ComboBox2->installEventFilter(this);
  comboBox2Popup_ = ComboBox2->view()->viewport();
  comboBox2Popup_->installEventFilter(this);

  DDSpinEdit3->OnChange = [this] { DDSpinEdit3Change(); };
  DDSpinEdit83->OnChange = [this] { DDSpinEdit83Change(); };
  DDSpinEdit1->OnChange = [this] { DDSpinEdit1Change(); };
  DDSpinEdit64->OnChange = [this] { DDSpinEdit64Change(); };
  DDSpinEdit64->OnDblClick = [this] { DDSpinEdit64DblClick(); };
  DDSpinEdit27->OnDblClick = [this] { DDSpinEdit27DblClick(); };
  DDSpinEdit30->OnDblClick = [this] { DDSpinEdit30DblClick(); };
  // Double click resets to 0. The offsets, "I_stim" and two VC values are live rows as well, which apply.
  for (TDDSpinEdit* e :
       {DDSpinEdit1, DDSpinEdit37, DDSpinEdit36, DDSpinEdit41, DDSpinEdit39, DDSpinEdit38, DDSpinEdit40,
        DDSpinEdit58, DDSpinEdit57, DDSpinEdit67, DDSpinEdit72, DDSpinEdit79, DDSpinEdit73})
    e->OnDblClick = [e] { e->SetValue(0); };
  for (TDDSpinEdit* e : {DDSpinEdit63, DDSpinEdit65, DDSpinEdit66})
    e->OnDblClick = [this] { DDSpinEdit63DblClick(); };
  for (TDDSpinEdit* e : {DDSpinEdit21, DDSpinEdit24}) e->OnDblClick = [e] { e->SetValue(1); };
  DDSpinEdit43->OnDblClick = [this] { DDSpinEdit43DblClick(); };
  DDSpinEdit44->OnDblClick = [this] { DDSpinEdit44DblClick(); };
  DDSpinEdit56->OnDblClick = [this] { DDSpinEdit56DblClick(); };

  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };

  connect(OpenOptionstab1, &QAction::triggered, this, [this] { OpenOptionstab1Click(); });
  connect(MoveAllFrames1, &QAction::triggered, this, [this] { MoveAllFrames1Click(); });
  connect(Activateallcurves1, &QAction::triggered, this, [this] { Activateallcurves1Click(); });
  connect(Sketchview1, &QAction::triggered, this, [this] { Sketchview1Click(); });
  connect(Tracedeck1, &QAction::triggered, this, [this] { Tracedeck1Click(); });
  // The Run menu acts through the buttons, so a disabled button (a command running) disables its item too.
  connect(RunOnce1, &QAction::triggered, Button1, &QPushButton::click);
  connect(RunSeries1, &QAction::triggered, Button4, &QPushButton::click);
  connect(Stop1, &QAction::triggered, Button3, &QPushButton::click);

  for (TLineSeries* s : {Series1, Series2, Series3, Series4, Series5, Series6, Series7, Series8, Series9,
                         Series10, Series11, Series14, Series15, Series16, Series17, Series18})
    s->OnDblClick = [this](TChartSeries& hit) { SeriesDblClick(hit); };
  for (TPointSeries* s : {Series12, Series13})
    s->OnDblClick = [this](TChartSeries& hit) { SeriesDblClick(hit); };
  BindLiveRows();
}

// ---- Public services

void TDCForm1::SetBusy(bool busy) {
  PaintPanel(Panel1, busy ? kBusy : kIdle);
}

void TDCForm1::ShowPage(int index) {
  if (index >= 0 && index < kPageCount) PageControl1->setCurrentIndex(index);
}

void TDCForm1::HooksChanged() {
  Tracedeck1->setEnabled(static_cast<bool>(Hooks.ShowViewer));
}

void TDCForm1::ShowWarning(const std::string& text) {
  if (Hooks.Warning) {
    Hooks.Warning(text);
    return;
  }
  // A warning may name a file whose name is not UTF-8.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warnings"), FileNameRows::Readable(text),
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TDCForm1::ProcessMessages() {
  if (QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
}

void TDCForm1::InGuiThread(std::function<void()> fn) {
  QueuedCall::InThreadOf(this, std::move(fn));
}

void TDCForm1::WireSinks() {
  // The copy reads widgets, so from the acquisition thread it runs in the GUI thread while that thread waits.
  EngineSinks::CopyControlsToGlobals = [this] {
    if (QThread::currentThread() == thread()) {
      CopyControlsToGlobals();
    } else {
      QueuedCall::RunAndWait(this, [this] { CopyControlsToGlobals(); });
    }
  };
  EngineSinks::ClearPlots = [this] { InGuiThread([this] { ClearPlots(); }); };
  EngineSinks::Label5 = [this](std::string_view s) {
    InGuiThread([this, t = QString::fromUtf8(s.data(), static_cast<int>(s.size()))] { Label5->setText(t); });
  };
  EngineSinks::Label27 = [this](std::string_view s) {
    InGuiThread([this, t = QString::fromUtf8(s.data(), static_cast<int>(s.size()))] { Label27->setText(t); });
  };
  EngineSinks::Label85 = [this](std::string_view s) {
    InGuiThread([this, t = QString::fromUtf8(s.data(), static_cast<int>(s.size()))] { Label85->setText(t); });
  };
  EngineSinks::ProcessPendingMessages = [] { ProcessMessages(); };
  WirePassiveProperties();
  EngineSinks::DynVcLayout = [this](bool vc) { InGuiThread([this, vc] { DynVcLayout(vc); }); };
  EngineSinks::Warning = [this](std::string_view s) {
    InGuiThread([this, t = std::string(s)] { ShowWarning(t); });
  };
  EngineSinks::TraceRefused = [this](std::string_view s) {
    InGuiThread([this, t = std::string(s)] {
      Label85->setText(QString::fromStdString(t));
      ShowWarning(t);
    });
  };

  Writing::WritingSink sink;
  sink.Message = [this](const std::string& m) { InGuiThread([this, m] { ShowWarning(m); }); };
  sink.AddRecording = [this](const std::string& name) {
    InGuiThread([this, name] {
      FileNameRows::Add(ListBox1, name);
      ListBox1->scrollToBottom();
    });
  };
  sink.SetRecordings = [this](const std::vector<std::string>& names) { FileNameRows::Set(ListBox1, names); };
  sink.DirectoryChanged = [this](const std::string& dir) {
    const QSignalBlocker block(DirectoryListBox1);
    DirectoryListBox1->SetDirectory(QString::fromStdString(dir));
  };
  sink.ParamsToForm = [this] { ParamsToForm(); };
  sink.PlotTrace = [this] { PlotTrace(); };
  sink.ProcessEvents = [] { ProcessMessages(); };
  Writing::SetSink(std::move(sink));
}

// ---- Form

void TDCForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstShowDone_) {
    firstShowDone_ = true;
    FormShow();
  }
}

void TDCForm1::FormShow() {
  ApplyRigDefaults();
  if (Hooks.StartUp) Hooks.StartUp();
}

bool TDCForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBox2 && event->type() == QEvent::MouseButtonPress) {
    comboBox2PressMs_ = static_cast<QMouseEvent*>(event)->timestamp();
  } else if (watched == ComboBox2 && event->type() == QEvent::MouseButtonDblClick) {
    ComboBox2DblClick();
    return true;
  } else if (watched == comboBox2Popup_ && event->type() == QEvent::MouseButtonDblClick) {
    // The first click of a double click on the closed list opens its popup, which takes the second: over the
    // list and within the double-click time it is the list's double click. The popup's own row under the
    // release must not pick another item afterwards.
    const auto* e = static_cast<QMouseEvent*>(event);
    const bool soon =
        e->timestamp() >= comboBox2PressMs_ &&
        e->timestamp() - comboBox2PressMs_ <= static_cast<quint64>(QApplication::doubleClickInterval());
    const QPoint at = ComboBox2->mapFromGlobal(e->globalPosition().toPoint());
    if (soon && ComboBox2->rect().contains(at)) {
      ComboBox2->view()->setCurrentIndex(ComboBox2->model()->index(0, 0));
      ComboBox2->hidePopup();
      ComboBox2DblClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Handlers

void TDCForm1::Button6Click() {
  for (TChartSeries* s :
       std::initializer_list<TChartSeries*>{PointSeries1, LineSeries1, LineSeries2, LineSeries4, LineSeries6})
    s->Clear();
  if (Hooks.ClearLogPlot) Hooks.ClearLogPlot();
  ProcessMessages();
}

void TDCForm1::DirectoryListBox1Change() {
  // The acquisition thread writes into the current directory: the directory stays while it runs.
  if (IfInThread.load() == 1) {
    const QSignalBlocker block(DirectoryListBox1);
    DirectoryListBox1->SetDirectory(QString::fromStdString(Writing::CellDirectory));
    return;
  }
  const QString dir = DirectoryListBox1->Directory();
  if (!QDir::setCurrent(dir)) {
    ShowWarning("Cannot enter the directory " + dir.toStdString() + ".");
    return;
  }
  Writing::CellDirectory = dir.toStdString();
  Writing::LoadCellDirectory();
}

void TDCForm1::RadioGroup1Click() {
  ApplyRigDefaults();
}

// A click while a series runs does not end it: the series' length is its running trials' own, and the rule
// waits for the end of the command.
void TDCForm1::ProtocolChosen() {
  const int index = RadioGroup2->ItemIndex();
  // A parameter file being shown leaves "Dynamic VC" when it has written all its values (ParamsToForm).
  if (Protocol == 5 && index != 5 && !fillingForm_) LeaveDynVc();
  Protocol = index;
  SeriesLength = 0;
}

void TDCForm1::NaAndKChosen() {
  If_NaAndK = CheckBox6->isChecked() ? 1 : 0;
}

// The check box's row copies IfAddIreal; the scale it shows goes with it.
void TDCForm1::CheckBox7Click() {
  // The scale shown, not the one copied at the last trace start: before the first trace that copy is 0, and
  // the measured current added to the command would silently be 0 as well.
  DDSpinEdit31->SetValue(CheckBox7->isChecked() ? DDSpinEdit26->GetValue() : 2000);
}

void TDCForm1::AddIrealChosen() {
  ControlsChanged({Marked().irealScale});
}

void TDCForm1::NoPlotsChosen() {
  NoPlotsInBackground = CheckBox10->isChecked();
}

void TDCForm1::ComboBox1Change() {
  // The periods are those of the last trace start, as the stimulus will use the copied record.
  const int item = ComboBox1->currentIndex();
  if ((item == 1 || item == 3) && CC.T_I == 0) {
    ShowWarning("Warning! Period CC.T_I must be set first!");
    ProcessMessages();
    ComboBox1->setCurrentIndex(0);
  }
  const int now = ComboBox1->currentIndex();
  if ((now == 2 || now == 3) && CC.T_g == 0) {
    ShowWarning("Warning! Period CC.T_g must be set first!");
    ProcessMessages();
    ComboBox1->setCurrentIndex(0);
  }
}

void TDCForm1::ComboBox2DblClick() {
  ComboBox2->setCurrentIndex(0);
}

void TDCForm1::Mirror(const TDDSpinEdit* from, TDDSpinEdit* to) {
  if (mirroring_) return;
  MirrorGuard guard(mirroring_);
  to->SetValue(from->GetValue());
}

void TDCForm1::DDSpinEdit3Change() {
  Mirror(DDSpinEdit3, DDSpinEdit83);
}

void TDCForm1::DDSpinEdit83Change() {
  Mirror(DDSpinEdit83, DDSpinEdit3);
}

void TDCForm1::DDSpinEdit1Change() {
  Mirror(DDSpinEdit1, DDSpinEdit64);
}

void TDCForm1::DDSpinEdit64Change() {
  Mirror(DDSpinEdit64, DDSpinEdit1);
}

void TDCForm1::DDSpinEdit64DblClick() {
  DDSpinEdit64->SetValue(0);
  DDSpinEdit1->SetValue(DDSpinEdit64->GetValue());
}

void TDCForm1::GLChanged() {
  if (Hooks.FitGL) Hooks.FitGL();
}

void TDCForm1::TauMChanged() {
  if (Hooks.FitTauM) Hooks.FitTauM();
}

void TDCForm1::DDSpinEdit27DblClick() {
  DDSpinEdit27->SetValue(0);
}

void TDCForm1::DDSpinEdit30DblClick() {
  DDSpinEdit30->SetValue(0);
}

void TDCForm1::DynVcValuesChanged() {
  // The page just shown installs the clamp; an edit on it installs it again over the one in force.
  const bool pageShown = std::exchange(dynVcPageShown_, false);
  // While a parameter file is being shown the seven values arrive one by one; re-initialising after each
  // would swap the scales and limits before the file's own are shown, so it waits for the last one.
  if (fillingForm_) {
    dynVcPending_ = true;
    return;
  }
  // Only the protocol in use has its voltage-clamp settings installed; elsewhere the next show or trace does
  // it. Applied after a held command, the page may have been left meanwhile.
  if (PageControl1->currentIndex() != kDynamicVC) return;
  if (!pageShown && Hooks.DynVcRestore) Hooks.DynVcRestore();
  CopyDynVcControls();
  CopyScalesAndLimits();
  if (Hooks.DynVcInit) Hooks.DynVcInit();
}

void TDCForm1::LeaveDynVc() {
  if (Hooks.DynVcRestore) Hooks.DynVcRestore();
}

void TDCForm1::CopyDynVcControls() {
  DynVC.VL = DDSpinEdit73->GetValue();
  DynVC.Vh0 = DDSpinEdit74->GetValue();
  DynVC.k = DDSpinEdit79->GetValue();
  DynVC.I_scale = DDSpinEdit76->GetValue();
  DynVC.Vh_scale = DDSpinEdit77->GetValue();
  DynVC.Vreal_scale = DDSpinEdit78->GetValue();
  DynVC.I_offset = DDSpinEdit75->GetValue();
}

void TDCForm1::DDSpinEdit63DblClick() {
  DDSpinEdit63->SetValue(0);
}

void TDCForm1::DDSpinEdit43DblClick() {
  if (DDSpinEdit43->GetValue() != 0) {
    DDSpinEdit43->SetValue(0);
  } else {
    ApplyRigDefaults();
  }
}

void TDCForm1::DDSpinEdit44DblClick() {
  if (DDSpinEdit44->GetValue() != 0) {
    DDSpinEdit44->SetValue(0);
  } else {
    ApplyRigDefaults();
  }
}

void TDCForm1::DDSpinEdit56DblClick() {
  const double g = DDSpinEdit56->GetValue();
  if (g == 0) {
    DDSpinEdit56->SetValue(100);
  } else if (g > 0) {
    DDSpinEdit56->SetValue(0);
  }
}

void TDCForm1::PageChanged(int index) {
  const int previous = shownPage_;
  shownPage_ = index;
  if (previous >= 0) TabSheetHide(previous);
  TabSheetShow(index);
}

// A page that stands for a protocol chooses it on "Protocol" at once; the globals follow through the rows'
// rules, unless the settings are held.
void TDCForm1::TabSheetShow(int index) {
  const auto choose = [this](int protocol) { RadioGroup2->SetItemIndex(protocol); };
  switch (index) {
    case kCurrentClamp:
      choose(1);
      break;
    case kPassiveProperties:
      choose(2);
      break;
    case kTongue:
      choose(3);
      break;
    case kSMOCs:
      choose(4);
      break;
    case kNaAndK:
      CheckBox6->setChecked(true);
      ControlsChanged({Marked().naAndK});
      break;
    case kDynamicVC:
      RadioGroup2->SetItemIndex(5);
      dynVcPageShown_ = true;
      ControlsChanged({Marked().dynVcValue});
      break;
    default:
      break;
  }
}

void TDCForm1::TabSheetHide(int index) {
  if (index == kPassiveProperties) {
    RadioGroup2->SetItemIndex(1);
  } else if (index == kDynamicVC && !SettingsHeldNow() && Protocol != 5) {
    // Left for another protocol: its scales and charts are back (the protocol's rule did it when the choice
    // was held; nothing is kept twice).
    LeaveDynVc();
  }
}

void TDCForm1::OpenOptionstab1Click() {
  ShowPage(kOptions);
}

void TDCForm1::MoveAllFrames1Click() {
  move(0, 0);
  if (Hooks.MoveOtherFrames) Hooks.MoveOtherFrames();
}

void TDCForm1::Activateallcurves1Click() {
  for (TChartSeries* s : std::initializer_list<TChartSeries*>{
           Series1, Series2, Series3, Series4, Series5, Series6, Series7, Series8, Series9, Series10,
           Series11, Series12, Series13, Series14, Series15, Series16, Series17, Series18})
    s->SetActive(true);
}

void TDCForm1::Sketchview1Click() {
  DDSpinEdit27->SetValue(Sketchview1->isChecked() ? 1 : 0);
}

void TDCForm1::Tracedeck1Click() {
  if (Hooks.ShowViewer) Hooks.ShowViewer();
}
