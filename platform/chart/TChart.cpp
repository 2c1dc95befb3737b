/*
 * Lays out, draws and handles the mouse for a chart widget holding owned series and three axes
 * (left, right, bottom). Every paint, render, hit test and mouse press recomputes a TChartLayout
 * from the font, the series and the target rectangle: title row, legend, tick lists, side widths,
 * and a TChartFrame that maps values to pixels for the series' own Draw and HitDistance. Axis
 * setters reach back into the chart to request a repaint, and range setters also call
 * AxisChangedByCode. Zoom and pan write axis limits with applyingZoom_ raised, save the axis state
 * once on the first zoom or pan, and UndoZoom restores it. Invalidate coalesces repaint requests
 * until paintEvent clears updatePending_.
 */
#include "TChart.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 4;  // around the whole chart
constexpr double kTickLength = 4;
constexpr double kLegendSymbol = 18;
constexpr double kHitTolerance = 4;  // pixels a double click may miss a curve by
// Pixels a left-button drag must cover in each direction before it counts as a zoom or an undo
// gesture.
constexpr int kDragThreshold = 4;

int KindIndex(TChartAxis::Kind kind) {
  return static_cast<int>(kind);
}

// Fourteen colours, picked by the series count at adoption, so the fifteenth adopted series gets
// red again.
const QColor kPalette[] = {Qt::red,     Qt::darkGreen,     QColor(230, 180, 0), Qt::blue,
                           Qt::gray,    Qt::magenta,       Qt::darkCyan,        Qt::darkBlue,
                           Qt::darkRed, QColor(0, 200, 0), Qt::darkYellow,      Qt::darkMagenta,
                           Qt::cyan,    Qt::black};

QString TickLabel(double value, double step) {
  // Labels in fixed notation while that stays readable; scientific beyond. QString::number writes "."
  // whatever the locale.
  const double magnitude = std::abs(value);
  // Decimals follow the step, e.g. step 0.05: log10 is about -1.3, floor -2, so 2 decimals; step
  // 20 gives 0. The 1e-9 keeps a log10 that lands just below an integer, as can happen for 0.1,
  // from adding a decimal.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Beyond 10 decimals or a magnitude of 1e12, 8 significant digits in 'g' form are used instead.
  if (decimals <= 10 && magnitude < 1e12) return QString::number(value, 'f', decimals);
  return QString::number(value, 'g', 8);
}

// Round-valued ticks (1, 2 or 5 times a power of ten) at least `spacing` pixels apart.
std::vector<TAxisTick> MakeTicks(double lo, double hi, double lengthPixels, double spacing) {
  std::vector<TAxisTick> ticks;
  // E.g. 300 pixels at a spacing of 32 allow at most 9 intervals.
  const int maxCount = std::max(1, static_cast<int>(lengthPixels / std::max(spacing, 1.0)));
  const double raw = (hi - lo) / maxCount;
  if (!(raw > 0) || !std::isfinite(raw)) return ticks;
  // Worked case: lo 0, hi 10, maxCount 9 gives raw 1.11 and power 1; 1 is too small, so the step
  // becomes 2 and the ticks are 0, 2, ..., 10.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Fallback when raw exceeds 5 times the power, e.g. raw 7 gives a step of 10.
  double step = 10 * power;
  for (double m : {1.0, 2.0, 5.0}) {
    // The relative tolerance lets a raw value that rounding pushed just above 1, 2 or 5 times the
    // power still pick that step.
    if (m * power >= raw * (1 - 1e-12)) {
      step = m * power;
      break;
    }
  }
  if (!(step > 0) || !std::isfinite(step)) return ticks;
  // First multiple of the step at or above lo, e.g. lo -3 with step 2 gives -1, the tick at -2;
  // the epsilon keeps an exact multiple from being skipped.
  const double first = std::ceil(lo / step - 1e-9);
  // The count bound caps the list even if rounding keeps v from passing hi.
  for (int k = 0; k <= maxCount + 1; ++k) {
    double v = (first + k) * step;
    if (v > hi + step * 1e-9) break;
    if (std::abs(v) < step * 1e-9) v = 0;  // no "-0.0"
    ticks.push_back({v, TickLabel(v, step)});
  }
  return ticks;
}

