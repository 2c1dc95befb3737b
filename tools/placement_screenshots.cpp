// Where the windows of the two programs first appear, for a person to look at. Each step prints the frame of
// every shown window as the X server stacks it, the share of each part a user needs (menus, run buttons,
// the wizard's buttons, the list of files, ...) that lies under other windows or off the screen, whether each
// result window shown reads (its charts at their readable size with their legends whole, the warnings a
// sentence wide with the newest in sight), what each menu key pressed in a field did, and saves the whole
// screen:
//
//   build/tools/placement_screenshots clampdeck OUTDIR    # Clampdeck at start-up with its wizard, its menu
//                                                         # keys pressed in a field, a series recorded on the
//                                                         # model cell, then Tracedeck from Ctrl+V with a
//                                                         # click on a recording, F-I curves, Statistics and
//                                                         # the warnings, and the wizard's estimations (run
//                                                         # it in a scratch directory: it makes its cell
//                                                         # directory there)
//   cd CELL_DIR && build/tools/placement_screenshots tracedeck OUTDIR
//                                                         # Tracedeck there with its list, a click on a
//                                                         # recording, F-I curves and statistics, then every
//                                                         # later window, open
//
// The keys and clicks are real ones (xdotool), so that the window manager and the focused field see them as
// they see a user's. The screen's size and its window manager are the display's: run it through
// tools/screens.sh, e.g. tools/screens.sh 1280x800 openbox -- build/tools/placement_screenshots clampdeck
// OUTDIR, or the whole table of screens and managers with tools/placement_table.sh. The lines starting with
// "covered", "readable", "newest", "key" and "recorded" are the table's.
#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DCUnit3Form.h"
#include "DDSpinEdit.h"
#include "RunControl.h"
#include "TChart.h"
#include "TracedeckStart.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "WindowPlacement.h"
#include "Writing.h"

namespace {

void Settle() {
  // A window manager frames, places and stacks a window a moment after it is mapped.
  for (int i = 0; i < 40; ++i) {
    QApplication::processEvents();
    QThread::msleep(25);
  }
}

// One window of the X server's top level (a manager's frame, or the program's window itself without a
// manager), bottom first.
struct TopLevel {
  xcb_window_t id;
  QRect frame;
};

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The viewable children of the root window in the server's stacking order, as the server has them now.
std::vector<TopLevel> Stacking() {
  std::vector<TopLevel> all;
  xcb_connection_t* c = Connection();
  if (!c) return all;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, Root(c)), nullptr);
  if (!tree) return all;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
    const bool viewable =
        a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    std::free(a);
    if (!viewable) continue;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
    if (g)
      all.push_back(
          {children[i], QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width)});
    std::free(g);
  }
  std::free(tree);
  return all;
}

// The top-level window of the server that holds `w` (its manager's frame), 0 when there is none.
xcb_window_t TopLevelOf(const QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c || !w->testAttribute(Qt::WA_WState_Created)) return 0;
  const xcb_window_t root = Root(c);
  xcb_window_t window = static_cast<xcb_window_t>(w->winId());
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return 0;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
  return 0;
}

QRegion GlobalRect(const QWidget* w) {
  return w && w->isVisible() ? QRegion(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())) : QRegion();
}

std::int64_t Area(const QRegion& r) {
  std::int64_t area = 0;
  for (const QRect& rect : r) area += static_cast<std::int64_t>(rect.width()) * rect.height();
  return area;
}

// What lies over `owner`'s top-level window: the frames stacked above it, and all beyond the screen.
QRegion Hidden(const QWidget* owner, const std::vector<TopLevel>& stacking) {
  const xcb_window_t id = TopLevelOf(owner);
  QRegion over =
      QRegion(QRect(-100000, -100000, 200000, 200000)) - QGuiApplication::primaryScreen()->geometry();
  bool above = false;
  for (const TopLevel& t : stacking) {
    if (above) over += t.frame;
    above = above || t.id == id;
  }
  return over;
}

