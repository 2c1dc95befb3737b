/*
 * Implements the point storage shared by every series kind, and the drawing and hit testing of
 * line, bar, bubble and shape series. The base class keeps parallel x and y vectors, plus z and
 * colour vectors that are allocated only when first needed. It also tracks whether x never
 * decreases, and caches a data extent that grows as points are appended and is rebuilt on demand
 * after a delete. Edits and setters call Changed, which asks the owning chart to repaint. When x
 * is sorted, drawing and hit tests work only on the stretch VisibleRange picks for the frame;
 * otherwise they scan every point.
 */
#include "TChartSeries.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "TChart.h"

namespace {

// The "no hit" distance: every HitDistance returns it beyond tolerance, so the chart can compare
// series by distance alone.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Passed as z by AddXY to mean "no third value"; AddPoint tests for it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Largest marker half size and bubble radius in pixels: beyond that the painter's arithmetic suffers and
// nothing useful is shown anyway.
constexpr int kMaxPointerSize = 64;
constexpr double kMaxRadiusPixels = 1e5;

// Projects p onto the segment, clamping t to [0,1] so that past either end the nearest point is
// that end; a zero-length segment keeps t = 0 and measures to a. E.g. a=(0,0), b=(10,0), p=(15,3):
// t=1.5 clamps to 1, giving hypot(5,3) ≈ 5.83.
double SegmentDistance(QPointF p, QPointF a, QPointF b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double len2 = dx * dx + dy * dy;
  double t = 0;
  if (len2 > 0) t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// Each axis contributes only how far p lies outside the rectangle, so any point inside gives 0.
// E.g. rect (0,0)-(10,10), p=(13,14): dx=3, dy=4, distance 5.
double RectDistance(QPointF p, const QRectF& r) {
  const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
  const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
  return std::hypot(dx, dy);
}

bool Finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

}  // namespace

// ---- TChartSeries ----

TChartSeries::TChartSeries() = default;
TChartSeries::~TChartSeries() = default;

int TChartSeries::AddXY(double x, double y) {
  return AddPoint(x, y, kNaN, QColor());
}

int TChartSeries::AddXY(double x, double y, const QColor& color) {
  return AddPoint(x, y, kNaN, color);
}

int TChartSeries::AddPoint(double x, double y, double z, const QColor& color) {
  const std::size_t n = x_.size();
  // The negated comparison makes a NaN x, or any x below the last, clear sortedness; an equal x
  // keeps it. Only Clear, or Delete emptying the series, sets it back.
  if (std::isnan(x) || (n > 0 && !(x >= x_.back()))) sorted_ = false;
  x_.push_back(x);
  y_.push_back(y);
  if (!std::isnan(z)) {
    // Lazy allocation: earlier points get radius 0, so z_ stays indexed like x_.
    if (z_.size() < n) z_.resize(n, 0.0);
    z_.push_back(z);
  } else if (!z_.empty()) {
    // Once z_ exists, every later point must push an entry, or the indices would drift out of line
    // with x_.
    z_.push_back(0.0);
  }
  if (color.isValid()) {
    // Earlier uncoloured points are padded with 0, the "series colour" entry.
    if (colors_.size() < n) colors_.resize(n, 0);
    // Alpha 0 marks "series colour", so an explicit colour keeps a non-zero alpha.
    colors_.push_back(color.rgba() | (color.alpha() == 0 ? 0x01000000u : 0u));
  } else if (!colors_.empty()) {
    colors_.push_back(0);
  }
  // Grows the cached extent only while it is valid; after a Delete it stays invalid until Extent
  // rebuilds it. Non-finite points never enter it.
  if (extentValid_ && Finite(x, y)) {
    if (!hasExtent_) {
      extent_ = {x, x, y, y};
      hasExtent_ = true;
    } else {
      extent_.xMin = std::min(extent_.xMin, x);
      extent_.xMax = std::max(extent_.xMax, x);
      extent_.yMin = std::min(extent_.yMin, y);
      extent_.yMax = std::max(extent_.yMax, y);
    }
  }
  Changed();
  // n is the size before the push, so it is the new point's index.
  return static_cast<int>(n);
}

void TChartSeries::Clear() {
  x_.clear();
  y_.clear();
  z_.clear();
  colors_.clear();
  // An empty series is sorted, and its extent is valid but absent.
  sorted_ = true;
  extentValid_ = true;
  hasExtent_ = false;
  Changed();
}

void TChartSeries::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  x_.erase(x_.begin() + index);
  y_.erase(y_.begin() + index);
  if (static_cast<std::size_t>(index) < z_.size()) z_.erase(z_.begin() + index);
  if (static_cast<std::size_t>(index) < colors_.size()) colors_.erase(colors_.begin() + index);
  // Removing a point cannot unsort sorted data, so only an empty series is reset to sorted.
  if (x_.empty()) sorted_ = true;
  // The removed point may have set a bound, so the extent is rebuilt lazily by the next Extent
  // call.
  extentValid_ = false;
  Changed();
}

