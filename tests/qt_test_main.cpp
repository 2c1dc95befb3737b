// Test entry for the Qt suites: widgets are created on the offscreen platform so no display is needed, and
// the programs' settings live in a scratch directory, never in the user's, emptied before every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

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

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
