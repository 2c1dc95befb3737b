// Tracedeck: the offline viewer of recordings.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Every number in our text files uses "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QMainWindow window;
  window.setWindowTitle("Tracedeck");
  window.resize(1000, 700);
  window.show();
  return app.exec();
}
