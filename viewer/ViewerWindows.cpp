#include "ViewerWindows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <map>

#include "BrenkChooser.h"
#include "DDSpinEdit.h"
#include "FCOptions.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit6.h"
#include "Unit7.h"
#include "analysis/Analyzer.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/FICurves.h"
#include "analysis/main.h"
#include "platform/chart/TChart.h"
#include "platform/ui/FileNameRows.h"
#include "platform/ui/OwnedWindows.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/SharedShortcuts.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/BrenkFormats.h"
#include "recordings/ExtracelStim.h"
#include "recordings/Reading.h"

ViewerSlotFactories& ViewerSlots() {
  static ViewerSlotFactories factories;
  return factories;
}

namespace {

// The two programs' orders of creation.
constexpr std::array<const char*, 9> kTracedeckOrder = {"TForm1", "TForm13", "TForm2", "TForm3", "TForm4",
                                                        "TForm5", "TForm6",  "TForm7", "TForm8"};
constexpr std::array<const char*, 9> kClampdeckOrder = {"TForm1", "TForm2", "TForm3",  "TForm4", "TForm5",
                                                        "TForm6", "TForm7", "TForm13", "TForm8"};

std::unique_ptr<QWidget> FromSlot(const std::function<std::unique_ptr<QWidget>(TViewerWindows&)>& make,
                                  TViewerWindows& w) {
  return make ? make(w) : nullptr;
}

}  // namespace

TViewerWindows::TViewerWindows(ViewerProgram program) : program_(program) {
  const auto& order = program == ViewerProgram::Tracedeck ? kTracedeckOrder : kClampdeckOrder;
  for (const char* name : order) Create(name);
  Wire();
  PlaceLaterWindows();
  // The items of windows made after TForm1 follow whether those windows are there.
  Form1->HooksChanged();
}

TViewerWindows::~TViewerWindows() {
  // The sinks point into the windows about to go.
  Reading::SetSink({});
  BrenkFormats::SetSink({});
  Main::Sink = {};
  Main::FISinks = {};
  FCOptions::SetSink({});
  Main::Hooks& hooks = Main::TheHooks();
  for (auto h :
       {&Main::Hooks::ClearFCSeries, &Main::Hooks::WriteCalibrationTableClean, &Main::Hooks::WriteTrueIG,
        &Main::Hooks::ApproximateAndWriteEquations, &Main::Hooks::DrawApproximatedVsTrue,
        &Main::Hooks::DrawLattices, &Main::Hooks::RescaleLattices, &Main::Hooks::WriteLattices,
        &Main::Hooks::TreatAllDirs, &Main::Hooks::AnalyzeStatistics})
    hooks.*h = {};
  hooks.RunFiringClampBatch = {};
  Main::BatchSinks = {};
}

void TViewerWindows::Create(const std::string& name) {
  const ViewerSlotFactories& factories = ViewerSlots();
  if (name == "TForm1")
    Form1 = std::make_unique<TForm1>(this);
  else if (name == "TForm2")
    Form2 = std::make_unique<TForm2>();
  else if (name == "TForm3")
    Form3 = std::make_unique<TForm3>();
  else if (name == "TForm4")
    Form4 = std::make_unique<TForm4>(this);
  else if (name == "TForm7")
    Form7 = std::make_unique<TForm7>(this);
  else if (name == "TForm13")
    Form13 = FromSlot(factories.Form13, *this);
  else if (name == "TForm5")
    Form5 = FromSlot(factories.Form5, *this);
  else if (name == "TForm6")
    Form6 = FromSlot(factories.Form6, *this);
  else if (name == "TForm8")
    Form8 = FromSlot(factories.Form8, *this);
  const std::map<std::string, QWidget*> made = {
      {"TForm1", Form1.get()}, {"TForm2", Form2.get()}, {"TForm3", Form3.get()},
      {"TForm4", Form4.get()}, {"TForm7", Form7.get()}, {"TForm13", Form13.get()},
      {"TForm5", Form5.get()}, {"TForm6", Form6.get()}, {"TForm8", Form8.get()}};
  if (made.at(name)) order_.push_back(name);
}

