#pragma once
// One window saved as a picture once pending window messages have been served (layouts and repaints done);
// the path printed, or why not.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <string>

inline bool SaveWindow(QWidget& w, const std::string& dir, const char* name) {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const std::string path = dir + "/" + name;
  if (!w.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// The whole screen, every shown window where it lies: what a user sees. The frame of each shown window is
// printed first (a window manager frames and places a window a moment after it is mapped).
inline bool SaveScreen(const std::string& dir, const char* name) {
  for (int i = 0; i < 40; ++i) {
    QApplication::processEvents();
    QThread::msleep(25);
  }
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow()) {
      const QRect r = w->frameGeometry();
      std::printf("  %-45s x %4d .. %4d  y %4d .. %4d\n", qPrintable(w->windowTitle()), r.left(), r.right(),
                  r.top(), r.bottom());
    }
  const std::string path = dir + "/" + name;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}
