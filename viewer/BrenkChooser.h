#pragma once
// The file choice of the other laboratory's two formats, for the viewer main window's ChooseDataFiles: the
// old format's open-file dialog and the new format's directory dialog. The dialogs are injectable, so that
// tests and the programs can answer them; unset, the platform's dialogs are shown.
#include <functional>
#include <string>

class QComboBox;
class QWidget;

struct BrenkDialogs {
  // One file in `root`, voltage tables offered first; empty when cancelled.
  std::function<std::string(const std::string& root)> ChooseFile{};
  // A directory under `root`; empty when cancelled.
  std::function<std::string(const std::string& caption, const std::string& root)> ChooseDirectory{};
};

// Asks for an old-format voltage table in the directory of `comboBox1`'s item and takes its three names; the
// box then selects the data directory the file lies in, without its change handler running. False (nothing
// changed, `message` set when there is a reason to give) on a cancel or a refused name.
bool ChooseOldFormatFiles(QWidget* parent, QComboBox* comboBox1, const BrenkDialogs& dialogs,
                          bool traceRunning, std::string& message);
// Asks for a new-format recording directory ("Directory for data-files") under `comboBox1`'s item.
bool ChooseNewFormatDirectory(QWidget* parent, QComboBox* comboBox1, const BrenkDialogs& dialogs,
                              std::string& message);
