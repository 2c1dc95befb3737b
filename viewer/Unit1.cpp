// TForm1's layout: the top row, the five tabs with their charts and series, the small page control and the
// menu. The option controls come from the table (Unit1Options.cpp); the handlers are in Unit1Handlers.cpp.
#include "Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ApproximateFCViews.h"
#include "DDSpinEdit.h"
#include "FrameLatticeForm.h"
#include "Unit1Table.h"
#include "ViewerWindows.h"
#include "platform/chart/TChart.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/ScreenFit.h"

using namespace Unit1;

namespace {

enum SeriesKind { kLine, kPoint, kFast, kBar };

QPushButton* Button(const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption));
  b->setObjectName(name);
  return b;
}

QLabel* Label(const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromUtf8(caption));
  l->setObjectName(name);
  return l;
}

TChart* Chart(const char* name, const char* left, const char* bottom, const char* right) {
  auto* c = new TChart;
  c->setObjectName(name);
  c->LeftAxis().SetTitle(left);
  c->BottomAxis().SetTitle(bottom);
  c->RightAxis().SetTitle(right);
  return c;
}

// A chart with a row of buttons (and the chart's own boxes) under it.
QWidget* WithButtons(TChart* chart, std::initializer_list<QWidget*> buttons) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(chart, 1);
  auto* row = new QHBoxLayout;
  for (QWidget* b : buttons) row->addWidget(b);
  row->addStretch(1);
  v->addLayout(row);
  return w;
}

// Shows and hides `follower` with `leader` itself: what belongs to a chart the analyses show only when they
// draw into it (its buttons and boxes) goes with it, whoever shows or hides the chart.
class FollowVisibility : public QObject {
 public:
  FollowVisibility(QWidget* leader, QWidget* follower) : QObject(leader), follower_(follower) {
    leader->installEventFilter(this);
    follower_->setVisible(!leader->isHidden());
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ShowToParent) follower_->show();
    if (e->type() == QEvent::HideToParent) follower_->hide();
    return false;
  }

 private:
  QWidget* follower_;
};

// A label whose text (a status, a fitted equation) may grow long: it is cut at the width it is given rather
// than widening the window.
void LetTextBeCut(QLabel* label) {
  label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
}

}  // namespace

TForm1::TForm1(TViewerWindows* windows) : windows_(windows) {
  setWindowTitle("Tracedeck v.13.2");
  setObjectName("Form1");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(176, 223, 160));
  setPalette(pal);

  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(4, 2, 4, 4);
  auto* top = new QWidget;
  CreateTopRow(top);
  v->addWidget(top);
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  v->addWidget(PageControl1, 1);
  setCentralWidget(central);

  CreatePages();
  CreateOptionControls();
  CreatePlotsPage();
  CreateOptionsPage();
  CreateLissajousPage();
  CreateFiringClampPage();
  CreateApproximatePage();
  CreateSmallPages();
  CreateMenu();
  WireHandlers();
  WireOptionHandlers();
  PageControl1->setCurrentIndex(kFiringClamp);
  PageControl2->setCurrentIndex(1);
  HooksChanged();
  // 1209 x 860 at (26, 28) where the screen holds it; on a smaller screen the pages scroll instead.
  ScreenFit::FitMainWindow(this, QSize(1209, 860), QPoint(26, 28));
}

TForm1::~TForm1() {
  // QWidget's destructor, which runs after this one, takes the focus away and so emits focusChanged.
  disconnect(focusConnection_);
}