// A part a user needs: its name, the window that holds it and where it lies.
struct Part {
  const char* name;
  const QWidget* owner;
  QRegion area;
};

void PrintCovered(const char* step, const std::vector<Part>& parts) {
  const std::vector<TopLevel> stacking = Stacking();
  for (const Part& p : parts) {
    if (!p.owner || !p.owner->isVisible() || p.area.isEmpty()) continue;
    const std::int64_t whole = Area(p.area);
    const std::int64_t hidden = Area(p.area & Hidden(p.owner, stacking));
    std::printf("covered %s | %s | %lld%%\n", step, p.name,
                static_cast<long long>((100 * hidden + whole / 2) / whole));
  }
}

// The share of `window`'s frame that lies over the charts of `other`: a window put mid-chart.
void PrintOverCharts(const char* step, const char* name, const QWidget* window, const QWidget* other) {
  if (!window || !other || !window->isVisible() || !other->isVisible()) return;
  QRegion charts;
  for (const QWidget* child : other->findChildren<QWidget*>())
    if (child->inherits("TChart") && child->isVisible()) charts += GlobalRect(child);
  const QRect frame = window->frameGeometry();
  const std::int64_t whole = static_cast<std::int64_t>(frame.width()) * frame.height();
  if (whole > 0)
    std::printf("covered %s | %s | %lld%%\n", step, name,
                static_cast<long long>((100 * Area(charts & frame) + whole / 2) / whole));
}

bool SaveScreen(const QDir& dir, const char* name) {
  Settle();
  const std::vector<TopLevel> stacking = Stacking();
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !w->isWindow()) continue;
    const xcb_window_t id = TopLevelOf(w);
    QRect r = w->frameGeometry();
    int level = -1;
    for (std::size_t k = 0; k < stacking.size(); ++k)
      if (stacking[k].id == id) {
        r = stacking[k].frame;
        level = static_cast<int>(k);
      }
    std::printf("  %-45s x %4d .. %4d  y %4d .. %4d  stacked %d\n", qPrintable(w->windowTitle()), r.left(),
                r.right(), r.top(), r.bottom(), level);
  }
  const QWindow* focus = QGuiApplication::focusWindow();
  std::printf("  keyboard focus: %s\n", focus ? qPrintable(focus->title()) : "none of the program's windows");
  const QString path = dir.filePath(QString::fromUtf8(name));
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

void ClosePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QMenuBar* bar : w->findChildren<QMenuBar*>()) bar->setActiveAction(nullptr);
}

bool Xdotool(const QStringList& arguments) {
  if (QProcess::execute("xdotool", arguments) == 0) return true;
  std::printf("  xdotool failed (Debian xdotool): %s\n", qPrintable(arguments.join(' ')));
  return false;
}

// A real click of the pointer on `at` (global): what a manager does then (raise, focus) is the manager's own.
void ClickAt(QPoint at) {
  Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  Settle();
}

// The part of `w` that no other window covers.
QRegion InSight(const QWidget* w) {
  return GlobalRect(w) - Hidden(w->window(), Stacking());
}

// A real click on a spot of `window` that no other window covers (a chart where there is one).
void ClickOn(const QWidget* window) {
  const QRegion free = InSight(window);
  QRegion charts;
  for (const QWidget* child : window->findChildren<QWidget*>())
    if (child->inherits("TChart") && child->isVisible()) charts += GlobalRect(child);
  const QRegion spots = (free & charts).isEmpty() ? free : free & charts;
  if (spots.isEmpty()) {
    std::printf("  no spot of %s to click on\n", qPrintable(window->windowTitle()));
    return;
  }
  const QPoint at = spots.begin()->center();
  ClickAt(at);
  std::printf("  clicked %s at (%d, %d)\n", qPrintable(window->windowTitle()), at.x(), at.y());
}