double WidestLabel(const QFontMetricsF& fm, const std::vector<TAxisTick>& ticks) {
  double w = 0;
  for (const TAxisTick& t : ticks) w = std::max(w, fm.horizontalAdvance(t.label));
  return w;
}

}  // namespace

// ---- TChartAxis ----

void TChartAxis::Changed() {
  // Only range changes come through here; title, visibility and grid setters just repaint and
  // leave a zoom undoable.
  chart_->AxisChangedByCode();
  chart_->Invalidate();
}

void TChartAxis::SetTitle(const QString& title) {
  title_ = title;
  chart_->Invalidate();
}

void TChartAxis::SetVisible(bool visible) {
  visible_ = visible;
  chart_->Invalidate();
}

void TChartAxis::SetGrid(bool grid) {
  grid_ = grid;
  chart_->Invalidate();
}

void TChartAxis::SetAutomatic(bool automatic) {
  // min_ and max_ are kept, so turning automatic off later returns to the stored limits.
  autoMin_ = autoMax_ = automatic;
  Changed();
}

void TChartAxis::SetAutomaticMinimum(bool automatic) {
  autoMin_ = automatic;
  Changed();
}

void TChartAxis::SetAutomaticMaximum(bool automatic) {
  autoMax_ = automatic;
  Changed();
}

void TChartAxis::SetMinMax(double minimum, double maximum) {
  // Non-finite limits are ignored without a repaint; minimum above maximum is accepted and swapped
  // in DrawnRange.
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
  min_ = minimum;
  max_ = maximum;
  autoMin_ = autoMax_ = false;
  Changed();
}

void TChartAxis::SetMinimum(double minimum) {
  if (!std::isfinite(minimum)) return;
  min_ = minimum;
  autoMin_ = false;
  Changed();
}

void TChartAxis::SetMaximum(double maximum) {
  if (!std::isfinite(maximum)) return;
  max_ = maximum;
  autoMax_ = false;
  Changed();
}

double TChartAxis::Minimum() const {
  double lo, hi;
  // With no active series giving an extent, the stored minimum is used even in automatic mode.
  if (autoMin_ && chart_->DataRange(kind_, lo, hi)) return lo;
  return min_;
}

double TChartAxis::Maximum() const {
  double lo, hi;
  if (autoMax_ && chart_->DataRange(kind_, lo, hi)) return hi;
  return max_;
}

void TChartAxis::DrawnRange(double& lo, double& hi) const {
  lo = Minimum();
  hi = Maximum();
  if (lo > hi) std::swap(lo, hi);
  // Keep the span representable, so that pixels per unit stay finite.
  lo = std::max(lo, -1e300);
  hi = std::min(hi, 1e300);
  const double mid = lo / 2 + hi / 2;
  // A span too small for its magnitude, or under 1e-250, is widened to ±10% around the midpoint,
  // or ±1 when the midpoint is 0: 5..5 becomes 4.5..5.5, 0..0 becomes -1..1. The negated test also
  // catches a NaN span.
  if (!(hi - lo > std::abs(mid) * 1e-12) || hi - lo < 1e-250) {
    const double d = mid != 0 ? std::abs(mid) * 0.1 : 1.0;
    lo = mid - d;
    hi = mid + d;
  }
}

// ---- TChart ----