void TForm1::CreateTopRow(QWidget* top) {
  auto* h = new QHBoxLayout(top);
  h->setContentsMargins(0, 0, 0, 0);
  auto* left = new QGridLayout;
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setMinimumWidth(380);
  ComboBox2 = new QComboBox;
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->addItems({"Old Brenk's format", "New Brenk's format", "Velmo's format"});
  ComboBox2->setCurrentIndex(2);
  ComboBox2->hide();
  Label7 = Label("Label7", "File  name:");
  Label4 = Label("Label4", "File  number =");
  Label4->hide();
  Panel1 = Label("Panel1", "");
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFixedSize(40, 24);
  SetPanelColour(QColor(101, 179, 6));
  Button1 = Button("Button1", "ReadAndDrawData");
  Button2 = Button("Button2", "Analize Statistics");
  Button3 = Button("Button3", "TreatAllDirs");
  Button4 = Button("Button4", "F_I_curves");
  Button5 = Button("Button5", "SuperimposeV");
  left->addWidget(ComboBox1, 0, 0);
  left->addWidget(ComboBox2, 0, 1);
  left->addWidget(Panel1, 0, 2);
  left->addWidget(Label7, 1, 0, 1, 2);
  left->addWidget(Label4, 1, 2);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5}) {
    b->hide();
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  left->addLayout(buttons, 2, 0, 1, 3);
  // The statistics walk's time read-out, under the file name: a row of its own, which the top row's height
  // (set by the small page control beside it) has room for, so that it covers nothing and moves nothing.
  TimeMark = Label("TimeMark", "");
  TimeMark->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  TimeMark->hide();
  left->addWidget(TimeMark, 3, 0, 1, 3, Qt::AlignLeft);
  left->setRowStretch(4, 1);
  LetTextBeCut(Label7);
  h->addLayout(left, 1);
  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  PageControl2->setTabPosition(QTabWidget::West);
  // As tall as its three tabs standing one above the other, so that each can be clicked without scrolling;
  // no taller, the rest of the height is the pages'.
  PageControl2->tabBar()->setUsesScrollButtons(false);
  PageControl2->tabBar()->setElideMode(Qt::ElideNone);
  PageControl2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  PageControl2->setMinimumWidth(380);
  h->addWidget(PageControl2, 0, Qt::AlignRight | Qt::AlignTop);
}

// The pages and their grids; the option table then fills its groups into them.
void TForm1::CreatePages() {
  const char* names[] = {"Plots", "Options", "Lissajous", "Firing-Clamp", "Approximate_FC"};
  QWidget** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5};
  for (int i = 0; i < 5; ++i) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    *sheets[i] = page;
    // Scrolls only where the screen is too small for the window's content.
    pageGrids_[i] = new QGridLayout(ScreenFit::ScrollingPage(page));
    PageControl1->addTab(page, names[i]);
  }
  const char* small[] = {"Sample", "Compensation", "Saturation"};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    pageGrids_[kSample + i] = new QGridLayout(page);
    pageGrids_[kSample + i]->setContentsMargins(2, 2, 2, 2);
    pageGrids_[kSample + i]->setVerticalSpacing(1);
    PageControl2->addTab(page, small[i]);
  }
}

QWidget* TForm1::ChartBoxes(int page, const char* chart) {
  return GroupGrid(page, chart)->parentWidget();
}

void TForm1::SetPanelColour(const QColor& colour) {
  Panel1->setStyleSheet(QStringLiteral("background-color: %1; font-weight: bold;").arg(colour.name()));
}

TChartSeries* TForm1::AddSeries(TChart* chart, const char* name, const char* title, int kind, QColor color,
                                bool right) {
  TChartSeries* s = nullptr;
  switch (kind) {
    case kPoint:
      s = chart->AddSeries<TPointSeries>(title, color);
      break;
    case kFast:
      s = chart->AddSeries<TFastLineSeries>(title, color);
      break;
    default:
      s = chart->AddSeries<TLineSeries>(title, color);
      break;
  }
  if (right) s->SetVertAxis(TVertAxis::Right);
  const QString n = QString::fromUtf8(name);
  const auto number = [&n](const char* prefix) { return n.mid(static_cast<int>(strlen(prefix))).toInt(); };
  if (n.startsWith("PointSeries"))
    pointSeries_[static_cast<std::size_t>(number("PointSeries"))] = s;
  else if (n.startsWith("LineSeries"))
    lineSeries_[static_cast<std::size_t>(number("LineSeries"))] = s;
  else
    series_[static_cast<std::size_t>(number("Series"))] = s;
  if (kind != kFast) {
    TSeriesPointer p = s->Pointer();
    p.HorizSize = p.VertSize = kind == kPoint ? 2 : 1;
    p.Visible = true;
    s->SetPointer(p);
  }
  return s;
}