// A real click into the first field of `window` (on its page shown) that lies in sight, which then has the
// keyboard; null when none does.
QWidget* FocusAField(QWidget* window) {
  for (TDDSpinEdit* field : window->findChildren<TDDSpinEdit*>()) {
    if (!field->isVisible() || !field->isEnabled() || field->isReadOnly()) continue;
    const QRegion free = InSight(field);
    if (free.isEmpty()) continue;
    ClickAt(free.begin()->center());
    if (QApplication::focusWidget() == field) return field;
  }
  std::printf("  no field of %s in sight takes the keyboard\n", qPrintable(window->windowTitle()));
  return nullptr;
}

// `key` (xdotool's name) pressed as a user does, with a field of `window` focused; whether `acted` holds
// afterwards is printed, and where it does not the menu item is used instead so that the steps after go on.
void PressKeyInAField(const char* step, QWidget* window, const char* key, const std::function<bool()>& acted,
                      QAction* item) {
  QWidget* field = FocusAField(window);
  Xdotool({"key", "--clearmodifiers", key});
  Settle();
  const bool done = acted();
  std::printf("key %s | %s in %s | %s\n", step, key, field ? qPrintable(field->objectName()) : "no field",
              done ? "acted" : "did nothing");
  ClosePopups();
  if (!done && item) {
    item->trigger();
    Settle();
    ClosePopups();
  }
}

// The readable sizes: each chart of a result window at least at its readable size with its legend whole;
// the warnings a sentence wide with the newest line in sight.

void PrintReadable(const char* step, const char* name, const QWidget* window) {
  if (!window || !window->isVisible()) return;
  bool small = false, cut = false;
  QString details;
  for (const TChart* chart : window->findChildren<TChart*>()) {
    if (!chart->isVisible()) continue;
    const QSize readable = chart->ReadableSize();
    const bool below = chart->width() < readable.width() || chart->height() < readable.height();
    const bool legendCut = chart->Layout(chart->rect()).legendCut;
    small = small || below;
    cut = cut || legendCut;
    details += QString(" chart %1x%2 (readable %3x%4%5)")
                   .arg(chart->width())
                   .arg(chart->height())
                   .arg(readable.width())
                   .arg(readable.height())
                   .arg(legendCut ? ", legend cut" : "");
  }
  for (const QPlainTextEdit* text : window->findChildren<QPlainTextEdit*>()) {
    const int sentence = TForm7::kSentence * QFontMetrics(text->font()).averageCharWidth();
    small = small || text->viewport()->width() < sentence;
    details += QString(" text %1 px wide (a sentence %2)").arg(text->viewport()->width()).arg(sentence);
  }
  const char* verdict = small && cut ? "small+cut" : small ? "small" : cut ? "cut" : "ok";
  std::printf("readable %s | %s | %s\n", step, name, verdict);
  std::printf("  %s %dx%d:%s\n", name, window->width(), window->height(), qPrintable(details));
}

// Old warnings, then the newest, as after a calibration; whether the newest line is in sight, and whether
// the window is, is printed.
void WarnMany(const char* step, TViewerWindows& w) {
  for (int k = 1; k <= 30; ++k) w.Warning("An older warning, number " + std::to_string(k) + ".");
  w.Warning("The newest warning: \"ListOfFiles\" does not exist; nothing was read.");
  Settle();
  const QPlainTextEdit* memo = w.Form7->Memo1;
  QTextCursor end(memo->document());
  end.movePosition(QTextCursor::End);
  const QRect line = memo->cursorRect(end);
  const QRect onScreen(memo->viewport()->mapToGlobal(line.topLeft()), line.size());
  const bool inSight = w.Form7->isVisible() && memo->viewport()->rect().contains(line) &&
                       (QRegion(onScreen) - InSight(memo->viewport())).isEmpty();
  std::printf("newest %s | warnings | %s\n", step, inSight ? "in sight" : "out of sight");
}

