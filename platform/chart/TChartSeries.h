#pragma once
// The series kinds a TChart draws. A series holds its points; the chart that owns it decides the scales.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "ChartFrame.h"
#include "ColumnEnvelope.h"

class QPainter;
class TChart;

enum class TPointerStyle { Rectangle, Circle };

// The marker drawn at each point. Sizes are half extents in pixels, so 2 x 2 is a 5-pixel mark.
struct TSeriesPointer {
  bool Visible = false;
  int HorizSize = 4;
  int VertSize = 4;
  TPointerStyle Style = TPointerStyle::Rectangle;
  // A black outline round each mark, so that marks stay visible on a background of their own colours.
  bool Border = false;
};

// Bounds of the finite data of a series, in axis units.
struct TDataExtent {
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

class TChartSeries {
 public:
  virtual ~TChartSeries();
  TChartSeries(const TChartSeries&) = delete;
  TChartSeries& operator=(const TChartSeries&) = delete;

  // Returns the index of the new point. Non-finite values are kept (so indices stay those of the caller)
  // but break the line there and take no part in automatic scaling.
  int AddXY(double x, double y);
  // An invalid colour means the series colour.
  int AddXY(double x, double y, const QColor& color);
  void Clear();
  void Delete(int index);  // an index out of range is ignored
  int Count() const { return static_cast<int>(x_.size()); }
  void Reserve(std::size_t points);
  double XValue(int index) const;
  double YValue(int index) const;
  QColor PointColor(int index) const;  // the colour the point is drawn in
  const std::vector<double>& XValues() const { return x_; }
  const std::vector<double>& YValues() const { return y_; }
  // True while x never decreases from point to point: drawing and hit tests then look at the visible
  // stretch only.
  bool XSorted() const { return sorted_; }

  bool Active() const { return active_; }
  void SetActive(bool active);
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);
  const QColor& SeriesColor() const { return color_; }
  void SetSeriesColor(const QColor& color);
  int LineWidth() const { return lineWidth_; }
  void SetLineWidth(int width);
  const TSeriesPointer& Pointer() const { return pointer_; }
  void SetPointer(const TSeriesPointer& pointer);
  TVertAxis VertAxis() const { return vertAxis_; }
  void SetVertAxis(TVertAxis axis);
  bool ShowInLegend() const { return showInLegend_; }
  void SetShowInLegend(bool show);
  TChart* ParentChart() const { return chart_; }

  // Called by the owning chart on a double click that hits this series, before the chart's own signals.
  std::function<void(TChartSeries&)> OnDblClick;

  // Used by the chart when it draws. Extent is false when the series has no finite point.
  virtual bool Extent(TDataExtent& extent) const;
  virtual void Draw(QPainter& painter, const TChartFrame& frame) const = 0;
  // Distance in pixels from `pos` to what the series draws; infinity when farther than `tolerance`.
  virtual double HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const = 0;
  virtual void DrawLegendSymbol(QPainter& painter, const QRectF& box) const;

 protected:
  TChartSeries();
  int AddPoint(double x, double y, double z, const QColor& color);
  double ZValue(int index) const;
  void Changed();
  // The stretch of points that can show between the x limits of the frame.
  void VisibleIndexRange(const TChartFrame& frame, double marginPixels, std::size_t& begin,
                         std::size_t& end) const;
  void DrawPointers(QPainter& painter, const TChartFrame& frame) const;
  double PointerHitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const;

  TSeriesPointer pointer_;
  int lineWidth_ = 1;

 private:
  friend class TChart;
  void RecomputeExtent() const;

  TChart* chart_ = nullptr;
  std::vector<double> x_, y_;
  std::vector<double> z_;     // third value (bubble radius), allocated by the first point that has one
  std::vector<QRgb> colors_;  // per-point colours, allocated by the first coloured point; 0 = series colour
  bool sorted_ = true;
  mutable bool extentValid_ = true;
  mutable bool hasExtent_ = false;
  mutable TDataExtent extent_;
  bool active_ = true;
  bool showInLegend_ = true;
  QString title_;
  QColor color_ = Qt::red;
  TVertAxis vertAxis_ = TVertAxis::Left;
};

// Points joined by straight lines, with optional markers. The markers of a line are drawn only while the
// points in view lie at least a marker and a pixel apart: denser, they would only thicken the line into a
// band that hides its shape.
class TLineSeries : public TChartSeries {
 public:
  TLineSeries() = default;
  void Draw(QPainter& painter, const TChartFrame& frame) const override;
  double HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const override;
  void DrawLegendSymbol(QPainter& painter, const QRectF& box) const override;
  // Whether the markers show in `frame` (always for a point series with visible markers).
  bool MarkersShown(const TChartFrame& frame) const;
  // Whether the points are joined. Without lines a series with visible markers shows them at every density,
  // as a point series does.
  bool LinesVisible() const { return drawLine_; }
  void SetLinesVisible(bool visible);

 protected:
  bool drawLine_ = true;
  bool allowPointer_ = true;

 private:
  mutable TLineEnvelope envelope_;  // kept between drawings so redrawing allocates nothing new
};

// A line without markers, for long traces.
class TFastLineSeries : public TLineSeries {
 public:
  TFastLineSeries() { allowPointer_ = false; }
};

// Markers only.
class TPointSeries : public TLineSeries {
 public:
  TPointSeries() {
    drawLine_ = false;
    pointer_.Visible = true;
  }
};

// Vertical bars from 0 to each y, centred on x.
class TBarSeries : public TChartSeries {
 public:
  TBarSeries() = default;
  int BarWidthPercent() const { return barWidthPercent_; }
  void SetBarWidthPercent(int percent);
  bool Extent(TDataExtent& extent) const override;
  void Draw(QPainter& painter, const TChartFrame& frame) const override;
  double HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const override;
  void DrawLegendSymbol(QPainter& painter, const QRectF& box) const override;

 private:
  // Smallest distance between neighbouring bars in x units; 0 when there is no pair.
  double MinSpacing() const;
  QRectF BarRect(const TChartFrame& frame, int index, double barWidth) const;
  double BarWidthPixels(const TChartFrame& frame) const;
  int barWidthPercent_ = 70;
};

// Filled circles whose radius is given in units of the vertical axis, each with its own colour.
class TBubbleSeries : public TChartSeries {
 public:
  TBubbleSeries() = default;
  int AddBubble(double x, double y, double radius, const QColor& color = QColor());
  double RadiusValue(int index) const { return ZValue(index); }
  bool Extent(TDataExtent& extent) const override;
  void Draw(QPainter& painter, const TChartFrame& frame) const override;
  double HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const override;
  void DrawLegendSymbol(QPainter& painter, const QRectF& box) const override;

 private:
  double RadiusPixels(const TChartFrame& frame, int index) const;
};

enum class TChartShapeStyle { Rectangle, Ellipse };

// One filled rectangle or ellipse between two corners, with text in its middle.
class TChartShape : public TChartSeries {
 public:
  TChartShape() = default;
  void SetBounds(double x0, double y0, double x1, double y1);
  TChartShapeStyle Style() const { return style_; }
  void SetStyle(TChartShapeStyle style);
  const QString& Text() const { return text_; }
  void SetText(const QString& text);
  void Draw(QPainter& painter, const TChartFrame& frame) const override;
  double HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const override;
  void DrawLegendSymbol(QPainter& painter, const QRectF& box) const override;

 private:
  bool ShapeRect(const TChartFrame& frame, QRectF& rect) const;
  TChartShapeStyle style_ = TChartShapeStyle::Rectangle;
  QString text_;
};