TChart::TChart(QWidget* parent) : QWidget(parent) {
  // Draw fills the whole rectangle, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart() = default;

void TChart::Adopt(std::unique_ptr<TChartSeries> series, const QString& title, const QColor& color) {
  series->chart_ = this;
  series->title_ = title;
  const int n = static_cast<int>(std::size(kPalette));
  // An invalid colour picks from the palette by how many series the chart holds at this moment.
  series->color_ = color.isValid() ? color : kPalette[series_.size() % n];
  series_.push_back(std::move(series));
  Invalidate();
}

void TChart::RemoveSeries(TChartSeries* series) {
  const int index = IndexOfSeries(series);
  if (index < 0) return;
  series_.erase(series_.begin() + index);
  Invalidate();
}

void TChart::MoveSeriesTo(TChartSeries* series, TChart& other) {
  const int index = IndexOfSeries(series);
  // An unknown series or a move to the same chart changes nothing; the moved series keeps its
  // title and colour.
  if (index < 0 || &other == this) return;
  std::unique_ptr<TChartSeries> moved = std::move(series_[index]);
  series_.erase(series_.begin() + index);
  moved->chart_ = &other;
  other.series_.push_back(std::move(moved));
  Invalidate();
  other.Invalidate();
}

TChartSeries* TChart::Series(int index) const {
  return index >= 0 && index < SeriesCount() ? series_[index].get() : nullptr;
}

int TChart::IndexOfSeries(const TChartSeries* series) const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (series_[i].get() == series) return i;
  return -1;
}

void TChart::SetTitle(const QString& title) {
  title_ = title;
  Invalidate();
}

void TChart::SetLegendVisible(bool visible) {
  legendVisible_ = visible;
  Invalidate();
}

void TChart::SetLegendAlignment(TLegendAlignment alignment) {
  legendAlignment_ = alignment;
  Invalidate();
}

void TChart::SetBackColor(const QColor& color) {
  if (!color.isValid()) return;
  backColor_ = color;
  Invalidate();
}

void TChart::Invalidate() {
  // Only the first request between two paints schedules an update; paintEvent clears the flag.
  if (updatePending_) return;
  updatePending_ = true;
  update();
}

bool TChart::DataRange(TChartAxis::Kind kind, double& lo, double& hi) const {
  bool any = false;
  for (const auto& s : series_) {
    if (!s->Active()) continue;
    // The bottom axis takes x extents from every active series; a vertical axis takes y extents
    // only from active series on that side.
    if (kind == TChartAxis::Kind::Left && s->VertAxis() != TVertAxis::Left) continue;
    if (kind == TChartAxis::Kind::Right && s->VertAxis() != TVertAxis::Right) continue;
    TDataExtent e;
    // Series without an extent are skipped; lo and hi stay untouched when the result is false.
    if (!s->Extent(e)) continue;
    const double a = kind == TChartAxis::Kind::Bottom ? e.xMin : e.yMin;
    const double b = kind == TChartAxis::Kind::Bottom ? e.xMax : e.yMax;
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
  }
  return any;
}

// A right axis no series uses would only show an arbitrary range beside the plot, title or not.
bool TChart::RightAxisShown() const {
  if (!right_.Visible()) return false;
  return std::any_of(series_.begin(), series_.end(),
                     [](const auto& s) { return s->VertAxis() == TVertAxis::Right; });
}

void TChart::SetMinSideWidths(double left, double right) {
  // Non-finite or non-positive minimums become 0, which sets no minimum.
  minLeftWidth_ = std::isfinite(left) && left > 0 ? left : 0;
  minRightWidth_ = std::isfinite(right) && right > 0 ? right : 0;
  update();
}