QRegion Groups(const QWidget* window, std::initializer_list<const char*> titles) {
  QRegion area;
  for (const QGroupBox* box : window->findChildren<QGroupBox*>())
    for (const char* title : titles)
      if (box->title() == QLatin1String(title)) area += GlobalRect(box);
  return area;
}

std::vector<Part> ViewerParts(const TViewerWindows& w) {
  return {{"Tracedeck menus", w.Form1.get(), WindowPlacement::MenuArea(w.Form1.get())},
          {"Tracedeck page tabs", w.Form1.get(),
           GlobalRect(w.Form1->PageControl1->tabBar()) + GlobalRect(w.Form1->PageControl2->tabBar())},
          {"list of files", w.Form4.get(), GlobalRect(w.Form4->ListBox1)},
          {"Mode and Meanders", w.Form1.get(), Groups(w.Form1.get(), {"Mode", "Meanders"})},
          {"F-I curves", w.Form2.get(), GlobalRect(w.Form2.get())},
          {"Statistics", w.Form13.get(), GlobalRect(w.Form13.get())},
          {"warnings", w.Form7.get(), GlobalRect(w.Form7.get())}};
}

void PrintResults(const char* step, const TViewerWindows& w) {
  PrintReadable(step, "F-I curves", w.Form2.get());
  PrintReadable(step, "Statistics", w.Form13.get());
  PrintReadable(step, "warnings", w.Form7.get());
}

// A real click on the last row of the list of files (the newest recording); whether it was read is printed.
void ClickARecording(const char* step, TViewerWindows& w) {
  QListWidget* list = w.Form4->ListBox1;
  if (list->count() == 0) {
    std::printf("clicked %s | no recording is listed\n", step);
    return;
  }
  QListWidgetItem* row = list->item(list->count() - 1);
  list->scrollToItem(row);
  Settle();
  const QRect r = list->visualItemRect(row);
  const QRegion free =
      QRegion(QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size())) & InSight(list->viewport());
  if (free.isEmpty()) {
    std::printf("clicked %s | the row of %s is out of sight\n", step, qPrintable(row->text()));
    return;
  }
  ClickAt(free.begin()->center());
  while (RunControl::Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Settle();
  std::printf("clicked %s | %s | %s\n", step, qPrintable(row->text()),
              w.Form1->Label7->text() == row->text() ? "read" : "not read");
}

// F-I curves and Statistics from the viewer's menu, then the warnings.
void OpenResults(TViewerWindows& w) {
  w.Form1->FIcurves1->trigger();
  Settle();
  w.Form1->Analizestatistics1->trigger();
  Settle();
}