void TViewerWindows::SetSplittingWindow(QWidget* window) {
  splittingWindow_ = window;
  PlaceAtFirstShow(window);
  Form1->HooksChanged();
}

void TViewerWindows::PlaceAtFirstShow(QWidget* window) {
  // Also where a window manager runs: it knows nothing of the menus, lists and tabs a window should spare.
  // Inside Clampdeck the viewer's two large windows, the main window and the estimations, are made smaller
  // where they would cover its run buttons or its wizard's buttons and status.
  const bool large = window && (window == Form1.get() || window == Form5.get());
  const bool spare = program_ == ViewerProgram::Clampdeck && large;
  WindowPlacement::AtFirstShow(window, [this, window, spare, large] {
    if (spare) {
      const QRect free = WindowPlacement::FreeOfKeptParts(window, WindowPlacement::kInSightRank);
      if (window == Form1.get())
        FitBesideTheList(free);
      else
        ScreenFit::FitInto(window, free);
    }
    // A later window that fits nowhere whole is made smaller rather than opened over the windows opened
    // before it, the list or the main window's directory row and page tabs.
    const bool main = window == Form1.get();
    // The large windows keep their size: made smaller, they would open over the small windows beside.
    const bool shrinks = !large && window != splittingWindow_ && window != Form8.get();
    WindowPlacement::PlaceClear(window, main ? nullptr : Form1.get(), WindowPlacement::Side::Beside,
                                WindowPlacement::UnderManager::Always,
                                shrinks ? WindowPlacement::Room::ShrinkToFit : WindowPlacement::Room::AsItIs);
  });
}

void TViewerWindows::FitBesideTheList(QRect free) {
  // Where `free` is too narrow for the main window and the list of files side by side, the main window
  // gives up the list's width (its pages scroll), so that the list opens beside it instead of over its
  // charts or its controls.
  QWidget* main = Form1.get();
  const int list = WindowPlacement::Frame(Form4.get()).width();
  if (free.width() < WindowPlacement::Frame(main).width() + list) free.setRight(free.right() - list);
  ScreenFit::FitInto(main, free);
}

void TViewerWindows::PlaceLaterWindows() {
  // The list of files places itself beside the main window; the windows opened later go beside the two, clear
  // of their menus and controls first, and of the main window's directory row and page tabs and the list
  // itself above all.
  const QList<QWidget*> later = {Form2.get(), Form3.get(),  Form5.get(), Form6.get(),
                                 Form7.get(), Form13.get(), Form8.get()};
  WindowPlacement::KeepClearFirst(Form1.get());
  WindowPlacement::KeepClearFirst(Form4.get(), 2);
  WindowPlacement::KeepClearFirst(Form4->ListBox1, 2);
  // The directory row: the directory, the busy light, the file name and what shows under it (the hidden
  // buttons, the statistics walk's time); the empty rest of the top row may be covered like a chart.
  for (QWidget* part :
       QList<QWidget*>{Form1->ComboBox1, Form1->Panel1, Form1->Label7, Form1->Button1, Form1->Button2,
                       Form1->Button3, Form1->Button4, Form1->Button5, Form1->TimeMark})
    WindowPlacement::KeepClearFirst(part, 2);
  WindowPlacement::KeepClearFirst(Form1->PageControl1->tabBar());
  WindowPlacement::KeepClearFirst(Form1->PageControl2->tabBar());
  for (QWidget* w : later) PlaceAtFirstShow(w);
  // Inside Clampdeck the viewer's main window is one of the later windows too, clear of Clampdeck's run
  // buttons, page tabs and wizard (its own position would put it over them).
  if (program_ == ViewerProgram::Clampdeck)
    PlaceAtFirstShow(Form1.get());
  else
    WindowPlacement::AtFirstShow(Form1.get(), [this] {
      // From where the main window stands, the list to its right.
      QRect free = WindowPlacement::AvailableGeometry(Form1.get());
      free.setLeft(std::max(free.left(), WindowPlacement::Frame(Form1.get()).left()));
      FitBesideTheList(free);
    });
  // The list and the small windows stay above the main window (the large ones may go behind it).
  for (QWidget* w :
       {static_cast<QWidget*>(Form4.get()), static_cast<QWidget*>(Form2.get()),
        static_cast<QWidget*>(Form3.get()), static_cast<QWidget*>(Form7.get()), Form13.get(), Form6.get()})
    if (w) OwnWindow(Form1.get(), w);
  // Tracedeck's menu keys act from any of its windows (Clampdeck shares its own main window's keys).
  if (program_ != ViewerProgram::Tracedeck) return;
  for (QWidget* w : later + QList<QWidget*>{Form4.get()})
    if (w) ShareShortcuts({Form1->Sketchview1}, w);
}