// Order matters: title row, legend (a column on the right or centred rows on top), then plot
// height, then the vertical axes' ticks and widths that depend on it, then plot width, then the
// bottom ticks that depend on that.
TChartLayout TChart::Layout(const QRect& rect) const {
  TChartLayout L;
  const QFontMetricsF fm(font());
  const double lh = fm.height();
  QRectF area = QRectF(rect).adjusted(kMargin, kMargin, -kMargin, -kMargin);

  if (!title_.isEmpty()) {
    L.title = QRectF(area.left(), area.top(), area.width(), lh);
    area.setTop(area.top() + lh + kMargin);
  }

  std::vector<TChartSeries*> entries;
  // Only active series with a title that show in the legend get an entry.
  if (legendVisible_)
    for (const auto& s : series_)
      if (s->Active() && s->ShowInLegend() && !s->Title().isEmpty()) entries.push_back(s.get());
  if (!entries.empty()) {
    const double pad = 3, rowH = lh + 2;
    if (legendAlignment_ == TLegendAlignment::Right) {
      double textW = 0;
      for (TChartSeries* s : entries) textW = std::max(textW, fm.horizontalAdvance(s->Title()));
      // The right legend takes at most 40% of the area width; longer titles are elided when drawn.
      const double w = std::min(kLegendSymbol + 4 + textW + 2 * pad, area.width() * 0.4);
      L.legend = QRectF(area.right() - w, area.top(), w, entries.size() * rowH + 2 * pad);
      for (std::size_t k = 0; k < entries.size(); ++k)
        L.legendItems.push_back(
            {entries[k], QRectF(L.legend.left() + pad, L.legend.top() + pad + k * rowH, w - 2 * pad, rowH)});
      area.setRight(L.legend.left() - kMargin);
    } else {
      // Entries flow in rows, each row centred.
      std::vector<std::vector<std::pair<TChartSeries*, double>>> rows(1);
      double rowW = 0;
      for (TChartSeries* s : entries) {
        const double w = std::min(kLegendSymbol + 4 + fm.horizontalAdvance(s->Title()) + 10, area.width());
        // A row always takes at least one entry, and each entry is capped at the area width, so an
        // entry never runs past the area.
        if (!rows.back().empty() && rowW + w > area.width()) {
          rows.emplace_back();
          rowW = 0;
        }
        rows.back().push_back({s, w});
        rowW += w;
      }
      L.legend = QRectF(area.left(), area.top(), area.width(), rows.size() * rowH + 2 * pad);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        double total = 0;
        for (const auto& e : rows[r]) total += e.second;
        double x = area.left() + (area.width() - total) / 2;
        for (const auto& e : rows[r]) {
          L.legendItems.push_back({e.first, QRectF(x, area.top() + pad + r * rowH, e.second, rowH)});
          x += e.second;
        }
      }
      area.setTop(L.legend.bottom() + kMargin);
    }
    // Set when any title is wider than the text part of its box, that is, when it will be elided.
    for (const auto& [s, box] : L.legendItems)
      L.legendCut = L.legendCut || fm.horizontalAdvance(s->Title()) > box.width() - kLegendSymbol - 4;
  }
  L.area = area;

  // Vertical extent first: the left and right label widths depend on the ticks that fit the height.
  L.rightAxisShown = RightAxisShown();
  // Half a line above the plot leaves room for the top tick label, which is centred on its tick.
  const double top = std::round(area.top() + (left_.Visible() || L.rightAxisShown ? lh / 2 : 0));
  double bottomH = 0;
  if (bottom_.Visible()) bottomH = kTickLength + lh + (bottom_.Title().isEmpty() ? 0 : lh + 2);
  // Plot edges are rounded to whole pixels so that grid, ticks and frame fall on pixel centres.
  const double bottom = std::round(area.bottom() - bottomH);
  const double plotH = std::max(2.0, bottom - top);

  double range[3][2];
  left_.DrawnRange(range[0][0], range[0][1]);
  right_.DrawnRange(range[1][0], range[1][1]);
  bottom_.DrawnRange(range[2][0], range[2][1]);

  auto sideWidth = [&](const TChartAxis& axis, TChartAxis::Kind kind, bool shown) {
    if (!shown) return 0.0;
    std::vector<TAxisTick>& ticks = L.ticks[KindIndex(kind)];
    // As well as returning the side width, the lambda stores this axis's ticks in the layout.
    ticks = MakeTicks(range[KindIndex(kind)][0], range[KindIndex(kind)][1], plotH, lh * 1.6);
    return kTickLength + 3 + WidestLabel(fm, ticks) + (axis.Title().isEmpty() ? 0 : lh + 2);
  };
  // A side never gets narrower than the minimum from SetMinSideWidths.
  const double leftW = std::max(minLeftWidth_, sideWidth(left_, TChartAxis::Kind::Left, left_.Visible()));
  const double rightW =
      std::max(minRightWidth_, sideWidth(right_, TChartAxis::Kind::Right, L.rightAxisShown));
  const double plotLeft = std::round(area.left() + leftW);
  const double plotRight = std::round(area.right() - rightW);
  const double plotW = std::max(2.0, plotRight - plotLeft);

  if (bottom_.Visible()) {
    // Space the labels by the widest one they turn out to need.
    std::vector<TAxisTick> ticks =
        MakeTicks(range[2][0], range[2][1], plotW, fm.horizontalAdvance("-0000.0") + 12);
    const double need = WidestLabel(fm, ticks) + 12;
    // A second pass is made only when the real labels are wider than the "-0000.0" guess,
    // spreading the ticks further apart.
    if (need > fm.horizontalAdvance("-0000.0") + 12) ticks = MakeTicks(range[2][0], range[2][1], plotW, need);
    L.ticks[KindIndex(TChartAxis::Kind::Bottom)] = std::move(ticks);
  }

  TChartFrame& f = L.frame;
  // From first pixel centre to last: plotLeft 50 and plotW 200 give left 50.5 and width 199, and
  // Area() covers pixels 50 to 250.
  f.plot = QRectF(plotLeft + 0.5, top + 0.5, plotW - 1, plotH - 1);
  f.xMin = range[2][0];
  // DrawnRange keeps the span nonzero and finite, so the scale stays finite.
  f.xScale = f.plot.width() / (range[2][1] - range[2][0]);
  for (int a = 0; a < 2; ++a) {
    f.yMin[a] = range[a][0];
    f.yScale[a] = f.plot.height() / (range[a][1] - range[a][0]);
  }
  return L;
}