// Only x and y are reserved; the z and colour vectors appear only when first needed.
void TChartSeries::Reserve(std::size_t points) {
  x_.reserve(points);
  y_.reserve(points);
}

double TChartSeries::XValue(int index) const {
  return index >= 0 && index < Count() ? x_[index] : kNaN;
}
double TChartSeries::YValue(int index) const {
  return index >= 0 && index < Count() ? y_[index] : kNaN;
}
double TChartSeries::ZValue(int index) const {
  // Points without a stored radius read as 0.
  return index >= 0 && static_cast<std::size_t>(index) < z_.size() ? z_[index] : 0.0;
}

QColor TChartSeries::PointColor(int index) const {
  // A 0 entry, or an index past the colour vector, falls back to the series colour.
  if (index >= 0 && static_cast<std::size_t>(index) < colors_.size() && colors_[index] != 0)
    return QColor::fromRgba(colors_[index]);
  return color_;
}

void TChartSeries::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  Changed();
}

void TChartSeries::SetTitle(const QString& title) {
  title_ = title;
  Changed();
}

void TChartSeries::SetSeriesColor(const QColor& color) {
  if (!color.isValid()) return;
  color_ = color;
  Changed();
}

void TChartSeries::SetLineWidth(int width) {
  lineWidth_ = std::clamp(width, 1, kMaxPointerSize);
  Changed();
}

void TChartSeries::SetPointer(const TSeriesPointer& pointer) {
  pointer_ = pointer;
  // Negative sizes become 0, which still gives a 1-pixel mark.
  pointer_.HorizSize = std::clamp(pointer.HorizSize, 0, kMaxPointerSize);
  pointer_.VertSize = std::clamp(pointer.VertSize, 0, kMaxPointerSize);
  Changed();
}

void TChartSeries::SetVertAxis(TVertAxis axis) {
  vertAxis_ = axis;
  Changed();
}

void TChartSeries::SetShowInLegend(bool show) {
  showInLegend_ = show;
  Changed();
}

void TChartSeries::Changed() {
  if (chart_) chart_->Invalidate();
}

// Const because it only refills the mutable cache; it skips non-finite points, as AddPoint does.
void TChartSeries::RecomputeExtent() const {
  hasExtent_ = false;
  for (std::size_t i = 0; i < x_.size(); ++i) {
    const double x = x_[i], y = y_[i];
    if (!Finite(x, y)) continue;
    if (!hasExtent_) {
      extent_ = {x, x, y, y};
      hasExtent_ = true;
      continue;
    }
    extent_.xMin = std::min(extent_.xMin, x);
    extent_.xMax = std::max(extent_.xMax, x);
    extent_.yMin = std::min(extent_.yMin, y);
    extent_.yMax = std::max(extent_.yMax, y);
  }
  extentValid_ = true;
}

// The output is left untouched when no point is finite.
bool TChartSeries::Extent(TDataExtent& extent) const {
  if (!extentValid_) RecomputeExtent();
  if (hasExtent_) extent = extent_;
  return hasExtent_;
}

// Unsorted data cannot be searched, so it yields every index. Sorted data widens the plot's pixel
// edges by marginPixels, turns them into x values and lets VisibleRange pick the indices between
// them.
void TChartSeries::VisibleIndexRange(const TChartFrame& frame, double marginPixels, std::size_t& begin,
                                     std::size_t& end) const {
  if (!sorted_) {
    begin = 0;
    end = x_.size();
    return;
  }
  VisibleRange(x_.data(), x_.size(), frame.ValueX(frame.plot.left() - marginPixels),
               frame.ValueX(frame.plot.right() + marginPixels), begin, end);
}

