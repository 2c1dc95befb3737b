#pragma once
// TFrameLattice: a lattice z(I, G) as a colour map of bubbles with its legend and limits (the logic:
// analysis/FrameLattice.h). TForm1 holds two on its "Approximate_FC" tab.
#include <QWidget>
#include <string>

#include "FrameLattice.h"

class QComboBox;
class QLabel;
class QPushButton;
class TChart;
class TBubbleSeries;
class TLineSeries;
class TPointSeries;
class TChartShape;

class TFrameLattice : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameLattice(QWidget* parent = nullptr);

  TChart* Chart1;
  TBubbleSeries* Series2;  // one bubble per lattice cell
  TLineSeries* Series1;    // right axis; cleared by DrawLattice
  TChart* Chart2;          // the colour legend
  TBubbleSeries* Series3;
  QLabel* Label1;  // lower limit
  QLabel* Label2;  // upper limit
  QComboBox* ComboBox1;
  TChartShape* Series4;   // "Ring", unused here
  TPointSeries* Series5;  // cleared by DrawLattice; its caller fills it
  TPointSeries* Series6;  // lattice markers
  QPushButton* Button1;   // CopyToBMP

  double LatticeMin = 0, LatticeMax = 0;

  void DrawLatticeLegend(double min, double max);
  // Draws the colour map; returns why not when it cannot (the frame then keeps what it showed).
  std::string DrawLattice(const FrameLattice::LatticeArray& Z, const FrameLattice::LatticeArray& X,
                          const FrameLattice::LatticeArray& Y, std::int32_t nI, std::int32_t nJ,
                          std::int32_t step);
  void Button1Click();
};