// Estimates the smallest size at which the plot gets kReadablePlot and no label, side or legend
// entry is squeezed.
QSize TChart::ReadableSize() const {
  const QFontMetricsF fm(font());
  const double lh = fm.height(), pad = 3, rowH = lh + 2;
  const double label = fm.horizontalAdvance("-0000.0");
  auto side = [&](const TChartAxis& axis, bool shown) {
    return shown ? kTickLength + 3 + label + (axis.Title().isEmpty() ? 0 : lh + 2) : 0.0;
  };
  std::vector<double> entryW;  // the room of each entry in a legend on top
  double textW = 0;
  if (legendVisible_)
    for (const auto& s : series_)
      if (s->ShowInLegend() && !s->Title().isEmpty()) {
        textW = std::max(textW, fm.horizontalAdvance(s->Title()));
        entryW.push_back(kLegendSymbol + 4 + fm.horizontalAdvance(s->Title()) + 10);
      }
  const auto entries = static_cast<double>(entryW.size());
  double areaW = std::max(minLeftWidth_, side(left_, left_.Visible())) + kReadablePlot.width() +
                 std::max(minRightWidth_, side(right_, RightAxisShown()));
  if (entries > 0 && legendAlignment_ == TLegendAlignment::Right) {
    // Beside the plot, the legend takes at most 0.4 of the width; past that its entries are cut.
    const double legendW = kLegendSymbol + 4 + textW + 2 * pad + 1;
    // legendW / 0.4 keeps Layout's 40% cap from cutting the legend: a 80-pixel legend needs an
    // area of 200.
    areaW = std::max(areaW + legendW + kMargin, legendW / 0.4);
  } else if (entries > 0) {
    areaW = std::max(areaW, *std::max_element(entryW.begin(), entryW.end()) + 1);
  }
  const int width = static_cast<int>(std::ceil(areaW + 2 * kMargin));
  // Above and below the plot: the title and the bottom axis as the layout puts them, and the legend of every
  // entry (the layout's leaves out the hidden curves').
  constexpr int kTall = 100000;
  // A very tall rectangle keeps the plot height unclamped, so the space above and below the plot
  // can be measured from it.
  const TChartLayout L = Layout(QRect(0, 0, width, kTall));
  double around = L.frame.plot.top() + (kTall - L.frame.plot.bottom());
  double height = 0;
  if (entries > 0 && legendAlignment_ == TLegendAlignment::Right) {
    // For a right legend, the height must fit every entry below the title.
    height = L.area.top() + entries * rowH + 2 * pad + kMargin;
  } else if (entries > 0) {
    // The layout's legend covers only active series; its height is replaced by rows for every
    // entry, flowed as Layout flows them.
    if (!L.legendItems.empty()) around -= L.legend.height() + kMargin;
    int rows = 1;
    double rowW = 0;
    for (const double w : entryW) {
      if (rowW > 0 && rowW + w > areaW) {
        ++rows;
        rowW = 0;
      }
      rowW += w;
    }
    around += rows * rowH + 2 * pad + kMargin;
  }
  height = std::max(height, around + kReadablePlot.height());
  return {width, static_cast<int>(std::ceil(height))};
}

