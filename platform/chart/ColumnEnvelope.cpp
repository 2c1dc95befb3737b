#include "ColumnEnvelope.h"

#include <algorithm>
#include <cmath>

bool ClipSegment(QPointF& a, QPointF& b, const QRectF& clip) {
  // Liang-Barsky: walk the parameter interval of the segment that stays inside all four borders.
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y()};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const QPointF start = a;
  a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

namespace {

// Minimum and maximum of n values; false when one of them is not finite. Four independent lanes keep the
// comparisons from waiting on each other.
bool FiniteRange(const double* v, std::size_t n, double& lo, double& hi) {
  double lo4[4] = {v[0], v[0], v[0], v[0]}, hi4[4] = {v[0], v[0], v[0], v[0]};
  double bad4[4] = {0, 0, 0, 0};  // y * 0 is 0 for finite y and NaN otherwise
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (int l = 0; l < 4; ++l) {
      const double y = v[k + l];
      lo4[l] = y < lo4[l] ? y : lo4[l];
      hi4[l] = y > hi4[l] ? y : hi4[l];
      bad4[l] += y * 0.0;
    }
  for (; k < n; ++k) {
    const double y = v[k];
    lo4[0] = y < lo4[0] ? y : lo4[0];
    hi4[0] = y > hi4[0] ? y : hi4[0];
    bad4[0] += y * 0.0;
  }
  lo = std::min(std::min(lo4[0], lo4[1]), std::min(lo4[2], lo4[3]));
  hi = std::max(std::max(hi4[0], hi4[1]), std::max(hi4[2], hi4[3]));
  return bad4[0] + bad4[1] + bad4[2] + bad4[3] == 0 && std::isfinite(lo) && std::isfinite(hi);
}

}  // namespace

void BuildLineEnvelope(const double* xs, const double* ys, std::size_t begin, std::size_t end,
                       const TChartFrame& frame, TVertAxis axis, TLineEnvelope& out, bool sortedX) {
  out.clear();
  const int a = TChartFrame::AxisIndex(axis);
  const double left = frame.plot.left();
  const double width = frame.plot.width();
  const double bottom = frame.plot.bottom();
  const double x0 = frame.xMin, sx = frame.xScale;
  const double y0 = frame.yMin[a], sy = frame.yScale[a];
  // Column k is the pixel centred at left + k.
  const int columns = std::max(1, static_cast<int>(std::ceil(width)) + 1);
  // Values far off the plot are pinned just outside it: a vertical run then still reaches the border,
  // and the painter never sees coordinates that overflow its fixed-point arithmetic.
  const double yLo = frame.plot.top() - 2, yHi = bottom + 2;
  const QRectF clip = frame.plot.adjusted(-1, -1, 1, 1);

  struct Run {
    int col;
    double first, lo, hi, last;  // pinned pixel rows
    double lastPx, lastPy;       // the last point exactly, for a clipped exit segment
  } run{};
  bool haveRun = false;
  bool openPoly = false;
  bool haveOutside = false;  // the previous finite point lay left or right of the plot
  double outPx = 0, outPy = 0;
  std::size_t noFoldBefore = 0;

  auto flush = [&] {
    if (!haveRun) return;
    if (!openPoly) {
      out.polylines.emplace_back();
      openPoly = true;
    }
    QPolygonF& poly = out.polylines.back();
    const double cx = left + run.col;
    poly.append(QPointF(cx, run.first));
    if (run.hi > run.lo) {
      poly.append(QPointF(cx, run.lo));
      poly.append(QPointF(cx, run.hi));
      poly.append(QPointF(cx, run.last));
    }
    haveRun = false;
  };
  auto segment = [&](double ax, double ay, double bx, double by) {
    QPointF p(left + ax, ay), q(left + bx, by);
    if (ClipSegment(p, q, clip)) out.segments.emplace_back(p, q);
  };

  for (std::size_t i = begin; i < end; ++i) {
    const double px = (xs[i] - x0) * sx;
    const double py = bottom - (ys[i] - y0) * sy;
    if (!std::isfinite(px) || !std::isfinite(py)) {
      flush();
      openPoly = false;
      haveOutside = false;
      continue;
    }
    if (px >= -0.5 && px < width + 0.5) {
      const int col = std::min(static_cast<int>(px + 0.5), columns - 1);
      const double cy = py < yLo ? yLo : (py > yHi ? yHi : py);
      if (haveRun && col == run.col) {
        if (cy < run.lo) run.lo = cy;
        if (cy > run.hi) run.hi = cy;
        run.last = cy;
      } else {
        if (haveRun)
          flush();
        else if (haveOutside)
          segment(outPx, outPy, px, py);
        run = Run{col, cy, cy, cy, cy, px, py};
        haveRun = true;
      }
      run.lastPx = px;
      run.lastPy = py;
      haveOutside = false;
      if (sortedX && i + 1 < end && i >= noFoldBefore) {
        // Fold the rest of this column's stretch in at once.
        const double edge = x0 + std::min(run.col + 0.5, width + 0.5) / sx;
        if (xs[i + 1] < edge) {
          const std::size_t j = static_cast<std::size_t>(std::lower_bound(xs + i + 1, xs + end, edge) - xs);
          // A stretch holding a non-finite value goes point by point, and is not searched again.
          noFoldBefore = j;
          double lo, hi;
          const double lastPx = (xs[j - 1] - x0) * sx;
          if (std::isfinite(lastPx) && FiniteRange(ys + i + 1, j - i - 1, lo, hi)) {
            const double top = bottom - (hi - y0) * sy, low = bottom - (lo - y0) * sy;
            const double lastPy = bottom - (ys[j - 1] - y0) * sy;
            if (std::isfinite(top) && std::isfinite(low) && std::isfinite(lastPy)) {
              run.lo = std::min(run.lo, std::clamp(top, yLo, yHi));
              run.hi = std::max(run.hi, std::clamp(low, yLo, yHi));
              run.last = std::clamp(lastPy, yLo, yHi);
              run.lastPx = lastPx;
              run.lastPy = lastPy;
              i = j - 1;
            }
          }
        }
      }
    } else {
      if (haveRun) {
        segment(run.lastPx, run.lastPy, px, py);
        flush();
        openPoly = false;
      } else if (haveOutside) {
        segment(outPx, outPy, px, py);
      }
      haveOutside = true;
      outPx = px;
      outPy = py;
    }
  }
  flush();
}

