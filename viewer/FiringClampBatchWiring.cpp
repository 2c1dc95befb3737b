/*
 * Connects the main window's firing-clamp controls and charts to the analysis routines.
 * FiringClampOptionsOf reads the controls into the FCOptions::Form1 global, and
 * WireFiringClampBatch refreshes that copy on every control change. FiringClampSeries maps each
 * series the analysis names to a chart series of TForm1, TForm6 or TForm5.
 * RunViewerFiringClampBatch fills a BatchHost with callbacks over the windows and starts the
 * batch. WireFiringClampBatch runs once after the windows exist, and the lambdas it installs hold
 * references to the windows, so the windows must outlive those hooks and the sink.
 */
#include "FiringClampBatchWiring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

#include "AnalyzeFC.h"
#include "ApproximateFCViews.h"
#include "DDSpinEdit.h"
#include "FCOptions.h"
#include "Init.h"
#include "TChart.h"
#include "Unit1.h"
#include "Unit1Table.h"
#include "Unit4.h"
#include "Unit5Form.h"
#include "Unit6.h"
#include "ViewerWindows.h"
#include "main.h"

namespace {

using namespace Unit1;

// Maps a PageControl1 tab index to the batch's page kind; any tab not listed, such as Options or
// Lissajous, reports Other.
AnalyzeFC::BatchPage PageOf(int index) {
  switch (index) {
    case kPlots:
      return AnalyzeFC::BatchPage::Plots;
    case kFiringClamp:
      return AnalyzeFC::BatchPage::FiringClamp;
    case kApproximate:
      return AnalyzeFC::BatchPage::ApproximateFC;
    default:
      return AnalyzeFC::BatchPage::Other;
  }
}

}  // namespace

FCOptions::FiringClampOptions FiringClampOptionsOf(const TForm1& f) {
  FCOptions::FiringClampOptions o;
  o.LostParameterItem = f.ComboBox3->currentIndex();
  o.CorrectVus70 = f.CheckBox16->isChecked();
  o.FlawVJump = f.DDSpinEdit13->GetValue();
  o.ExcludeInitial = f.DDSpinEdit25->GetValue();
  o.Skip = f.DDSpinEdit3->GetValue();
  o.AlignToStimuli = f.CheckBox14->isChecked();
  o.Compensation = f.ComboBox5->currentIndex();
  // Both arrays follow the feature order the analysis uses, and the loop indexes them by k, so
  // FCOptions::kCorrelationFeatures must not exceed their six entries.
  const QCheckBox* againstI[] = {f.CheckBox1, f.CheckBox2, f.CheckBox3,
                                 f.CheckBox4, f.CheckBox5, f.CheckBox22};
  const QCheckBox* againstG[] = {f.CheckBox6, f.CheckBox7,  f.CheckBox8,
                                 f.CheckBox9, f.CheckBox10, f.CheckBox23};
  for (int k = 0; k < FCOptions::kCorrelationFeatures; ++k) {
    o.PlotAgainstI[static_cast<std::size_t>(k)] = againstI[k]->isChecked();
    o.PlotAgainstG[static_cast<std::size_t>(k)] = againstG[k]->isChecked();
  }
  o.Form = f.ComboBox4->currentIndex();
  o.TypeZ1 = f.DDSpinEdit9->GetValue();
  o.TypeZ2 = f.DDSpinEdit10->GetValue();
  o.TypeZ3 = f.DDSpinEdit30->GetValue();
  o.UseThree = f.CheckBox21->isChecked();
  o.SaturationUnder = f.DDSpinEdit38->GetValue();
  o.SaturationGScale = f.DDSpinEdit39->GetValue();
  o.Eps = f.DDSpinEdit31->GetValue();
  o.MinAngle = f.DDSpinEdit32->GetValue();
  o.MaxIter = f.DDSpinEdit33->GetValue();
  return o;
}