void TViewerWindows::Warning(const std::string& text) {
  Form7->Warning(text);
}

void TViewerWindows::ReadingMessage(const std::string& text) {
  // One command may read a recording more than once (as one of the selection, as the sweep it draws, for the
  // batch): what the reader says of it is said once for the command.
  if (Main::RunInProgress()) {
    if (toldInRun_ != Main::RunsEntered()) {
      toldInRun_ = Main::RunsEntered();
      toldMessages_.clear();
    }
    if (!toldMessages_.insert(text).second) return;
  }
  Warning(text);
}

void TViewerWindows::SetPanelColour(const QColor& colour) {
  Form1->SetPanelColour(colour);
}

void TViewerWindows::ProcessEvents() {
  if (ProcessEventsHook)
    ProcessEventsHook();
  else
    QCoreApplication::processEvents();
}

void TViewerWindows::MoveAllToTopLeft() {
  for (QWidget* w : {static_cast<QWidget*>(Form1.get()), static_cast<QWidget*>(Form2.get()),
                     static_cast<QWidget*>(Form3.get()), static_cast<QWidget*>(Form4.get()), Form5.get(),
                     Form6.get(), static_cast<QWidget*>(Form7.get()), Form13.get()}) {
    if (!w) continue;
    w->adjustSize();
    w->move(0, 0);
  }
}