void TChartSeries::DrawPointers(QPainter& painter, const TChartFrame& frame) const {
  if (!pointer_.Visible || x_.empty()) return;
  const int h = pointer_.HorizSize, v = pointer_.VertSize;
  // Half a mark plus a pixel, so a mark centred just outside the plot whose edge reaches in is
  // still drawn.
  const int margin = std::max(h, v) + 1;
  std::size_t begin, end;
  VisibleIndexRange(frame, margin, begin, end);
  std::vector<std::size_t> indices;
  // Source indices are asked for only when per-point colours exist, since only then does each
  // pixel need its point for PointColor.
  const std::vector<QPointF> pixels = DistinctPixels(x_.data(), y_.data(), begin, end, frame, vertAxis_,
                                                     margin, colors_.empty() ? nullptr : &indices, sorted_);
  const bool circle = pointer_.Style == TPointerStyle::Circle;
  // The stamp path applies only when every mark has the same colour and no border.
  if (colors_.empty() && !pointer_.Border) {
    // One mark drawn once, then copied to every pixel: far cheaper than stroking each mark.
    QImage stamp(2 * h + 1, 2 * v + 1, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
      QPainter p(&stamp);
      p.setPen(Qt::NoPen);
      p.setBrush(color_);
      if (circle)
        p.drawEllipse(QRectF(0, 0, stamp.width(), stamp.height()));
      else
        p.fillRect(stamp.rect(), color_);
    }
    // Same placement as the mark rectangle below: a 2h+1 wide box centred on the pixel, e.g. h=4
    // gives 9 pixels starting 4.5 left of centre.
    for (const QPointF& c : pixels) painter.drawImage(QPointF(c.x() - h - 0.5, c.y() - v - 0.5), stamp);
    return;
  }
  if (pointer_.Border)
    painter.setPen(QPen(Qt::black, 1));
  else
    painter.setPen(Qt::NoPen);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    painter.setBrush(colors_.empty() ? color_ : PointColor(static_cast<int>(indices[k])));
    const QRectF mark(pixels[k].x() - h - 0.5, pixels[k].y() - v - 0.5, 2 * h + 1, 2 * v + 1);
    if (circle)
      painter.drawEllipse(mark);
    else
      painter.drawRect(mark);
  }
}