TChartSeries* FiringClampSeries(TViewerWindows& w, FCOptions::Series series) {
  using S = FCOptions::Series;
  const TForm1& f = *w.Form1;
  // dynamic_cast gives null when a slot holds no TForm5 or TForm6, so the cases for those windows
  // return null in a program without them.
  auto* form5 = dynamic_cast<TForm5*>(w.Form5.get());
  auto* form6 = dynamic_cast<TForm6*>(w.Form6.get());
  switch (series) {
    case S::V:
      return f.LineSeries(1);
    case S::Markers:
      return f.Series(30);
    case S::PulseV:
      return f.PointSeries(2);
    case S::SubV:
      return f.PointSeries(3);
    case S::NegPulseDur:
      return f.PointSeries(4);
    case S::VT:
      return f.PointSeries(5);
    case S::DVdt:
      return f.Series(29);
    case S::Ireal:
      return form6 ? form6->LineSeries3 : nullptr;
    case S::Stimuli:
      return form6 ? form6->Series1 : nullptr;
    case S::Iextract:
      return form6 ? form6->Series2 : nullptr;
    case S::Pointer:
      return form6 ? form6->PointSeries6 : nullptr;
    case S::TrueI:
    case S::TrueG:
      return form5 ? form5->SinkSeries(series) : nullptr;
    // The "Which to plot" order on Chart7 (against the true I) and on Chart8 (against the true G).
    case S::CorrISubV:
      return f.PointSeries(7);
    case S::CorrINegPulseDur:
      return f.PointSeries(8);
    case S::CorrIVT:
      return f.Series(12);
    case S::CorrIDV:
      return f.Series(13);
    case S::CorrIPulseV:
      return f.Series(14);
    case S::CorrIDVdt:
      return f.Series(27);
    case S::CorrGSubV:
      return f.PointSeries(1);
    case S::CorrGNegPulseDur:
      return f.PointSeries(9);
    case S::CorrGVT:
      return f.PointSeries(10);
    case S::CorrGDV:
      return f.PointSeries(11);
    case S::CorrGPulseV:
      return f.Series(15);
    case S::CorrGDVdt:
      return f.Series(28);
  }
  // Reached only for a Series value that no case lists.
  return nullptr;
}

AnalyzeFC::BatchOutcome RunViewerFiringClampBatch(TViewerWindows& w, AnalyzeFC::BatchRequest request) {
  TForm1& f = *w.Form1;
  // A request kept for after a running batch finds the options as the controls show them then.
  if (!AnalyzeFC::FiringClampBatchRunning()) FCOptions::Form1 = FiringClampOptionsOf(f);
  auto* form5 = dynamic_cast<TForm5*>(w.Form5.get());
  AnalyzeFC::BatchOptions o;
  // CheckBox11 and CheckBox12 are tested for null before they are read, so a window without them
  // gives false for both options.
  o.WriteInFile = f.CheckBox11 && f.CheckBox11->isChecked();
  o.Approximate = f.CheckBox12 && f.CheckBox12->isChecked();
  // Without a TForm5, AverageDt keeps the default of BatchOptions.
  if (form5) o.AverageDt = form5->AverageDt();
  AnalyzeFC::BatchHost h;
  h.Status = [&f](const std::string& s) { f.Label19->setText(QString::fromStdString(s)); };
  h.Message = [&w](const std::string& m) { w.Warning(m); };
  // Reads the rows selected in Form4's list and passes the batch the sweep count
  // Init::NumberOfSweeps holds after reading, or 0 when reading fails.
  h.ReadSelectedFiles = [&w]() -> std::int32_t {
    return Main::ReadSelectedFiles(w.Form4->SelectedRows(), w.Form4->Names()) ? Init::NumberOfSweeps : 0;
  };
  h.ShownPage = [&f] { return PageOf(f.PageControl1->currentIndex()); };
  h.ShowPage = [&f](AnalyzeFC::BatchPage p) {
    // Only Plots has a tab of its own here; every other page requested, ApproximateFC included,
    // shows the Firing-Clamp tab.
    f.PageControl1->setCurrentIndex(p == AnalyzeFC::BatchPage::Plots ? kPlots : kFiringClamp);
  };
  // form5 is captured as a pointer and tested in each callback, so these callbacks do nothing, or
  // report not visible, when there is no estimations window.
  h.EstimationsVisible = [form5] { return form5 && form5->isVisible(); };
  h.ShowAverages = [form5](const Unit5::Averages& a) {
    if (form5) form5->ShowAverages(a);
  };
  h.ClearEstimations = [form5] {
    if (form5) form5->ClearEstimations();
  };
  return AnalyzeFC::RunFiringClampBatch(o, h, request);
}