TChartSeries* TForm1::Series(int number) const {
  return number >= 0 && number < static_cast<int>(series_.size()) ? series_[static_cast<std::size_t>(number)]
                                                                  : nullptr;
}

TChartSeries* TForm1::PointSeries(int number) const {
  return number >= 0 && number < static_cast<int>(pointSeries_.size())
             ? pointSeries_[static_cast<std::size_t>(number)]
             : nullptr;
}

TChartSeries* TForm1::LineSeries(int number) const {
  return number >= 0 && number < static_cast<int>(lineSeries_.size())
             ? lineSeries_[static_cast<std::size_t>(number)]
             : nullptr;
}

TChartSeries* TForm1::SeriesOf(Main::Series s) const {
  using S = Main::Series;
  switch (s) {
    case S::V:
      return Series(1);
    case S::Ireal:
      return Series(2);
    case S::Icom:
      return Series(31);
    case S::I:
      return Series(18);
    case S::G:
      return Series(19);
    case S::IvsV:
      return Series(10);
    case S::IrealVsV:
      return Series(22);
    case S::IrealMeanderVm:
      return Series(23);
    case S::IvsVm:
      return Series(24);
    case S::VdVdt:
      return Series(11);
    case S::dIdVm:
      return Series(25);
    case S::dIrealdVmPos:
      return Series(26);
    case S::Spikes:
      return Series(6);
    case S::Vav:
      return Series(7);
    case S::WidthAP:
      return Series(8);
    case S::VT:
      return Series(9);
    case S::VAHP:
      return Series(20);
    case S::VAHPfast:
      return Series(21);
    case S::Count:
      break;
  }
  return nullptr;
}

void TForm1::CreatePlotsPage() {
  QGridLayout* g = pageGrids_.at(kPlots);
  Chart1 = Chart("Chart1", "mV", "", "");
  AddSeries(Chart1, "Series1", "V, exp.", kLine, Qt::red);
  AddSeries(Chart1, "Series3", "V, simul.", kFast, Qt::darkGreen);
  AddSeries(Chart1, "Series5", "Pointer", kPoint, Qt::black);
  AddSeries(Chart1, "Series6", "Spikes", kPoint, Qt::blue);
  AddSeries(Chart1, "Series7", "Vav", kPoint, Qt::magenta);
  AddSeries(Chart1, "Series8", "WidthAP", kPoint, Qt::darkCyan, true);
  AddSeries(Chart1, "Series9", "VT", kPoint, Qt::darkYellow);
  AddSeries(Chart1, "Series20", "VAHP", kPoint, Qt::darkBlue);
  AddSeries(Chart1, "Series21", "VAHPfast", kPoint, Qt::darkMagenta);
  Button12 = Button("Button12", "Adjust scales to current plot");
  Button13 = Button("Button13", "Auto");
  Button21 = Button("Button21", "CopyToBMP");
  Chart2 = Chart("Chart2", "pA", "ms", "nS");
  AddSeries(Chart2, "Series2", "Ireal, exp.", kLine, Qt::red);
  AddSeries(Chart2, "Series4", "Pointer", kPoint, Qt::black);
  AddSeries(Chart2, "Series18", "I", kLine, Qt::blue);
  AddSeries(Chart2, "Series19", "G", kLine, Qt::darkGreen, true);
  AddSeries(Chart2, "Series31", "Icom, exp.", kLine, QColor(255, 128, 0));
  // Both charts share the time axis; equal gutters keep their times one above the other.
  Chart1->SetMinSideWidths(60, 60);
  Chart2->SetMinSideWidths(60, 60);
  Button11 = Button("Button11", "Adjust scales to voltage plot");
  Button14 = Button("Button14", "Auto");
  Button22 = Button("Button22", "CopyToBMP");
  Label18 = Label("Label18", "Label18");
  g->addWidget(WithButtons(Chart1, {Button12, Button13, Button21}), 0, 0);
  g->addWidget(WithButtons(Chart2, {Button11, Button14, Button22, ChartBoxes(kPlots, "Chart2")}), 1, 0);
  g->addWidget(Label18, 2, 0);
  g->setRowStretch(0, 3);
  g->setRowStretch(1, 2);
}