// Measures to the edges of each mark's box, so a position inside a mark counts 0. It applies no
// tolerance cut itself; callers do. The x search window is widened by the half size and the
// tolerance.
double TChartSeries::PointerHitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const {
  if (!pointer_.Visible) return kInf;
  const double h = pointer_.HorizSize, v = pointer_.VertSize;
  std::size_t begin = 0, end = x_.size();
  if (sorted_)
    VisibleRange(x_.data(), x_.size(), frame.ValueX(pos.x() - h - tolerance),
                 frame.ValueX(pos.x() + h + tolerance), begin, end);
  double best = kInf;
  for (std::size_t i = begin; i < end; ++i) {
    const QPointF c = frame.Pixel(x_[i], y_[i], vertAxis_);
    if (!Finite(c.x(), c.y())) continue;
    // E.g. h=4, mark at x=100, pos at 107: dx = 7-4 = 3.
    const double dx = std::max(0.0, std::abs(c.x() - pos.x()) - h);
    const double dy = std::max(0.0, std::abs(c.y() - pos.y()) - v);
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

void TChartSeries::DrawLegendSymbol(QPainter& painter, const QRectF& box) const {
  painter.fillRect(box.adjusted(2, 2, -2, -2), color_);
}

// ---- TLineSeries ----

void TLineSeries::Draw(QPainter& painter, const TChartFrame& frame) const {
  // BuildLineEnvelope fills envelope_ with polylines and loose segments for the visible stretch,
  // which are drawn below.
  if (drawLine_ && Count() > 0) {
    std::size_t begin, end;
    VisibleIndexRange(frame, 0, begin, end);
    BuildLineEnvelope(XValues().data(), YValues().data(), begin, end, frame, VertAxis(), envelope_,
                      XSorted());
    QPen pen(SeriesColor(), LineWidth());
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& poly : envelope_.polylines) {
      // A one-point run is drawn as a point, so an isolated sample between breaks still shows.
      if (poly.size() == 1)
        painter.drawPoint(poly.front());
      else
        painter.drawPolyline(poly);
    }
    if (!envelope_.segments.empty())
      painter.drawLines(envelope_.segments.data(), static_cast<int>(envelope_.segments.size()));
  }
  if (MarkersShown(frame)) DrawPointers(painter, frame);
}

void TLineSeries::SetLinesVisible(bool visible) {
  if (drawLine_ == visible) return;
  drawLine_ = visible;
  Changed();
}

// Compares the mean pixel spacing of the visible points with a mark width plus 2. E.g. plot 600 px
// and HorizSize 4 (needs 10 px): 100 points give 6 px and hide the markers; 50 points give 12 px
// and show them. Unsorted data counts all points.
bool TLineSeries::MarkersShown(const TChartFrame& frame) const {
  if (!allowPointer_ || !Pointer().Visible) return false;
  if (!drawLine_) return true;
  std::size_t begin = 0, end = XValues().size();
  VisibleIndexRange(frame, 0, begin, end);
  const double spacing = frame.plot.width() / std::max<std::size_t>(end - begin, 1);
  return spacing >= 2 * Pointer().HorizSize + 2;
}

// Scans the points in view, treating a non-finite pixel as a break as drawing does. The first
// point after a break is measured as a point; later ones are measured to the segment from the
// previous point. Marker distances are merged, then the result is clamped at 0 and cut by
// tolerance.
double TLineSeries::HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const {
  double best = kInf;
  if (drawLine_ && Count() > 0) {
    // Widened by the line width so that thick lines near the window edge are still found.
    const double reach = tolerance + LineWidth();
    std::size_t begin = 0, end = XValues().size();
    if (XSorted())
      VisibleRange(XValues().data(), end, frame.ValueX(pos.x() - reach), frame.ValueX(pos.x() + reach), begin,
                   end);
    const auto& xs = XValues();
    const auto& ys = YValues();
    QPointF prev;
    bool havePrev = false;
    for (std::size_t i = begin; i < end; ++i) {
      const QPointF p = frame.Pixel(xs[i], ys[i], VertAxis());
      if (!Finite(p.x(), p.y())) {
        havePrev = false;
        continue;
      }
      const double d =
          havePrev ? SegmentDistance(pos, prev, p) : std::hypot(pos.x() - p.x(), pos.y() - p.y());
      // Subtracting half the width makes a position on the edge of a thick line count as 0.
      best = std::min(best, d - LineWidth() / 2.0);
      prev = p;
      havePrev = true;
    }
  }
  if (MarkersShown(frame)) best = std::min(best, PointerHitDistance(frame, pos, tolerance));
  best = std::max(best, 0.0);
  return best <= tolerance ? best : kInf;
}

void TLineSeries::DrawLegendSymbol(QPainter& painter, const QRectF& box) const {
  const QPointF c = box.center();
  if (drawLine_) {
    // The legend line is capped at 3 px and the marker below at a half size of 4, so both fit the
    // legend box.
    painter.setPen(QPen(SeriesColor(), std::min(LineWidth(), 3)));
    painter.drawLine(QPointF(box.left() + 1, c.y()), QPointF(box.right() - 1, c.y()));
  }
  if (allowPointer_ && Pointer().Visible) {
    const double h = std::min(Pointer().HorizSize, 4), v = std::min(Pointer().VertSize, 4);
    const QRectF mark(c.x() - h - 0.5, c.y() - v - 0.5, 2 * h + 1, 2 * v + 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SeriesColor());
    if (Pointer().Style == TPointerStyle::Circle)
      painter.drawEllipse(mark);
    else
      painter.drawRect(mark);
  }
}

// ---- TBarSeries ----

void TBarSeries::SetBarWidthPercent(int percent) {
  barWidthPercent_ = std::clamp(percent, 1, 100);
  Changed();
}

// Sorts the x of the finite points and takes the smallest positive gap; equal x give 0 and are
// skipped. E.g. x 1,2,2,5: gaps 1,0,3 give 1.
double TBarSeries::MinSpacing() const {
  std::vector<double> xs;
  xs.reserve(XValues().size());
  for (int i = 0; i < Count(); ++i)
    if (Finite(XValue(i), YValue(i))) xs.push_back(XValue(i));
  std::sort(xs.begin(), xs.end());
  double spacing = 0;
  for (std::size_t i = 1; i < xs.size(); ++i) {
    const double d = xs[i] - xs[i - 1];
    if (d > 0 && (spacing == 0 || d < spacing)) spacing = d;
  }
  return spacing;
}

bool TBarSeries::Extent(TDataExtent& extent) const {
  if (!TChartSeries::Extent(extent)) return false;
  // Bars stand on zero and need half a spacing beside the outer ones.
  extent.yMin = std::min(extent.yMin, 0.0);
  extent.yMax = std::max(extent.yMax, 0.0);
  const double spacing = MinSpacing();
  // With one bar, or all bars at the same x, half a unit is added on each side.
  const double half = spacing > 0 ? spacing / 2 : 0.5;
  extent.xMin -= half;
  extent.xMax += half;
  return true;
}

double TBarSeries::BarWidthPixels(const TChartFrame& frame) const {
  const double spacing = MinSpacing();
  // Slot is the smallest spacing in pixels, or the plot width shared among all points when there
  // is no spacing. E.g. spacing 2 units at xScale 30 px per unit gives a 60 px slot; at 70% that
  // is 42 px, kept between 1 px and the plot width.
  const double slot = spacing > 0 ? spacing * frame.xScale : frame.plot.width() / std::max(1, Count());
  return std::clamp(slot * barWidthPercent_ / 100.0, 1.0, std::max(1.0, frame.plot.width()));
}

QRectF TBarSeries::BarRect(const TChartFrame& frame, int index, double barWidth) const {
  // Bars are cut to the plot grown by 2 px, so a bar reaching far off keeps moderate coordinates
  // and its cut ends lie outside the plot.
  const QRectF pinned = frame.plot.adjusted(-2, -2, 2, 2);
  const double px = frame.PixelX(XValue(index));
  const double top = frame.PixelY(YValue(index), VertAxis());
  const double base = frame.PixelY(0.0, VertAxis());
  const QRectF bar(QPointF(px - barWidth / 2, std::min(top, base)),
                   QPointF(px + barWidth / 2, std::max(top, base)));
  return bar.intersected(pinned);
}

void TBarSeries::Draw(QPainter& painter, const TChartFrame& frame) const {
  const double width = BarWidthPixels(frame);
  for (int i = 0; i < Count(); ++i) {
    if (!Finite(XValue(i), YValue(i))) continue;
    const QRectF bar = BarRect(frame, i, width);
    // Empty when the bar lies wholly outside the grown plot.
    if (!bar.isEmpty()) painter.fillRect(bar, PointColor(i));
  }
}

double TBarSeries::HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const {
  const double width = BarWidthPixels(frame);
  double best = kInf;
  for (int i = 0; i < Count(); ++i) {
    if (!Finite(XValue(i), YValue(i))) continue;
    const double px = frame.PixelX(XValue(i));
    const double top = frame.PixelY(YValue(i), VertAxis());
    const double base = frame.PixelY(0.0, VertAxis());
    // Uses the uncut bar, so any position inside it counts 0 even where the drawn bar was cut.
    const QRectF bar(QPointF(px - width / 2, std::min(top, base)),
                     QPointF(px + width / 2, std::max(top, base)));
    best = std::min(best, RectDistance(pos, bar));
  }
  return best <= tolerance ? best : kInf;
}

void TBarSeries::DrawLegendSymbol(QPainter& painter, const QRectF& box) const {
  painter.fillRect(QRectF(box.left() + 4, box.top() + 2, box.width() - 8, box.height() - 4), SeriesColor());
}

// ---- TBubbleSeries ----

int TBubbleSeries::AddBubble(double x, double y, double radius, const QColor& color) {
  // A non-finite radius would give no drawable bubble; keep the point but as radius 0.
  return AddPoint(x, y, std::isfinite(radius) ? std::abs(radius) : 0.0, color);
}

// Computed fresh on each call, without the base cache. y is widened by each radius, since radii
// are in vertical axis units; x is not widened.
bool TBubbleSeries::Extent(TDataExtent& extent) const {
  bool any = false;
  for (int i = 0; i < Count(); ++i) {
    const double x = XValue(i), y = YValue(i), r = RadiusValue(i);
    if (!Finite(x, y)) continue;
    if (!any) {
      extent = {x, x, y - r, y + r};
      any = true;
      continue;
    }
    extent.xMin = std::min(extent.xMin, x);
    extent.xMax = std::max(extent.xMax, x);
    extent.yMin = std::min(extent.yMin, y - r);
    extent.yMax = std::max(extent.yMax, y + r);
  }
  return any;
}

double TBubbleSeries::RadiusPixels(const TChartFrame& frame, int index) const {
  // The scale of the series' own vertical axis converts units to pixels. Non-finite results become
  // 0 and large ones are capped.
  const double r = RadiusValue(index) * frame.yScale[TChartFrame::AxisIndex(VertAxis())];
  return std::isfinite(r) ? std::min(r, kMaxRadiusPixels) : 0.0;
}

void TBubbleSeries::Draw(QPainter& painter, const TChartFrame& frame) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < Count(); ++i) {
    const QPointF c = frame.Pixel(XValue(i), YValue(i), VertAxis());
    if (!Finite(c.x(), c.y())) continue;
    // At least half a pixel, so a bubble of radius 0 still shows as a dot.
    const double r = std::max(RadiusPixels(frame, i), 0.5);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Bubbles wholly outside the plot are skipped.
    if (!box.intersects(frame.plot)) continue;
    painter.setBrush(PointColor(i));
    painter.drawEllipse(box);
  }
  painter.restore();
}

