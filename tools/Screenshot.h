#pragma once
// One window saved as a picture once pending window messages have been served (layouts and repaints done);
// the path printed, or why not.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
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

// The whole screen, every shown window where it lies: what a user sees.
inline bool SaveScreen(const std::string& dir, const char* name) {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const std::string path = dir + "/" + name;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}