void TForm1::CreateOptionsPage() {
  QGridLayout* g = pageGrids_.at(kOptions);
  RadioGroup1 = new TRadioGroup("Adjusted sets of parameters", {"Default", "Brasko's set of parameters"});
  RadioGroup1->setObjectName("RadioGroup1");
  g->addWidget(RadioGroup1, 3, 0, Qt::AlignTop);
  Button20 = Button("Button20", "Move all frames in left top corner");
  g->addWidget(Button20, 4, 0, Qt::AlignTop | Qt::AlignLeft);
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  const char* lines[] = {"The program reads the experimental data from the ",
                         "given directory (all files for Brenk's format or selected ",
                         "in Options\\ListBox for Velmo's format), finds the ",
                         "spikes, calculates interspike intervals and mean ",
                         "interspike voltage.",
                         "",
                         "The output files are:",
                         "",
                         "out_AP_g_I.dat",
                         "out_nu_g_I.dat,",
                         "out_Va_g_I.dat",
                         "out_Vm_g_I.dat",
                         "out_g_I_nu_VT.dat",
                         "",
                         ""};
  QStringList text;
  for (const char* l : lines) text << l;
  Memo1->setPlainText(text.join('\n'));
  g->addWidget(Memo1, 0, 2, 4, 1);
  ListBox2 = new QListWidget(TabSheet2);
  ListBox2->setObjectName("ListBox2");
  ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
  ListBox2->hide();
  g->setRowStretch(5, 1);
  g->setColumnStretch(3, 1);
}

void TForm1::CreateLissajousPage() {
  QGridLayout* g = pageGrids_.at(kLissajous);
  Chart3 = Chart("Chart3", "pA", "mV", "pA");
  AddSeries(Chart3, "Series10", "I vs. V", kPoint, Qt::red);
  AddSeries(Chart3, "Series22", "Ireal vs. V", kPoint, Qt::blue);
  AddSeries(Chart3, "Series23", "Ireal-Meander vs. Vm", kPoint, Qt::darkGreen, true);
  AddSeries(Chart3, "Series24", "I vs. Vm", kPoint, Qt::magenta);
  Button24 = Button("Button24", "CopyToBMP");
  Chart4 = Chart("Chart4", "mV/ms", "mV", "");
  AddSeries(Chart4, "Series11", "V-dVdt", kLine, Qt::red);
  Button6 = Button("Button6", " Lissajous");
  Chart6 = Chart("Chart6", "nS", "", "");
  AddSeries(Chart6, "Series25", "dI/dVm", kLine, Qt::red);
  AddSeries(Chart6, "Series26", "dIreal/dVm at PosPulse", kPoint, Qt::blue);
  Button26 = Button("Button26", "Adjust scales to current plot");
  Button28 = Button("Button28", "Auto");
  Button29 = Button("Button29", "CopyToBMP");
  Button30 = Button("Button30", "Draw dI/dV");
  // Chart6 is shown by "Draw dI/dV"; its buttons and "Align to stimuli" come and go with it, and while it is
  // hidden the two Lissajous charts take the whole height.
  auto* chart6 = WithButtons(Chart6, {Button26, Button28, Button29, ChartBoxes(kLissajous, "Chart6")});
  chart6->setObjectName("Chart6Panel");
  Chart6->hide();
  new FollowVisibility(Chart6, chart6);
  // The charts share the height beside the right column (the window and filter groups in rows 0 and 2), which
  // keeps its rows at their natural heights; a box layout gives a hidden Chart6 no share at all.
  auto* charts = new QVBoxLayout;
  auto* lissajous = new QHBoxLayout;
  lissajous->addWidget(WithButtons(Chart3, {Button24}), 1);
  lissajous->addWidget(Chart4, 1);
  charts->addLayout(lissajous, 1);
  charts->addWidget(chart6, 1);
  g->addLayout(charts, 0, 0, 5, 2);
  g->addWidget(Button6, 1, 2, Qt::AlignTop);
  g->addWidget(Button30, 3, 2, Qt::AlignTop);
  g->setColumnStretch(0, 1);
  g->setRowStretch(4, 1);
}

