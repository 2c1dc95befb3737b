#pragma once
// The one-pass reduction that keeps drawing cost independent of how many points share a pixel column:
// consecutive points falling into one column become a vertical run from their minimum to their maximum,
// so a narrow spike is never lost however far the view is zoomed out.
#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChartFrame.h"

struct TLineEnvelope {
  std::vector<QPolygonF> polylines;  // one per unbroken stretch inside the plot's columns
  std::vector<QLineF> segments;      // pieces entering or leaving the plot, already clipped to it
  void clear() {
    polylines.clear();
    segments.clear();
  }
};

// Reduces the line through points [begin, end) of (xs, ys). A non-finite value breaks the line.
// `sortedX` promises x never decreases: each column's stretch is then found by binary search and only its
// y values are scanned.
void BuildLineEnvelope(const double* xs, const double* ys, std::size_t begin, std::size_t end,
                       const TChartFrame& frame, TVertAxis axis, TLineEnvelope& out, bool sortedX = false);

// The index range of a series sorted by x that can show between xLo and xHi: one neighbour is kept on each
// side so that lines leaving the view are still drawn up to its border.
void VisibleRange(const double* xs, std::size_t count, double xLo, double xHi, std::size_t& begin,
                  std::size_t& end);

// Distinct pixel centres of the points [begin, end) lying within `margin` pixels of the plot: a marker is
// drawn once per pixel however many points land on it. `indices`, when given, receives the first point
// index of each pixel. `sortedX` as for BuildLineEnvelope.
std::vector<QPointF> DistinctPixels(const double* xs, const double* ys, std::size_t begin, std::size_t end,
                                    const TChartFrame& frame, TVertAxis axis, int margin,
                                    std::vector<std::size_t>* indices = nullptr, bool sortedX = false);

// The part of segment a-b inside `clip`; false when none of it is.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& clip);
