// Tracedeck: the offline viewer of recordings.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

#include "recordings/FileSafety.h"
#include "viewer/DDSpinEdit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Every number in our text files uses "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // The viewer reads a number followed by blanks as that number.
  DDSpinEdit::TracedeckGetValue = true;
  // What a write killed midway left in the directory Tracedeck starts in.
  FileSafety::RemoveLeftoverTemporaries(".");
  QMainWindow window;
  window.setWindowTitle("Tracedeck");
  window.resize(1000, 700);
  window.show();
  return app.exec();
}
