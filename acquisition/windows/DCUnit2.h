#pragma once
// The log window "DCForm2: log-file": the strip chart of the background protocol, membrane potential on top
// and the two currents below, against trace time in seconds. It keeps its points across traces until "Clear".
//
// ConnectBackgroundSink() makes it the background protocol's log sink; calls from the acquisition thread are
// queued to the GUI thread, and a batch of log points (the thread mode's WM_ADDPOINT) is added whole.
#include <QWidget>
#include <vector>

#include "Background.h"
#include "TChart.h"

class TDCForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TDCForm2(QWidget* parent = nullptr);

  // The current (t, V), (t, Icom), (t, Ireal), t in seconds.
  void AddLogPoint();
  void AddLogPoint(const Background::LogPoint& point);
  void ClearLogPlot();
  // The thread mode's message: the points gathered since the last one.
  void LogPointMessage(const std::vector<Background::LogPoint>& points);
  // Both time axes to fixed limits (s).
  void MoveLogWindow(double minimumS, double maximumS);

  void ConnectBackgroundSink();
  // The window first appears beside `mainWindow` (PlaceBesideMainWindow).
  void PlaceBeside(const QWidget* mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  TChart* Chart2 = nullptr;            // "V (mV)"
  TChart* Chart1 = nullptr;            // "I (pA)"
  TLineSeries* LineSeries2 = nullptr;  // "V"
  TLineSeries* LineSeries4 = nullptr;  // "Icom"
  TLineSeries* LineSeries6 = nullptr;  // "Ireal"

 private:
  const QWidget* placeBeside_ = nullptr;
  bool placed_ = false;
};
