/*
 * Builds the lattice frame's widgets and draws a lattice into them. The constructor lays out three
 * parts: a main chart with cell bubbles, markers and a line on the right axis; a narrow legend
 * chart between two limit labels; and a variable list with a copy button. DrawLattice passes the
 * arrays to FrameLattice::DrawLattice, and acts only when that returns no reason. It then sets the
 * axes, clears the frame's series, rebuilds the legend and fills the cells and markers from the
 * returned Drawing.
 */
#include "FrameLatticeForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "TChart.h"

namespace {
// Converts a level's RGB from FrameLattice to a QColor, so the map and the legend colour each
// level the same way.
QColor Colour(int level) {
  const FrameLattice::Rgb c = FrameLattice::LatticeLevelColor(level);
  return QColor(c.r, c.g, c.b);
}
}  // namespace

TFrameLattice::TFrameLattice(QWidget* parent) : QWidget(parent) {
  Chart1 = new TChart(this);
  Chart1->LeftAxis().SetTitle("j");
  Chart1->BottomAxis().SetTitle("i");
  Chart1->RightAxis().SetTitle("z");
  Chart1->SetLegendVisible(false);
  Series2 = Chart1->AddSeries<TBubbleSeries>("", Qt::red);
  Series1 = Chart1->AddSeries<TLineSeries>("", Qt::green);
  Series1->SetVertAxis(TVertAxis::Right);
  Series4 = Chart1->AddSeries<TChartShape>("", Qt::white);
  Series4->SetStyle(TChartShapeStyle::Ellipse);
  // The ellipse shape is created but kept inactive, so it is not drawn.
  Series4->SetActive(false);
  Series5 = Chart1->AddSeries<TPointSeries>("", Qt::yellow);
  {
    // Each point takes the colour of its level: outlined, it stays visible on a lattice of the same level.
    TSeriesPointer p = Series5->Pointer();
    p.Border = true;
    Series5->SetPointer(p);
  }
  Series6 = Chart1->AddSeries<TPointSeries>("", Qt::blue);
  TSeriesPointer p = Series6->Pointer();
  p.Visible = true;
  p.HorizSize = p.VertSize = 3;
  Series6->SetPointer(p);

  Chart2 = new TChart(this);
  Chart2->SetLegendVisible(false);
  Chart2->LeftAxis().SetVisible(false);
  Chart2->BottomAxis().SetVisible(false);
  // 297 px wide where there is room; two frames side by side beside the tab's options must fit the viewer's
  // window without widening it, so the legend may narrow.
  Chart2->setFixedHeight(17 + 20);
  Chart2->setMinimumWidth(120);
  Chart2->setMaximumWidth(297);
  Chart2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Series3 = Chart2->AddSeries<TBubbleSeries>("", Qt::red);

  Label1 = new QLabel("Label1", this);
  Label2 = new QLabel("Label2", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->addItems(
      {"nu1", "nu2", "nu3", "nu4", "U1", "U2", "U3", "U4", "uE1", "uE2", "uE3", "uE4", "rext", "PinWheels"});
  // Starts on the fifth entry, U1.
  ComboBox1->setCurrentIndex(4);
  Button1 = new QPushButton("CopyToBMP", this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Chart2, 0, 1);
  grid->addWidget(Label2, 0, 2);
  grid->addWidget(ComboBox1, 0, 3);
  grid->addWidget(Chart1, 1, 0, 1, 4);
  grid->addWidget(Button1, 2, 0);
  grid->setRowStretch(1, 1);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFrameLattice::Button1Click() {
  Chart1->CopyToBMP();
}

// Appends to Series3 without clearing it, and sets the limit labels from min and max through
// FrameLattice::LimitLabel.
void TFrameLattice::DrawLatticeLegend(double min, double max) {
  for (const FrameLattice::Bubble& b : FrameLattice::LegendBubbles())
    Series3->AddBubble(b.x, b.y, b.radius, Colour(b.level));
  Label1->setText(QString::fromStdString(FrameLattice::LimitLabel(min)));
  Label2->setText(QString::fromStdString(FrameLattice::LimitLabel(max)));
}

std::string TFrameLattice::DrawLattice(const FrameLattice::LatticeArray& Z,
                                       const FrameLattice::LatticeArray& X,
                                       const FrameLattice::LatticeArray& Y, std::int32_t nI, std::int32_t nJ,
                                       std::int32_t step) {
  FrameLattice::Drawing d;
  // The whole Drawing is computed before any series changes; a non-empty reason returns at once,
  // so nothing below runs.
  if (std::string why = FrameLattice::DrawLattice(Z, X, Y, nI, nJ, step, d); !why.empty()) return why;
  Chart1->BottomAxis().SetMinMax(d.xFirst, d.xLast);
  Chart1->LeftAxis().SetMinMax(d.yFirst, d.yLast);
  // Series1 and Series5 are cleared but not refilled here; only Series2, Series3 and Series6 get
  // new points below.
  for (TChartSeries* s : std::initializer_list<TChartSeries*>{Series1, Series2, Series5, Series6}) s->Clear();
  // Shown before filling, since TForm1 keeps both frames hidden until a lattice is drawn.
  show();
  // Kept on the frame for later reads, and also passed to the legend's limit labels.
  LatticeMin = d.limits.min;
  LatticeMax = d.limits.max;
  // The legend is not cleared first: it is the same fifteen bubbles each time.
  Series3->Clear();
  DrawLatticeLegend(LatticeMin, LatticeMax);
  // Reserves room for one bubble per cell of the drawing.
  Series2->Reserve(d.cells.size());
  for (const FrameLattice::Bubble& b : d.cells) Series2->AddBubble(b.x, b.y, b.radius, Colour(b.level));
  for (const auto& [x, y] : d.markers) Series6->AddXY(x, y);
  // Handles pending events so that the map is painted before the caller continues.
  QCoreApplication::processEvents();
  return {};
}