double TBubbleSeries::HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const {
  double best = kInf;
  for (int i = 0; i < Count(); ++i) {
    const QPointF c = frame.Pixel(XValue(i), YValue(i), VertAxis());
    if (!Finite(c.x(), c.y())) continue;
    // Distance to the circle's edge; 0 anywhere inside.
    best =
        std::min(best, std::max(0.0, std::hypot(pos.x() - c.x(), pos.y() - c.y()) - RadiusPixels(frame, i)));
  }
  return best <= tolerance ? best : kInf;
}

void TBubbleSeries::DrawLegendSymbol(QPainter& painter, const QRectF& box) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(SeriesColor());
  const double r = std::min(box.width(), box.height()) / 2 - 1;
  painter.drawEllipse(box.center(), r, r);
  painter.restore();
}

// ---- TChartShape ----

void TChartShape::SetBounds(double x0, double y0, double x1, double y1) {
  // Replaces all points with exactly the two corners, which ShapeRect reads as indices 0 and 1.
  Clear();
  AddXY(x0, y0);
  AddXY(x1, y1);
}

void TChartShape::SetStyle(TChartShapeStyle style) {
  style_ = style;
  Changed();
}

void TChartShape::SetText(const QString& text) {
  text_ = text;
  Changed();
}

bool TChartShape::ShapeRect(const TChartFrame& frame, QRectF& rect) const {
  // With fewer than two points, or a non-finite corner, the shape neither draws nor hits; points
  // past the second are ignored.
  if (Count() < 2) return false;
  const QPointF a = frame.Pixel(XValue(0), YValue(0), VertAxis());
  const QPointF b = frame.Pixel(XValue(1), YValue(1), VertAxis());
  if (!Finite(a.x(), a.y()) || !Finite(b.x(), b.y())) return false;
  rect = QRectF(a, b).normalized();
  return true;
}