void TViewerWindows::Wire() {
  Reading::ReadingSink rs;
  rs.Message = [this](const std::string& m) { ReadingMessage(m); };
  rs.ProcessEvents = [this] { ProcessEvents(); };
  rs.FileListChanged = [this] { Form4->SetNames(Reading::FileList); };
  rs.TraceRead = [this](const std::string& name, bool fc) {
    Form1->Label7->setText(FileNameRows::Readable(name));
    Form1->Panel1->setText(fc ? "FC" : "");
    Form1->ForgetStatisticsWalk();
  };
  // A recording without its ".stim" finds its stimuli through the current window, with that window's
  // threshold and frequency, and shows them there.
  if (auto* form6 = dynamic_cast<TForm6*>(Form6.get()))
    rs.ShowExtractedCurrent = [form6] { form6->ShowExtractedCurrent(); };
  Reading::SetSink(std::move(rs));

  Main::ViewerSink& ms = Main::Sink;
  ms.Draw = [this](Main::Series s, const Main::SeriesPoints& p) {
    TChartSeries* series = Form1->SeriesOf(s);
    if (!series) return;
    series->Clear();
    series->Reserve(p.x.size());
    for (std::size_t i = 0; i < p.x.size(); ++i) series->AddXY(p.x[i], p.y[i]);
  };
  ms.Message = [this](const std::string& m) { Warning(m); };
  ms.Status = [this](const std::string& m) { Form1->Label19->setText(QString::fromStdString(m)); };
  ms.ShowInput = [this](double G, double I) {
    Form1->DDSpinEdit7->SetValue(G);
    Form1->DDSpinEdit8->SetValue(I);
  };
  ms.SetSmpl = [this](int n) { Form1->ShowSmpl(n); };
  ms.ShowFileList = [this] { Form4->show(); };
  ms.ShowDIdVChart = [this] { Form1->Chart6->show(); };
  ms.SpikesFound = [this] { Form1->DrawSpikes(); };
  ms.ProcessEvents = [this] { ProcessEvents(); };

  // The other laboratory's file choice and the stimulus alignment, which live in their own units.
  Main::Hooks& h = Main::TheHooks();
  auto dialogs = [this] {
    BrenkDialogs d;
    d.ChooseFile = Form1->ProgramHooks.ChooseFile;
    d.ChooseDirectory = Form1->ProgramHooks.ChooseDirectory;
    return d;
  };
  h.ChooseOldFormatFiles = [this, dialogs] {
    std::string message;
    const bool traceRunning = Form1->ProgramHooks.TraceRunning && Form1->ProgramHooks.TraceRunning();
    const bool ok = ::ChooseOldFormatFiles(Form1.get(), Form1->ComboBox1, dialogs(), traceRunning, message);
    if (!message.empty()) Warning(message);
    return ok;
  };
  h.ChooseNewFormatDirectory = [this, dialogs] {
    std::string message;
    const bool ok = ::ChooseNewFormatDirectory(Form1.get(), Form1->ComboBox1, dialogs(), message);
    if (!message.empty()) Warning(message);
    return ok;
  };
  // F-I curves: the run holds itself, so the batch's in-run form is the one called.
  h.ResetOutputFiles = [] { Main::ResetOutputFiles(); };
  h.BuildFICurves = [] { Main::BuildFICurvesInRun(); };
  Main::FISinks.ShowForm = [this] { Form2->show(); };
  Main::FISinks.ShowSweep = [this](std::int32_t n) {
    Form1->ShowSmpl(n);
    Main::DrawSweep(n);
    Form1->DrawSpikes();
  };
  Main::FISinks.AddPoints = [this](const Main::FIPoints& p) {
    for (std::size_t i = 0; i < 6; ++i)
      if (p.HasISI[i]) Form2->Series[i + 1]->AddXY(p.IC, p.ISIRate[i]);
    Form2->Series[7]->AddXY(p.IC, p.SpikeCount);
    Form2->Series[8]->AddXY(p.IC, p.nu_Last);
    Form2->LineSeries7->AddXY(p.gC, p.SpikeCount);
    Form2->LineSeries8->AddXY(p.gC, p.nu_Last);
  };
  // "SuperimposeV": the spikes of the sweep shown, laid over one another in "Form3".
  h.SuperimposeSpikes = [this] {
    TChartSeries* s = Form3->Series1;
    s->Clear();
    // The sweep drawn, never one the store still holds from another read while the charts are cleared.
    const std::int32_t shown = Init::CurrentSweep;
    if (shown < 1 || shown > std::min(Init::NumberOfSweeps, Init::kMaxSweeps)) {
      Warning("No sweep is shown: nothing is superimposed.");
      return;
    }
    std::vector<std::pair<double, double>> points;
    Analyzer::SuperimposeSpikes(shown, points, Main::IsFiringClampSweep());
    s->Reserve(points.size());
    for (const auto& [x, y] : points) s->AddXY(x, y);
    Form3->show();
  };
  // What the other laboratory's readers show: the list of files goes, the header's values appear in the
  // main window, and a read with no files chosen yet asks for them.
  BrenkFormats::BrenkSink bs;
  bs.HideFileList = [this] { Form4->hide(); };
  bs.ShowGClamped = [this](double g) { Form1->DDSpinEdit7->SetValue(g); };
  bs.ShowBridge = [this](double bridge) { Form1->DDSpinEdit4->SetValue(bridge); };
  bs.ShowFileName = [this](const std::string& name) {
    Form1->Label7->setText(QString::fromStdString(name));
    Form1->ForgetStatisticsWalk();
  };
  bs.ChooseDataFiles = [this] { return Form1->ChooseDataFiles(); };
  BrenkFormats::SetSink(std::move(bs));
  // "Adjust scales to voltage plot" of the current window takes the main window's current chart's time axis.
  if (auto* form6 = dynamic_cast<TForm6*>(Form6.get()))
    form6->VoltageAxis = [this] { return &Form1->Chart2->BottomAxis(); };
  h.TimeSinceLastStimulus = [](double x, std::int32_t& k) {
    ExtracelStim::TimeSinceLastStimulus(x, k);
    return x;
  };
}

void TViewerWindows::ShowViewer(const std::string& directory) {
  Form1->show();
  Form1->raise();
  if (!directory.empty()) Form1->EnterDirectory(directory, true);
  // The list in front of the main window just raised, shown already or not.
  Form4->show();
  Form4->raise();
}