void TForm1::CreateFiringClampPage() {
  QGridLayout* g = pageGrids_.at(kFiringClamp);
  Label19 = Label("Label19", "Status");
  Chart5 = Chart("Chart5", "mV", "", "");
  AddSeries(Chart5, "LineSeries1", "V", kFast, Qt::red);
  AddSeries(Chart5, "PointSeries2", "PulseV", kPoint, Qt::blue);
  AddSeries(Chart5, "PointSeries3", "subV", kPoint, Qt::darkGreen);
  AddSeries(Chart5, "PointSeries4", "NegPulseDur", kPoint, Qt::magenta, true);
  AddSeries(Chart5, "PointSeries5", "VT", kPoint, Qt::darkYellow);
  AddSeries(Chart5, "Series29", "dVdt", kPoint, Qt::darkCyan, true);
  AddSeries(Chart5, "Series30", "Markers", kPoint, Qt::black);
  Button15 = Button("Button15", "Adjust scales to current plot");
  Button16 = Button("Button16", "Auto");
  Button23 = Button("Button23", "CopyToBMP");
  Chart7 = Chart("Chart7", "mV", "I", "ms, mV/ms");
  AddSeries(Chart7, "PointSeries7", "subV", kPoint, Qt::darkGreen);
  AddSeries(Chart7, "PointSeries8", "NegPulseDur", kPoint, Qt::magenta, true);
  AddSeries(Chart7, "Series12", "VT", kPoint, Qt::darkYellow);
  AddSeries(Chart7, "Series13", "PulseV-VT", kPoint, Qt::red);
  AddSeries(Chart7, "Series14", "PulseV", kPoint, Qt::blue);
  AddSeries(Chart7, "Series27", "dVdt", kPoint, Qt::darkCyan, true);
  Chart8 = Chart("Chart8", "mV", "G", "ms, mV/ms");
  AddSeries(Chart8, "PointSeries1", "subV", kPoint, Qt::darkGreen);
  AddSeries(Chart8, "PointSeries9", "NegPulseDur", kPoint, Qt::magenta, true);
  AddSeries(Chart8, "PointSeries10", "VT", kPoint, Qt::darkYellow);
  AddSeries(Chart8, "PointSeries11", "PulseV-VT", kPoint, Qt::red);
  AddSeries(Chart8, "Series15", "PulseV", kPoint, Qt::blue);
  AddSeries(Chart8, "Series28", "dVdt", kPoint, Qt::darkCyan, true);
  // The status line, then the potential chart, then the two feature charts beside their "Which to plot"
  // boxes; the groups of the right column span rows so that none of them sets the height of a chart's row.
  LetTextBeCut(Label19);
  g->addWidget(Label19, 0, 0, 1, 2);
  g->addWidget(WithButtons(Chart5, {Button15, Button16, Button23, ChartBoxes(kFiringClamp, "Chart5")}), 1, 0,
               1, 2);
  g->addWidget(Chart7, 2, 0);
  g->addWidget(Chart8, 3, 0);
  // Six boxes in two columns of three: the feature charts beside them keep room for their legends.
  for (const char* which : {"Which to plot|7", "Which to plot|8"}) {
    QGridLayout* boxes = GroupGrid(kFiringClamp, which);
    std::vector<QWidget*> checks;
    while (QLayoutItem* item = boxes->takeAt(0)) {
      checks.push_back(item->widget());
      delete item;
    }
    for (std::size_t k = 0; k < checks.size(); ++k)
      boxes->addWidget(checks[k], static_cast<int>(k % 3), static_cast<int>(k / 3));
  }
  Label20 = Label("Label20", "Mark a pulse as a flaw");
  Label22 = Label("Label22", "Number of flaws=");
  Label26 = Label("Label26", "");
  LetTextBeCut(Label22);
  QGridLayout* meanders = GroupGrid(kFiringClamp, "Meanders");
  // The flaw threshold reads as one sentence: "Mark a pulse as a flaw" above the caption the table put
  // beside it, which is Label21.
  int row = 0, column = 0, rows = 0, columns = 0;
  meanders->getItemPosition(meanders->indexOf(DDSpinEdit13), &row, &column, &rows, &columns);
  Label21 = qobject_cast<QLabel*>(meanders->itemAtPosition(row, 0)->widget());
  Label21->setObjectName("Label21");
  meanders->addWidget(Label20, row - 1, 0, 1, 2);
  meanders->addWidget(Label22, meanders->rowCount(), 0, 1, 2);
  ComboBox3 = new QComboBox;
  ComboBox3->setObjectName("ComboBox3");
  ComboBox3->addItems({"Icom: 0: 'Constant'", "Icom: 1: 'I-sin, g-const'", "Icom: 2: 'I-const, g-cos'",
                       "Icom: 3: 'I-sin, g-cos'", "Icom: 4: 'I-steps, g-const'"});
  ComboBox3->setCurrentIndex(1);
  QGridLayout* lost = GroupGrid(kFiringClamp, "Lost parameters");
  lost->addWidget(ComboBox3, lost->rowCount(), 0, 1, 2);
  lost->addWidget(Label26, lost->rowCount(), 0, 1, 2);
  QGridLayout* mode = GroupGrid(kFiringClamp, "Mode");
  Button17 = Button("Button17", "Calibrate");
  Button18 = Button("Button18", "Approximate");
  QFont bold = Button18->font();
  bold.setBold(true);
  Button18->setFont(bold);
  Button7 = Button("Button7", "Erase calibration");
  Button10 = Button("Button10", "Write input I and G");
  mode->addWidget(Button17, mode->rowCount(), 0);
  mode->addWidget(Button18, mode->rowCount() - 1, 1);
  mode->addWidget(Button7, mode->rowCount(), 0, 1, 2);
  mode->addWidget(Button10, mode->rowCount(), 0, 1, 2);
  g->setColumnStretch(0, 1);
  g->setRowStretch(0, 0);
  g->setRowStretch(1, 2);
  g->setRowStretch(2, 1);
  g->setRowStretch(3, 1);
}

