// The viewer inside Clampdeck: its windows made through the shared factory, the warnings in "Form7:
// Warnings", Ctrl+V showing the main viewer window and the list of the cell directory's recordings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "ClampdeckFixture.h"
#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "Unit1.h"
#include "Unit4.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "Writing.h"

namespace {

TEST_F(Clampdeck, TheViewerWindowsTakeTheWarningsAndCtrlVShowsTheCellsRecordings) {
  Start();
  TViewerWindows& viewer = *app->Viewer;
  EXPECT_FALSE(viewer.Form1->isVisible());
  ShortTraces();
  form().Button1->click();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 2u);
  // The program's own wiring, which the fixture replaced to collect warnings.
  form().Hooks.Warning = [&viewer](const std::string& w) { viewer.Warning(w); };
  form().ShowWarning("FC error: V<Vmin before negative pulse! Time=12.000");
  EXPECT_TRUE(viewer.Form7->isVisible());
  EXPECT_TRUE(viewer.Form7->Memo1->toPlainText().contains("FC error: V<Vmin"));

  // The viewer wandered off; Ctrl+V brings it back to the cell directory.
  const std::filesystem::path cell = std::filesystem::current_path();
  std::filesystem::current_path(start);
  form().Hooks.ShowViewer();  // Ctrl+V
  EXPECT_EQ(std::filesystem::current_path(), cell);
  EXPECT_TRUE(viewer.Form1->isVisible());
  EXPECT_TRUE(viewer.Form4->isVisible());
  EXPECT_EQ(viewer.Form4->ListBox1->count(), 2);
  EXPECT_EQ(viewer.Form1->ComboBox2->currentIndex(), 2);
  // While a trace runs the viewer changes no directory and lists nothing.
  EXPECT_TRUE(viewer.Form1->ProgramHooks.TraceRunning);
  // Closing the viewer's main window only hides it; Clampdeck goes on.
  viewer.Form1->close();
  EXPECT_FALSE(viewer.Form1->isVisible());
  EXPECT_TRUE(form().isVisible());
}

}  // namespace