void TChart::DrawAxis(QPainter& painter, const TChartLayout& L, TChartAxis::Kind kind) const {
  const TChartFrame& f = L.frame;
  const QRectF plot = f.Area();
  const QFontMetricsF fm(painter.font());
  const double lh = fm.height();
  const auto& ticks = L.ticks[KindIndex(kind)];
  painter.setPen(Qt::black);
  if (kind == TChartAxis::Kind::Bottom) {
    for (const TAxisTick& t : ticks) {
      // Rounding and adding 0.5 puts each tick on a pixel centre, so a 1-pixel line drawn without
      // antialiasing stays sharp.
      const double x = std::round(f.PixelX(t.value)) + 0.5;
      painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
      const double w = fm.horizontalAdvance(t.label);
      // Labels near the ends are shifted so that they stay within the chart rectangle rather than
      // centred on their tick.
      const double lx = std::clamp(x - w / 2, L.area.left() - kMargin, L.area.right() + kMargin - w);
      painter.drawText(QRectF(lx, plot.bottom() + kTickLength, w + 1, lh), Qt::AlignCenter, t.label);
    }
    if (!bottom_.Title().isEmpty())
      painter.drawText(QRectF(plot.left(), plot.bottom() + kTickLength + lh + 1, plot.width(), lh),
                       Qt::AlignCenter, bottom_.Title());
    return;
  }
  const bool isLeft = kind == TChartAxis::Kind::Left;
  const TVertAxis vert = isLeft ? TVertAxis::Left : TVertAxis::Right;
  const double edge = isLeft ? plot.left() : plot.right();
  const double dir = isLeft ? -1 : 1;
  for (const TAxisTick& t : ticks) {
    const double y = std::round(f.PixelY(t.value, vert)) + 0.5;
    painter.drawLine(QPointF(edge, y), QPointF(edge + dir * kTickLength, y));
    const double w = fm.horizontalAdvance(t.label);
    const double lx = isLeft ? edge - kTickLength - 3 - w : edge + kTickLength + 3;
    painter.drawText(QRectF(lx, y - lh / 2, w + 1, lh),
                     (isLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t.label);
  }
  const QString& title = (isLeft ? left_ : right_).Title();
  if (title.isEmpty()) return;
  painter.save();
  // The title's line is the outermost line of the area; it reads upward on the left and downward
  // on the right.
  const double cx = isLeft ? L.area.left() + lh / 2 : L.area.right() - lh / 2;
  painter.translate(cx, plot.center().y());
  painter.rotate(isLeft ? -90 : 90);
  // After the rotation, x runs along the plot's height, so the box is centred on the plot.
  painter.drawText(QRectF(-plot.height() / 2, -lh / 2, plot.height(), lh), Qt::AlignCenter, title);
  painter.restore();
}

void TChart::Draw(QPainter& painter, const QRect& rect) const {
  // The painter's state is saved and restored, so the caller's painter comes back unchanged.
  painter.save();
  painter.setFont(font());
  // Lines are placed on pixel centres throughout, which only works without antialiasing.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect, backColor_);
  const TChartLayout L = Layout(rect);
  const TChartFrame& f = L.frame;
  const QRectF plot = f.Area();

  if (!title_.isEmpty()) {
    painter.setPen(Qt::black);
    painter.drawText(L.title, Qt::AlignCenter, title_);
  }

  painter.fillRect(plot, Qt::white);
  QPen grid(QColor(200, 200, 200), 1, Qt::DotLine);
  painter.setPen(grid);
  // Grid lines exist only for the bottom and left axes.
  if (bottom_.Visible() && bottom_.Grid())
    for (const TAxisTick& t : L.ticks[KindIndex(TChartAxis::Kind::Bottom)]) {
      const double x = std::round(f.PixelX(t.value)) + 0.5;
      painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
  if (left_.Visible() && left_.Grid())
    for (const TAxisTick& t : L.ticks[KindIndex(TChartAxis::Kind::Left)]) {
      const double y = std::round(f.PixelY(t.value)) + 0.5;
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

  painter.save();
  // Series drawing is clipped to the plot area; inactive series are skipped.
  painter.setClipRect(plot);
  for (const auto& s : series_)
    if (s->Active()) s->Draw(painter, f);
  painter.restore();

  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // The frame lies just outside the plot, so data on the axis limits stays visible.
  painter.drawRect(plot.toRect().adjusted(-1, -1, 0, 0));
  if (left_.Visible()) DrawAxis(painter, L, TChartAxis::Kind::Left);
  if (L.rightAxisShown) DrawAxis(painter, L, TChartAxis::Kind::Right);
  if (bottom_.Visible()) DrawAxis(painter, L, TChartAxis::Kind::Bottom);

  if (!L.legendItems.empty()) {
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::white);
    painter.drawRect(L.legend.adjusted(0.5, 0.5, -0.5, -0.5));
    const QFontMetricsF fm(painter.font());
    for (const auto& [s, box] : L.legendItems) {
      s->DrawLegendSymbol(painter, QRectF(box.left(), box.top(), kLegendSymbol, box.height()));
      const QRectF textBox(box.left() + kLegendSymbol + 4, box.top(), box.width() - kLegendSymbol - 4,
                           box.height());
      painter.setPen(Qt::black);
      // Titles wider than their box are elided on the right.
      painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(s->Title(), Qt::ElideRight, textBox.width()));
    }
  }
  painter.restore();
}

QImage TChart::Render(const QSize& size) const {
  // An empty size gives a null image.
  if (size.isEmpty()) return QImage();
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  Draw(painter, QRect(QPoint(0, 0), size));
  return image;
}

void TChart::CopyToBMP() const {
  // Falls back to sizeHint when the widget's size is empty.
  const QSize s = size().isEmpty() ? sizeHint() : size();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(Render(s));
}

TChartSeries* TChart::SeriesAt(QPoint pos) const {
  const TChartLayout L = Layout(rect());
  // Legend entries are tested before curves, so a click on an entry selects its series.
  for (const auto& [s, box] : L.legendItems)
    if (box.contains(pos)) return s;
  if (!L.frame.Area().adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance).contains(pos))
    return nullptr;
  TChartSeries* hit = nullptr;
  // A series is hit only when its distance is below kHitTolerance + 1.
  double best = kHitTolerance + 1;
  // Later series are drawn on top, so they win a tie.
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
    if (!(*it)->Active()) continue;
    // The half-pixel shift moves the mouse position to the centre of its pixel, matching the
    // frame's coordinates.
    const double d = (*it)->HitDistance(L.frame, QPointF(pos) + QPointF(0.5, 0.5), kHitTolerance);
    if (d < best) {
      best = d;
      hit = it->get();
    }
  }
  return hit;
}

