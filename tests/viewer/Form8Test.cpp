/*
 * Drives TForm8 through its buttons alone, with the sweeps it reads placed by hand in the shared
 * Init globals. Because those globals and Unit8 outlive each test, each test clears them before it
 * builds the form. InScratchDirectory runs each test in its own temporary directory, so the file
 * that Unit8::kOutputFile names is written there and removed afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "DDSpinEdit.h"
#include "Init.h"
#include "Init_DC.h"
#include "TChart.h"
#include "Unit8Form.h"

namespace {

// Fills samples 0 to 100 of sweep n's potential plane with one level and records a length of 100.
// It makes n the current sweep without lowering NumberOfSweeps.
void StoreSweep(int n, double level) {
  double* v = Init::SweepMatrix.Plane(Init::kPlaneV, n);
  for (int k = 0; k <= 100; ++k) v[k] = level;
  Init::SweepLength[static_cast<std::size_t>(n)] = 100;
  Init::NumberOfSweeps = std::max(Init::NumberOfSweeps, n);
  Init::CurrentSweep = n;
  Init::SweepDt = 0.0001;
}

struct InScratchDirectory {
  // Member initialisers run before the constructor body, so this captures the starting directory
  // before the test leaves it.
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cd_form8_test_" + std::to_string(::getpid()));
  InScratchDirectory() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  // Leaves the directory before removing it.
  ~InScratchDirectory() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST(Form8, MarksSplitsDrawsAndWritesByClicks) {
  InScratchDirectory scratch;
  Unit8::Reset();
  Init::SweepMatrix.Clear();
  Init::NumberOfSweeps = 0;
  Init::CurrentSweep = 0;
  Init::SweepDt = 0;
  TForm8 form;
  // A skip of 10 puts one drawn point on each tenth of the 101 rows, giving the 11 counted below.
  form.SkipValue = [] { return 10.0; };
  EXPECT_EQ(form.windowTitle(), "Form8: Brenk's method of splitting conductances");

  form.Button1->click();  // nothing loaded yet
  EXPECT_TRUE(form.StatusLabel->text().contains("No sweep"));
  EXPECT_EQ(form.Series1->Count(), 0);

  Init_DC::PP.G_L = 10;
  StoreSweep(1, -59.375);
  form.Button1->click();
  EXPECT_EQ(form.DDSpinEdit7->GetValue(), 10);  // GL from the recording's G_L
  EXPECT_EQ(form.Series1->Count(), 11);         // rows 0, 10, ..., 100
  StoreSweep(2, -61.875);
  form.Button2->click();
  form.DDSpinEdit5->SetValue(-65);
  form.Button4->click();
  ASSERT_EQ(form.Series3->Count(), 11);
  EXPECT_NEAR(form.Series3->YValue(0), 2, 1e-9);
  EXPECT_NEAR(form.Series4->YValue(0), 4, 1e-9);
  std::ifstream in(Unit8::kOutputFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The first row holds the time and the two split values, then the two marked potentials, in
  // columns of width 9 (8 for the first), and ends in CRLF.
  EXPECT_EQ(text.substr(0, 46), "   0.000    2.000    4.000  -59.375  -61.875\r\n");

  form.DDSpinEdit6->SetValue(1);  // a weight that never settles
  EXPECT_TRUE(form.StatusLabel->text().contains("Filter weight"));
  form.Button6->click();
  EXPECT_TRUE(form.Series1->Active());
}

TEST(Form8, ANewMarkEmptiesTheConductancesOfTheFormerPair) {
  InScratchDirectory scratch;
  Unit8::Reset();
  Init::SweepMatrix.Clear();
  Init::NumberOfSweeps = 0;
  TForm8 form;
  form.SkipValue = [] { return 10.0; };
  Init_DC::PP.G_L = 10;
  form.DDSpinEdit5->SetValue(-65);
  StoreSweep(1, -59.375);
  form.Button1->click();
  StoreSweep(2, -61.875);
  form.Button2->click();
  form.Button4->click();
  ASSERT_EQ(form.Series3->Count(), 11);

  // Each way of marking: the GE and GI drawn came from the pair before it, not from the traces shown now.
  for (QPushButton* mark : {form.Button1, form.Button2, form.Button3}) {
    // This splits again first, so each mark starts from full Series3 and Series4.
    form.Button4->click();
    ASSERT_EQ(form.Series3->Count(), 11);
    // A third sweep is stored so each button marks traces that differ from the split pair.
    StoreSweep(3, -70);
    mark->click();
    EXPECT_EQ(form.Series3->Count(), 0) << mark->text().toStdString();
    EXPECT_EQ(form.Series4->Count(), 0) << mark->text().toStdString();
  }
}
