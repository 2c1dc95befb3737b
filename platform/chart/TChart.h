#pragma once
// A chart widget drawn with QPainter: series on a bottom axis and a left or right vertical axis, a legend,
// a title; double clicks report the series hit; dragging a rectangle zooms, dragging back up-left undoes it,
// the right button pans.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "ChartFrame.h"
#include "TChartSeries.h"

class TChart;

class TChartAxis {
 public:
  enum class Kind { Left, Right, Bottom };

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Grid() const { return grid_; }
  void SetGrid(bool grid);

  // Automatic ends follow the data of the active series on this axis.
  bool Automatic() const { return autoMin_ && autoMax_; }
  void SetAutomatic(bool automatic);
  bool AutomaticMinimum() const { return autoMin_; }
  void SetAutomaticMinimum(bool automatic);
  bool AutomaticMaximum() const { return autoMax_; }
  void SetAutomaticMaximum(bool automatic);

  // Fixed limits switch the automatic ends they set off. A minimum above the maximum is stored as given (a
  // caller moving both limits passes through such a state) and drawn as the range between the two values.
  // Non-finite limits are ignored.
  void SetMinMax(double minimum, double maximum);
  void SetMinimum(double minimum);
  void SetMaximum(double maximum);
  // The limits in force: the data bounds for an automatic end, else the stored value.
  double Minimum() const;
  double Maximum() const;

 private:
  friend class TChart;
  TChartAxis(TChart* chart, Kind kind) : chart_(chart), kind_(kind) {}
  void Changed();
  // The range drawn: ordered, never empty, always finite.
  void DrawnRange(double& lo, double& hi) const;

  TChart* chart_;
  Kind kind_;
  QString title_;
  bool visible_ = true;
  bool grid_ = true;
  bool autoMin_ = true, autoMax_ = true;
  double min_ = 0, max_ = 1;
};

enum class TLegendAlignment { Right, Top };

struct TAxisTick {
  double value;
  QString label;
};

// Where things were put by one layout of the chart in a given rectangle.
struct TChartLayout {
  TChartFrame frame;
  QRectF area;  // what is left for the plot and its axes after title and legend
  bool rightAxisShown = false;
  std::vector<TAxisTick> ticks[3];  // by TChartAxis::Kind
  QRectF title;
  QRectF legend;
  std::vector<std::pair<TChartSeries*, QRectF>> legendItems;
  bool legendCut = false;  // an entry's title is cut short to fit the legend
};

class TChart : public QWidget {
  Q_OBJECT

 public:
  explicit TChart(QWidget* parent = nullptr);
  ~TChart() override;

  // The chart owns its series; the pointer stays valid until RemoveSeries or the chart's destruction.
  template <class S>
  S* AddSeries(const QString& title = QString(), const QColor& color = QColor()) {
    auto series = std::make_unique<S>();
    S* raw = series.get();
    Adopt(std::move(series), title, color);
    return raw;
  }
  void RemoveSeries(TChartSeries* series);
  // Hands a series of this chart, with its points and settings, to another chart (its last series there);
  // the pointer stays valid. Nothing happens when the series is not this chart's.
  void MoveSeriesTo(TChartSeries* series, TChart& other);
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  TChartSeries* Series(int index) const;
  int IndexOfSeries(const TChartSeries* series) const;

  TChartAxis& LeftAxis() { return left_; }
  TChartAxis& RightAxis() { return right_; }
  TChartAxis& BottomAxis() { return bottom_; }
  const TChartAxis& LeftAxis() const { return left_; }
  const TChartAxis& RightAxis() const { return right_; }
  const TChartAxis& BottomAxis() const { return bottom_; }

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);
  bool LegendVisible() const { return legendVisible_; }
  void SetLegendVisible(bool visible);
  // Least widths (px) of the gutters left and right of the plot, so that charts stacked above one another can
  // keep their time axes in line whatever their labels need; 0 (the default) takes what the labels need.
  void SetMinSideWidths(double left, double right);
  TLegendAlignment LegendAlignment() const { return legendAlignment_; }
  void SetLegendAlignment(TLegendAlignment alignment);
  const QColor& BackColor() const { return backColor_; }
  void SetBackColor(const QColor& color);

  bool Zoomed() const { return zoomed_; }
  void UndoZoom();

  // Drawing into any painter, e.g. an image; the widget paints itself through the same call.
  void Draw(QPainter& painter, const QRect& rect) const;
  QImage Render(const QSize& size) const;
  // The whole chart as the widget shows it, put on the clipboard as an image.
  void CopyToBMP() const;

  TChartLayout Layout(const QRect& rect) const;
  // The series drawn at `pos` of the widget (its curve, markers or legend entry), or null.
  TChartSeries* SeriesAt(QPoint pos) const;

  // Series and axes call this on every change; repaints are coalesced until the next paint.
  void Invalidate();

  QSize sizeHint() const override { return {400, 250}; }
  QSize minimumSizeHint() const override { return {120, 80}; }
  // The least size at which the chart reads: a plot of kReadablePlot with the axes' labels and titles beside
  // and below it (labels as wide as "-0000.0") and every legend entry whole, hidden curves' entries too.
  QSize ReadableSize() const;
  static constexpr QSize kReadablePlot{300, 100};

 signals:
  // On a double click: first the series hit, if any, then the chart itself.
  void SeriesDblClick(TChartSeries* series);
  void DblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class TChartAxis;
  struct AxisState {
    bool autoMin, autoMax;
    double min, max;
  };
  void Adopt(std::unique_ptr<TChartSeries> series, const QString& title, const QColor& color);
  // Union of the data bounds of the active series on an axis; false when there is none.
  bool DataRange(TChartAxis::Kind kind, double& lo, double& hi) const;
  bool RightAxisShown() const;
  void AxisChangedByCode();
  void SaveZoomState();
  void ZoomTo(const QRectF& pixels);
  void DrawAxis(QPainter& painter, const TChartLayout& layout, TChartAxis::Kind kind) const;

  std::vector<std::unique_ptr<TChartSeries>> series_;
  TChartAxis left_{this, TChartAxis::Kind::Left};
  TChartAxis right_{this, TChartAxis::Kind::Right};
  TChartAxis bottom_{this, TChartAxis::Kind::Bottom};
  QString title_;
  bool legendVisible_ = true;
  double minLeftWidth_ = 0;
  double minRightWidth_ = 0;
  TLegendAlignment legendAlignment_ = TLegendAlignment::Right;
  QColor backColor_ = Qt::white;
  bool updatePending_ = false;

  // Mouse zoom and pan.
  bool zoomed_ = false;
  bool applyingZoom_ = false;
  AxisState savedAxes_[3]{};
  enum class Drag { None, Zoom, Pan } drag_ = Drag::None;
  QPoint dragStart_, dragNow_;
  TChartFrame panFrame_;
};
