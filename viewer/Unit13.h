#pragma once
// "Form13: Statistics": what the statistics walk over a sweep's window shows (the logic:
// analysis/Statistics.h)
// - the mean and standard deviation, the amplitude histogram and the normalised autocorrelation - and the
// settings it reads. Constructed hidden; "Analize Statistics" shows it.
#include <QWidget>
#include <memory>

#include "analysis/Statistics.h"

class QBoxLayout;
class QLabel;
class TBarSeries;
class TChart;
class TDDSpinEdit;
class TFastLineSeries;
class TViewerWindows;

class TForm13 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm13(QWidget* parent = nullptr);
  ~TForm13() override;

  TChart* Chart1;            // histogram, bottom axis "Hz"
  TBarSeries* Series1;       // the bins
  TChart* Chart2;            // autocorrelation, bottom axis "tau, ms"
  TFastLineSeries* Series2;  // normalised autocorrelation against the lag
  TDDSpinEdit* DDSpinEdit4;  // histogram minimum
  TDDSpinEdit* DDSpinEdit1;  // histogram maximum
  TDDSpinEdit* DDSpinEdit2;  // n_intervals
  TDDSpinEdit* DDSpinEdit3;  // nt_corr, samples
  QLabel* Label1;            // tau
  QLabel* Label2;            // mean
  QLabel* Label3;            // standard deviation

  Statistics::StatisticsSettings Settings() const;
  void Restart();
  // Charts empty and the labels back to their captions: no pass is shown.
  void Clear();
  void Refresh(const Statistics::StatisticsSnapshot& s);

  // Narrow enough for the two groups of settings one above the other.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The two groups of settings side by side where the window is wide enough for them, else one above the
  // other, so that on a small screen the window can be made narrower.
  QBoxLayout* settings_ = nullptr;
  int sideBySide_ = 0;
  QSize stacked_;
};

// Builds the window for the viewer's Form13 slot: it becomes the statistics' display, and "TreatAllDirs" and
// "Analize Statistics" of TForm1 run the batch drivers (the latter with this window's settings).
std::unique_ptr<QWidget> MakeForm13(TViewerWindows& windows);
