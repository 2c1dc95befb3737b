// Test entry for the Qt suites: widgets are created on the offscreen platform so no display is needed, and
// the programs' settings live in a scratch directory, never in the user's, emptied before every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <string_view>

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    for (const char* application : {"Viewer"}) {  // every settings file the programs keep
      QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         application);
      settings.clear();
      settings.sync();
    }
  }
};

// The offscreen platform's own screen is 800 x 600, smaller than either main window: the windows would then
// scroll their pages, as on a small laptop. The tests see a desktop screen unless they set another, and
// windows without frames, as on a display server without a window manager.
void UseADesktopSizedOffscreenScreen(const QTemporaryDir& dir) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string_view(platform) != "offscreen" || !dir.isValid()) return;
  const QString path = dir.filePath(QStringLiteral("offscreen.json"));
  QFile config(path);
  if (!config.open(QIODevice::WriteOnly)) return;
  config.write(R"({"windowFrameMargins": false,
                  "screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  config.close();
  setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + path), 1);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir platformDir;
  UseADesktopSizedOffscreenScreen(platformDir);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QTemporaryDir settingsDir;
  QCoreApplication::setOrganizationName("ClampdeckTests");
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, settingsDir.path());
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  return RUN_ALL_TESTS();
}
