/*
 * Wraps the two file choices of the other laboratory's formats around BrenkFormats. Each choice
 * asks for a path, through the injected dialog when one is set and otherwise through a QFileDialog
 * opened at the combo box's current text. It then hands the answer to BrenkFormats and copies its
 * message out. Only the old-format choice passes the box's items in and may move its selection.
 */
#include "BrenkChooser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QSignalBlocker>
#include <vector>

#include "BrenkFormats.h"

namespace {

// A null combo box is allowed; the root is then empty.
std::string Root(QComboBox* comboBox1) {
  return comboBox1 ? comboBox1->currentText().toStdString() : std::string();
}

}  // namespace

bool ChooseOldFormatFiles(QWidget* parent, QComboBox* comboBox1, const BrenkDialogs& dialogs,
                          bool traceRunning, std::string& message) {
  const std::string root = Root(comboBox1);
  const std::string chosen =
      dialogs.ChooseFile
          ? dialogs.ChooseFile(root)
          : QFileDialog::getOpenFileName(parent, "Open", QString::fromStdString(root),
                                         "Voltage tables (*voltage.txt);;Text files (*.txt);;All files (*)")
                .toStdString();
  std::vector<std::string> items;
  if (comboBox1)
    for (int i = 0; i < comboBox1->count(); ++i) items.push_back(comboBox1->itemText(i).toStdString());
  const BrenkFormats::Choice c = BrenkFormats::ChooseOldFormatFiles(chosen, items, traceRunning);
  // The message is overwritten on every call, so no text from an earlier call survives.
  message = c.message;
  // A negative comboIndex means there is no row to select, even on success.
  if (c.ok && comboBox1 && c.comboIndex >= 0) {
    const QSignalBlocker quiet(comboBox1);  // selecting shows where the file is; it enters nothing
    comboBox1->setCurrentIndex(c.comboIndex);
  }
  return c.ok;
}

bool ChooseNewFormatDirectory(QWidget* parent, QComboBox* comboBox1, const BrenkDialogs& dialogs,
                              std::string& message) {
  const std::string root = Root(comboBox1);
  const std::string chosen = dialogs.ChooseDirectory
                                 ? dialogs.ChooseDirectory("Directory for data-files", root)
                                 : QFileDialog::getExistingDirectory(parent, "Directory for data-files",
                                                                     QString::fromStdString(root))
                                       .toStdString();
  const BrenkFormats::Choice c = BrenkFormats::ChooseNewFormatDirectory(chosen);
  message = c.message;
  return c.ok;
}