int Clampdeck(const QDir& out) {
  TClampdeck clampdeck;
  clampdeck.DCForm1->Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
  TDCForm1& f = *clampdeck.DCForm1;
  TDCForm3& wizard = *clampdeck.DCForm3;
  TViewerWindows& v = *clampdeck.Viewer;
  auto parts = [&] {
    std::vector<Part> all = {
        {"Clampdeck menus", &f, WindowPlacement::MenuArea(&f)},
        {"run row", &f, GlobalRect(f.Button4) + GlobalRect(f.Button1) + GlobalRect(f.Button3)},
        {"wizard buttons", &wizard,
         GlobalRect(wizard.Panel1) + GlobalRect(wizard.Panel2) + GlobalRect(wizard.Panel3)},
        {"wizard status", &wizard, GlobalRect(wizard.Label1)}};
    for (const Part& p : ViewerParts(v)) all.push_back(p);
    return all;
  };
  clampdeck.Show();
  bool ok = SaveScreen(out, "clampdeck_start.png");
  PrintCovered("start", parts());
  auto menuOpen = [] { return QApplication::activePopupWidget() != nullptr; };
  PressKeyInAField("F9", &f, "F9", menuOpen, nullptr);
  PrintCovered("F9", parts());
  PressKeyInAField("Ctrl+O", &f, "ctrl+o", menuOpen, nullptr);
  PrintCovered("Ctrl+O", parts());
  // A series of the passive properties on the model cell, its steps from -100 to 200 pA.
  f.ComboBox2->setCurrentIndex(0);  // "No DAQ-card"
  f.ShowPage(DCUnit1::kPassiveProperties);
  f.DDSpinEdit5->SetValue(-100);
  f.DDSpinEdit6->SetValue(200);
  f.DDSpinEdit7->SetValue(4);
  Settle();
  const int before = f.ListBox1->count();
  PressKeyInAField(
      "F8", &f, "F8", [&] { return RunControl::Running() || f.ListBox1->count() > before; }, f.RunSeries1);
  while (RunControl::Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Settle();
  std::printf("recorded series | %d\n", f.ListBox1->count() - before);
  ok = SaveScreen(out, "clampdeck_series.png") && ok;
  PressKeyInAField(
      "Ctrl+V", &f, "ctrl+v", [&] { return v.Form1->isVisible(); }, f.Tracedeck1);
  ok = SaveScreen(out, "clampdeck_tracedeck.png") && ok;
  PrintCovered("Ctrl+V", parts());
  PrintOverCharts("Ctrl+V", "list over Tracedeck's charts", v.Form4.get(), v.Form1.get());
  ClickARecording("Ctrl+V", v);
  OpenResults(v);
  WarnMany("Ctrl+V", v);
  ok = SaveScreen(out, "clampdeck_results.png") && ok;
  PrintCovered("^V results", parts());
  PrintResults("^V results", v);
  wizard.ViewForm5EstimationsFC1->trigger();
  ok = SaveScreen(out, "clampdeck_estimations.png") && ok;
  PrintCovered("estimations", parts());
  return ok ? 0 : 1;
}

int Tracedeck(const QDir& out) {
  QApplication::setQuitOnLastWindowClosed(false);
  TTracedeck tracedeck;
  TViewerWindows& w = *tracedeck.Windows;
  tracedeck.Show();
  bool ok = SaveScreen(out, "tracedeck_start.png");
  PrintCovered("start", ViewerParts(w));
  PrintOverCharts("start", "list over the charts", w.Form4.get(), w.Form1.get());
  ClickOn(w.Form1.get());
  ClickARecording("click", w);
  ok = SaveScreen(out, "tracedeck_click.png") && ok;
  PrintCovered("click", ViewerParts(w));
  OpenResults(w);
  ok = SaveScreen(out, "tracedeck_fi_statistics.png") && ok;
  PrintCovered("F-I, Statistics", ViewerParts(w));
  PrintResults("F-I, Statistics", w);
  w.Form3->show();
  WarnMany("all", w);
  if (w.SplittingWindow()) w.SplittingWindow()->show();
  if (w.Form5) w.Form5->show();
  ok = SaveScreen(out, "tracedeck_all.png") && ok;
  PrintCovered("all", ViewerParts(w));
  PrintResults("all", w);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QRect screen = WindowPlacement::AvailableGeometry(nullptr);
  std::printf(
      "available %dx%d at (%d, %d), %s\n", screen.width(), screen.height(), screen.left(), screen.top(),
      WindowPlacement::WindowManagerPlaces() ? "a window manager places windows" : "no window manager");
  const std::string step = argc == 3 ? argv[1] : "";
  // Absolute now: Clampdeck's start-up enters its cell directory.
  const QDir out(QFileInfo(QString::fromLocal8Bit(argc == 3 ? argv[2] : "")).absoluteFilePath());
  if (!Connection()) {
    std::fprintf(stderr, "%s needs an X display (QT_QPA_PLATFORM=xcb)\n", argv[0]);
    return 2;
  }
  if (step == "clampdeck" && out.exists()) return Clampdeck(out);
  if (step == "tracedeck" && out.exists()) return Tracedeck(out);
  std::fprintf(stderr, "usage: %s clampdeck|tracedeck OUTDIR\n", argv[0]);
  return 2;
}
