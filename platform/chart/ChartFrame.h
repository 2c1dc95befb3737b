#pragma once
// The mapping between data values and pixels of one drawing of a chart's plot area.
#include <QPointF>
#include <QRectF>

enum class TVertAxis { Left, Right };

struct TChartFrame {
  // From the centre of the plot's first pixel to the centre of its last, in device pixels, so that the axis
  // limits fall on the outermost pixel rows and columns and stay visible.
  QRectF plot;
  double xMin = 0;
  double xScale = 1;  // pixels per x unit
  double yMin[2] = {0, 0};
  double yScale[2] = {1, 1};  // pixels per y unit, by vertical axis

  // The pixels the plot covers.
  QRectF Area() const { return plot.adjusted(-0.5, -0.5, 0.5, 0.5); }
  static int AxisIndex(TVertAxis axis) { return axis == TVertAxis::Right ? 1 : 0; }
  double PixelX(double x) const { return plot.left() + (x - xMin) * xScale; }
  double PixelY(double y, TVertAxis axis = TVertAxis::Left) const {
    const int a = AxisIndex(axis);
    return plot.bottom() - (y - yMin[a]) * yScale[a];
  }
  QPointF Pixel(double x, double y, TVertAxis axis = TVertAxis::Left) const {
    return {PixelX(x), PixelY(y, axis)};
  }
  double ValueX(double px) const { return xMin + (px - plot.left()) / xScale; }
  double ValueY(double py, TVertAxis axis = TVertAxis::Left) const {
    const int a = AxisIndex(axis);
    return yMin[a] + (plot.bottom() - py) / yScale[a];
  }
};