void TChart::paintEvent(QPaintEvent*) {
  // Cleared before drawing, so an Invalidate raised during the paint schedules a new one.
  updatePending_ = false;
  QPainter painter(this);
  Draw(painter, rect());
  // The rubber band of a left-button drag is drawn over the finished chart.
  if (drag_ == Drag::Zoom) {
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(dragStart_, dragNow_).normalized());
  }
}

void TChart::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click cancels any drag that its first press started.
  drag_ = Drag::None;
  if (TChartSeries* s = SeriesAt(event->position().toPoint())) {
    if (s->OnDblClick) s->OnDblClick(*s);
    // The handler may have removed the series; report it only while it still exists.
    if (IndexOfSeries(s) >= 0) emit SeriesDblClick(s);
  }
  // Emitted whether or not a series was hit.
  emit DblClick();
}

void TChart::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const TChartLayout L = Layout(rect());
  if (!L.frame.Area().contains(pos)) return;
  dragStart_ = dragNow_ = pos;
  if (event->button() == Qt::LeftButton) {
    drag_ = Drag::Zoom;
  } else if (event->button() == Qt::RightButton) {
    drag_ = Drag::Pan;
    // The frame at the start of the pan is kept, so each move is measured from the start and steps
    // do not add up.
    panFrame_ = L.frame;
  }
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  dragNow_ = event->position().toPoint();
  if (drag_ == Drag::Zoom) {
    update();
    return;
  }
  // Pan: shift every axis by the distance dragged, measured in the scales at the start of the drag.
  if (!zoomed_) SaveZoomState();
  const QPointF d = QPointF(dragNow_ - dragStart_);
  const TChartFrame& f = panFrame_;
  // Raised so that the setters' AxisChangedByCode does not treat these changes as a program taking
  // over.
  applyingZoom_ = true;
  // Dragging right moves the range down: 100 pixels at 10 pixels per unit shift both limits 10
  // units lower.
  bottom_.SetMinMax(f.ValueX(f.plot.left() - d.x()), f.ValueX(f.plot.right() - d.x()));
  // The bottom pixel row maps to the minimum, because pixel y grows downward.
  left_.SetMinMax(f.ValueY(f.plot.bottom() - d.y()), f.ValueY(f.plot.top() - d.y()));
  if (RightAxisShown())
    right_.SetMinMax(f.ValueY(f.plot.bottom() - d.y(), TVertAxis::Right),
                     f.ValueY(f.plot.top() - d.y(), TVertAxis::Right));
  applyingZoom_ = false;
  zoomed_ = true;
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
  const Drag drag = drag_;
  drag_ = Drag::None;
  if (drag != Drag::Zoom) return;
  dragNow_ = event->position().toPoint();
  const QPoint d = dragNow_ - dragStart_;
  // Only a drag down and right by at least 4 pixels each way zooms; 4 pixels up or left undoes;
  // any other release does nothing.
  if (d.x() >= kDragThreshold && d.y() >= kDragThreshold)
    ZoomTo(QRectF(QPointF(dragStart_) + QPointF(0.5, 0.5), QPointF(dragNow_) + QPointF(0.5, 0.5)));
  else if (d.x() <= -kDragThreshold || d.y() <= -kDragThreshold)
    UndoZoom();
  update();
}