void TForm1::CreateApproximatePage() {
  QGridLayout* g = pageGrids_.at(kApproximate);
  Label24 = Label("Label24", "z1=");
  Label25 = Label("Label25", "z2=");
  QFont bold = Label24->font();
  bold.setBold(true);
  Label24->setFont(bold);
  Label25->setFont(bold);
  // They show the fitted equations, as long as the numbers make them.
  LetTextBeCut(Label24);
  LetTextBeCut(Label25);
  Button8 = Button("Button8", "Approximate");
  Chart9 = Chart("Chart9", "", "", "");
  Chart10 = Chart("Chart10", "", "", "");
  // The surface views add the two series of each chart and fill the frames' lists.
  auto* frame1 = new TFrameLattice;
  auto* frame2 = new TFrameLattice;
  for (TFrameLattice* f : {frame1, frame2}) {
    f->Chart1->BottomAxis().SetTitle("I, pA");
    f->Chart1->LeftAxis().SetTitle("G, nS");
  }
  FrameLattice1 = frame1;
  FrameLattice2 = frame2;
  // A double click on a frame's colour legend copies the legend.
  for (TFrameLattice* f : {frame1, frame2})
    connect(f->Chart2, &TChart::DblClick, this, [f] { f->Chart2->CopyToBMP(); });
  ApproximateViews = std::make_unique<TApproximateFCViews>(Chart9, Chart10, frame1, frame2);
  // Known by their names like every other series of the window (double click, "Points' size increase").
  series_[16] = ApproximateViews->Series16;
  series_[17] = ApproximateViews->Series17;
  pointSeries_[12] = ApproximateViews->PointSeries12;
  lineSeries_[2] = ApproximateViews->LineSeries2;
  for (TChartSeries* series : {series_[16], series_[17], pointSeries_[12], lineSeries_[2]}) {
    TSeriesPointer p = series->Pointer();
    p.HorizSize = p.VertSize = dynamic_cast<TPointSeries*>(series) ? 2 : 1;
    p.Visible = true;
    series->SetPointer(p);
  }
  FrameLattice1->hide();
  FrameLattice2->hide();
  auto* charts = new QGridLayout;
  charts->addWidget(Label24, 0, 0);
  charts->addWidget(Label25, 0, 1);
  // The charts and the frames take turns in the same place, the whole height under the equations.
  charts->addWidget(Chart9, 1, 0);
  charts->addWidget(Chart10, 1, 1);
  charts->addWidget(FrameLattice1, 1, 0);
  charts->addWidget(FrameLattice2, 1, 1);
  charts->setRowStretch(1, 1);
  charts->setColumnStretch(0, 1);
  charts->setColumnStretch(1, 1);
  g->addLayout(charts, 0, 0, 4, 2);
  QGridLayout* z = GroupGrid(kApproximate, "Which variables");
  ComboBox4 = new QComboBox;
  ComboBox4->setObjectName("ComboBox4");
  ComboBox4->addItems({"z=k1*xy+b1*x+k2*y+b2 - cylindrical surface", "z=b1*x+k2*y+b2 - linear plane",
                       "z=q1*x2+q2*y2+k1*xy+b1*x+k2*y+b2 - quadratic", "nearest point from calibration set"});
  ComboBox4->setCurrentIndex(2);
  int row = z->rowCount();
  z->addWidget(ComboBox4, row++, 0, 1, 2);
  z->addWidget(new QLabel("z=k1*xy+b1*x+k2*y+b2"), row++, 0, 1, 2);
  z->addWidget(new QLabel("Which variables are approximated to estimate I,G? "), row++, 0, 1, 2);
  z->addWidget(new QLabel("3-VT, 4-PulseV-VT, 5-subV, 6-PulseV, 7-NegPulseDur, 8-dVdt"), row++, 0, 1, 2);
  Button9 = Button("Button9", "Draw approximated versus true z1, z2");
  Button25 = Button("Button25", "Draw lattices z1(I,G), z2(I,G)");
  Button27 = Button("Button27", "Rescale");
  Button19 = Button("Button19", "Write");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {Button8, Button9, Button25, Button27, Button19}) buttons->addWidget(b);
  buttons->addStretch(1);
  g->addLayout(buttons, 2, 2);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  g->setRowStretch(3, 1);
}