void TChartShape::Draw(QPainter& painter, const TChartFrame& frame) const {
  QRectF rect;
  // Nothing is drawn when the shape lies wholly outside the plot grown by 1 px.
  if (!ShapeRect(frame, rect) || !rect.intersects(frame.plot.adjusted(-1, -1, 1, 1))) return;
  painter.save();
  painter.setBrush(SeriesColor());
  painter.setPen(QPen(Qt::black, 1));
  if (style_ == TChartShapeStyle::Ellipse) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Pinning would distort an ellipse, so only a far-off one is left to the painter's clipping.
    painter.drawEllipse(rect);
  } else {
    // The rectangle is cut to the plot grown by 2 px, so its cut edges fall outside the plot.
    painter.drawRect(rect.intersected(frame.plot.adjusted(-2, -2, 2, 2)));
  }
  if (!text_.isEmpty()) {
    painter.setPen(Qt::black);
    // Text is centred in the visible part of the shape, not in its full rectangle.
    painter.drawText(rect.intersected(frame.plot), Qt::AlignCenter, text_);
  }
  painter.restore();
}

double TChartShape::HitDistance(const TChartFrame& frame, QPointF pos, double tolerance) const {
  QRectF rect;
  if (!ShapeRect(frame, rect)) return kInf;
  // Uses the full normalized rectangle for both styles, so even an ellipse is hit like its
  // bounding box.
  const double d = RectDistance(pos, rect);
  return d <= tolerance ? d : kInf;
}

void TChartShape::DrawLegendSymbol(QPainter& painter, const QRectF& box) const {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(SeriesColor());
  const QRectF r = box.adjusted(3, 2, -3, -2);
  if (style_ == TChartShapeStyle::Ellipse)
    painter.drawEllipse(r);
  else
    painter.drawRect(r);
  painter.restore();
}