void TChart::SaveZoomState() {
  // The order left, right, bottom must match the one UndoZoom uses to restore.
  const TChartAxis* axes[3] = {&left_, &right_, &bottom_};
  for (int k = 0; k < 3; ++k)
    savedAxes_[k] = {axes[k]->autoMin_, axes[k]->autoMax_, axes[k]->min_, axes[k]->max_};
}

void TChart::ZoomTo(const QRectF& pixels) {
  const TChartFrame f = Layout(rect()).frame;
  if (!zoomed_) SaveZoomState();
  applyingZoom_ = true;
  // Pixel coordinates become axis limits through the current layout's frame; the bottom edge gives
  // the vertical minimum.
  bottom_.SetMinMax(f.ValueX(pixels.left()), f.ValueX(pixels.right()));
  left_.SetMinMax(f.ValueY(pixels.bottom()), f.ValueY(pixels.top()));
  if (RightAxisShown())
    right_.SetMinMax(f.ValueY(pixels.bottom(), TVertAxis::Right), f.ValueY(pixels.top(), TVertAxis::Right));
  applyingZoom_ = false;
  zoomed_ = true;
}

void TChart::UndoZoom() {
  if (!zoomed_) return;
  // Fields are restored directly, bypassing the setters, so AxisChangedByCode is not called and
  // the restore is not taken for a program change.
  TChartAxis* axes[3] = {&left_, &right_, &bottom_};
  for (int k = 0; k < 3; ++k) {
    axes[k]->autoMin_ = savedAxes_[k].autoMin;
    axes[k]->autoMax_ = savedAxes_[k].autoMax;
    axes[k]->min_ = savedAxes_[k].min;
    axes[k]->max_ = savedAxes_[k].max;
  }
  zoomed_ = false;
  Invalidate();
}

void TChart::AxisChangedByCode() {
  // A program that sets an axis takes over from the mouse: undoing an older zoom must not overwrite it.
  if (!applyingZoom_) zoomed_ = false;
}