void TForm1::CreateSmallPages() {
  QFont bold = DDSpinEdit2->font();
  bold.setBold(true);
  DDSpinEdit2->setFont(bold);
  DDSpinEdit21->setFont(bold);
  DDSpinEdit37->setFont(bold);
  ComboBox5 = new QComboBox;
  ComboBox5->setObjectName("ComboBox5");
  ComboBox5->addItems({"Don't use Ireal and FC.Meander", "Use Ireal delayed or filtered", "Use FC.Meander",
                       "C&G compensation after Estimation", "C&G compensation after Estimation w/o Meander",
                       "tau&G compens. after Estimation w/o Meander", "tau&G compens. after Estimation"});
  ComboBox5->setCurrentIndex(4);
  QGridLayout* comp = GroupGrid(kCompensation, "Offline electrode compensation");
  comp->addWidget(ComboBox5, comp->rowCount(), 0, 1, 2);
}

void TForm1::CreateMenu() {
  QMenu* run = menuBar()->addMenu("Run");
  ReadAndDrawData1 = run->addAction("ReadAndDrawData");
  reatAllDirs1 = run->addAction("TreatAllDirs");
  Analizestatistics1 = run->addAction("Analize Statistics");
  FIcurves1 = run->addAction("F_I_curves");
  SuperimposeV1 = run->addAction("SuperimposeV");
  run->addSeparator();
  Brenksmethodofsplittingconductances1 = run->addAction("Brenk's method of splitting conductances");
  QMenu* view = menuBar()->addMenu("View");
  Sketchview1 = view->addAction("Sketch plotting");
  Sketchview1->setCheckable(true);
  Sketchview1->setChecked(true);
  Sketchview1->setShortcut(Qt::Key_F3);
  Detailed1 = view->addAction("Show detailed options");
  Detailed1->setCheckable(true);
  Activateallcurves1 = view->addAction("Activate all curves");
}
