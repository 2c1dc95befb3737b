/*
 * Reads and writes the remembered data directories as one string list under a single key of an INI
 * file in the user's scope. Load filters what is stored. Remember reloads the list before changing
 * it, so the stored list is the only shared state. Each call opens its own settings object.
 */
#include "DataDirectories.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace DataDirectories {

namespace {

constexpr const char* kKey = "DataDirectories";

// One settings file for both programs. The organisation is the application's when it has one (tests give
// their own and a scratch settings path).
std::unique_ptr<QSettings> Settings() {
  const QString organisation = QCoreApplication::organizationName();
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     organisation.isEmpty() ? QStringLiteral("Clampdeck") : organisation,
                                     QStringLiteral("Viewer"));
}

}  // namespace

std::vector<std::string> Load() {
  std::vector<std::string> dirs;
  for (const QString& d : Settings()->value(kKey).toStringList()) {
    const std::string dir = d.toStdString();
    // Blank entries and repeats are dropped, and the first occurrence is kept: stored {a, "", a,
    // b} loads as {a, b}.
    if (dir.empty() || std::find(dirs.begin(), dirs.end(), dir) != dirs.end()) continue;
    dirs.push_back(dir);
    if (dirs.size() == kMost) break;
  }
  return dirs;
}

std::vector<std::string> Remember(const std::string& directory) {
  std::vector<std::string> dirs = Load();
  if (directory.empty()) return dirs;
  // An entry already present moves to the front rather than appearing twice: with {a, b, c},
  // Remember("c") gives {c, a, b}.
  std::erase(dirs, directory);
  dirs.insert(dirs.begin(), directory);
  if (dirs.size() > kMost) dirs.resize(kMost);
  QStringList kept;
  for (const std::string& d : dirs) kept << QString::fromStdString(d);
  const std::unique_ptr<QSettings> settings = Settings();
  settings->setValue(kKey, kept);
  settings->sync();
  return dirs;
}

}  // namespace DataDirectories
