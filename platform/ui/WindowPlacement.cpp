#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

bool PlaceBesideMainWindow(QWidget* window, const QWidget* mainWindow) {
  if (!window || !mainWindow || !mainWindow->isVisible()) return false;
  const QRect main = mainWindow->frameGeometry();
  const QScreen* screen = mainWindow->screen();
  const QRect free = screen ? screen->availableGeometry() : main;
  const QSize size = window->frameGeometry().size();
  if (main.right() + size.width() <= free.right()) {
    window->move(main.right() + 1, std::max(main.top(), free.top()));
    return true;
  }
  const int x = std::max(free.right() + 1 - size.width(), free.left());
  const int y = std::max(std::min(main.bottom(), free.bottom()) + 1 - size.height(), free.top());
  window->move(x, y);
  return true;
}
