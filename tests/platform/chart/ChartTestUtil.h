#pragma once
// Pixel probes for charts rendered into images.
#include <QColor>
#include <QImage>
#include <QRect>

inline bool HasColorNear(const QImage& image, int x, int y, const QColor& color, int radius = 1) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
      if (image.pixelColor(px, py).rgb() == color.rgb()) return true;
    }
  return false;
}

inline int CountColor(const QImage& image, const QColor& color, QRect within = QRect()) {
  if (within.isNull()) within = image.rect();
  within = within.intersected(image.rect());
  int n = 0;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (image.pixelColor(x, y).rgb() == color.rgb()) ++n;
  return n;
}