void WireFiringClampBatch(TViewerWindows& w) {
  // The firing-clamp routines read the main window's controls through FCOptions::Form1, kept as they show.
  TForm1& f = *w.Form1;
  // Rebuilds the whole copy rather than one field, so after any control change FCOptions::Form1
  // matches every control.
  auto pick = [&f] { FCOptions::Form1 = FiringClampOptionsOf(f); };
  // Taken once here so the analysis has options before any control changes.
  pick();
  // Every control of the window, not a second list of those FiringClampOptionsOf reads: the two cannot drift.
  for (TDDSpinEdit* e : f.findChildren<TDDSpinEdit*>())
    QObject::connect(e, &QLineEdit::textChanged, &f, pick);
  // With &f as the context object, these connections end when the main window is destroyed.
  for (QCheckBox* c : f.findChildren<QCheckBox*>()) QObject::connect(c, &QCheckBox::toggled, &f, pick);
  for (QComboBox* c : f.findChildren<QComboBox*>())
    QObject::connect(c, &QComboBox::currentIndexChanged, &f, pick);

  // The hook passes on only whether the batch completed; the full BatchOutcome comes from calling
  // RunViewerFiringClampBatch directly.
  Main::TheHooks().RunFiringClampBatch = [&w](AnalyzeFC::BatchRequest request) {
    return RunViewerFiringClampBatch(w, request).Completed();
  };
  // What the firing-clamp analysis shows: its warnings in Form7, the estimations window and its series.
  FCOptions::Sink s;
  s.Warning = [&w](const std::string& text) { w.Warning(text); };
  s.ShowEstimations = [&w] {
    if (w.Form5) w.Form5->show();
  };
  s.DrawEstimations = [&w] {
    if (auto* form5 = dynamic_cast<TForm5*>(w.Form5.get())) form5->DrawEstimations();
  };
  // The target series is looked up on every call, so it is resolved against the windows as they
  // are when the analysis draws, not when the wiring ran.
  auto seriesOf = [&w](FCOptions::Series series) { return FiringClampSeries(w, series); };
  s.ClearSeries = [seriesOf](FCOptions::Series series) {
    if (TChartSeries* target = seriesOf(series)) target->Clear();
  };
  s.AddPoints = [seriesOf](FCOptions::Series series, std::span<const double> x, std::span<const double> y) {
    TChartSeries* target = seriesOf(series);
    if (!target) return;
    // Reserves room for the new points on top of those already shown. Pairs stop at the shorter
    // span: 5 x values and 3 y values add 3 points.
    target->Reserve(target->Count() + x.size());
    for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) target->AddXY(x[k], y[k]);
  };
  s.SetLabel = [&f](FCOptions::Label label, const std::string& text) {
    // Any label other than FlawCount and EquationZ1 goes to Label25.
    QLabel* shown = label == FCOptions::Label::FlawCount    ? f.Label22
                    : label == FCOptions::Label::EquationZ1 ? f.Label24
                                                            : f.Label25;
    shown->setText(QString::fromStdString(text));
  };
  s.ShowLostParameterItem = [&f](std::int32_t item) {
    // An item outside the box's list is ignored, leaving both the box and FCOptions::Form1
    // unchanged.
    if (item < 0 || item >= f.ComboBox3->count()) return;
    // The list follows the recording read; the running analysis takes it as its lost-parameter item now,
    // without the list's change re-reading every other control in the middle of a sweep.
    const QSignalBlocker block(f.ComboBox3);
    f.ComboBox3->setCurrentIndex(item);
    // Set by hand because the blocked signal does not run pick.
    FCOptions::Form1.LostParameterItem = item;
  };
  s.ProcessEvents = [&w] { w.ProcessEvents(); };
  // The sink's callbacks hold references to the windows and the main window, which must stay alive
  // while the analysis uses the sink.
  FCOptions::SetSink(std::move(s));

  // The compensation "Defaults" of the main window also set two corrections of the estimations window.
  if (auto* form5 = dynamic_cast<TForm5*>(w.Form5.get())) {
    // Set only when Form5 holds a TForm5; otherwise Tell, VoltagePlotRange and
    // Form5CompensationDefaults stay unset.
    form5->Tell = [&w](const std::string& text) { w.Warning(text); };
    // "Adjust scales to voltage plot": the time range the firing-clamp chart shows now.
    form5->VoltagePlotRange = [&f](double& minimum, double& maximum) {
      minimum = f.Chart5->BottomAxis().Minimum();
      maximum = f.Chart5->BottomAxis().Maximum();
      // Always reports success, whatever range Chart5's bottom axis shows.
      return true;
    };
    w.Form5CompensationDefaults = [form5] {
      form5->DDSpinEdit3->SetValue(-71);  // "VI", mV
      form5->DDSpinEdit5->SetValue(0);    // "Offset current", pA
    };
  }

  // The "Firing-Clamp" and "Approximate_FC" tabs' buttons.
  Main::Hooks& hooks = Main::TheHooks();
  hooks.ClearFCSeries = [] { AnalyzeFC::ClearFCSeries(); };
  hooks.WriteCalibrationTableClean = [] { AnalyzeFC::WriteCalibrationTable("Clean"); };
  hooks.WriteTrueIG = [] { AnalyzeFC::WriteTrueIG(); };
  hooks.ApproximateAndWriteEquations = [] { AnalyzeFC::ApproximateAndWriteEquations(); };
  // The four lattice and approximation-view hooks are set only when the main window has its
  // approximate views; without them these stay unset.
  if (TApproximateFCViews* views = w.Form1->ApproximateViews.get()) {
    views->Tell = [&w](const std::string& text) { w.Warning(text); };
    // The main window runs these inside its own run, which keeps them from a batch or "Average".
    hooks.DrawApproximatedVsTrue = [views] { views->DrawApproximatedVsTrueInRun(); };
    hooks.DrawLattices = [views] { views->DrawInRun(false); };
    hooks.RescaleLattices = [views] { views->DrawInRun(true); };
    hooks.WriteLattices = [views] { views->Write(); };
  }
  // Called last, after every hook this function assigns.
  w.Form1->HooksChanged();
}