void VisibleRange(const double* xs, std::size_t count, double xLo, double xHi, std::size_t& begin,
                  std::size_t& end) {
  if (xLo > xHi) std::swap(xLo, xHi);
  begin = static_cast<std::size_t>(std::lower_bound(xs, xs + count, xLo) - xs);
  end = static_cast<std::size_t>(std::upper_bound(xs + begin, xs + count, xHi) - xs);
  if (begin > 0) --begin;
  if (end < count) ++end;
}

std::vector<QPointF> DistinctPixels(const double* xs, const double* ys, std::size_t begin, std::size_t end,
                                    const TChartFrame& frame, TVertAxis axis, int margin,
                                    std::vector<std::size_t>* indices, bool sortedX) {
  std::vector<QPointF> pixels;
  if (indices) indices->clear();
  margin = std::clamp(margin, 0, 64);
  const int a = TChartFrame::AxisIndex(axis);
  const QRectF area = frame.Area();
  const double left = area.left() - margin, top = area.top() - margin;
  const int w = static_cast<int>(std::ceil(area.width())) + 2 * margin;
  const int h = static_cast<int>(std::ceil(area.height())) + 2 * margin;
  const double bottom = frame.plot.bottom(), y0 = frame.yMin[a], sy = frame.yScale[a];

  if (sortedX && !indices) {
    // Column by column: the stretch of each is found by binary search and its rows marked, a byte per row
    // so that marking is a plain store.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(h));
    std::size_t i = static_cast<std::size_t>(std::lower_bound(xs + begin, xs + end, frame.ValueX(left)) - xs);
    for (int k = 0; k < w && i < end; ++k) {
      const std::size_t j =
          static_cast<std::size_t>(std::lower_bound(xs + i, xs + end, frame.ValueX(left + k + 1)) - xs);
      if (j == i) continue;
      int first = h, last = -1;
      for (std::size_t m = i; m < j; ++m) {
        const double fy = bottom - (ys[m] - y0) * sy - top;
        if (!(fy >= 0 && fy < h)) continue;
        const int iy = static_cast<int>(fy);
        rows[iy] = 1;
        first = std::min(first, iy);
        last = std::max(last, iy);
      }
      i = j;
      for (int iy = first; iy <= last; ++iy) {
        if (!rows[iy]) continue;
        rows[iy] = 0;
        pixels.emplace_back(left + k + 0.5, top + iy + 0.5);
      }
    }
    return pixels;
  }

  std::vector<std::uint64_t> seen((static_cast<std::size_t>(w) * h + 63) / 64, 0);
  for (std::size_t i = begin; i < end; ++i) {
    const double fx = frame.PixelX(xs[i]) - left;
    const double fy = frame.plot.bottom() - (ys[i] - frame.yMin[a]) * frame.yScale[a] - top;
    // The comparisons are false for NaN, so non-finite points drop out here too.
    if (!(fx >= 0 && fx < w && fy >= 0 && fy < h)) continue;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const std::size_t bit = static_cast<std::size_t>(iy) * w + ix;
    std::uint64_t& word = seen[bit >> 6];
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if (word & mask) continue;
    word |= mask;
    pixels.emplace_back(left + ix + 0.5, top + iy + 0.5);
    if (indices) indices->push_back(i);
  }
  return pixels;
}
