#pragma once
// Run control in the windows: the main window's run buttons, "Stop", "Patching" and the hidden thread
// buttons, the recording list (a click loads a recording, the key "d" deletes it) and the busy indicator,
// connected to RunControl (acquisition/RunControl.h). Its sinks move values between those functions and the
// windows; calls from the acquisition thread are queued to the GUI thread (the plot waits for it, as a
// synchronised call).
//
// While a command runs, the run buttons and the directory list are disabled, and the commands do nothing
// anyway. "Stop" stays enabled, and so does "Patching" while it reads "Stop patching".
#include <QObject>

class TDCForm1;
class TDCForm2;
class TDCForm9;
class QKeyEvent;
class QListWidgetItem;

class TRunControl : public QObject {
  Q_OBJECT

 public:
  TRunControl(TDCForm1* form1, TDCForm2* form2, TDCForm9* form9, QObject* parent = nullptr);
  ~TRunControl() override;

  void Button1Click();   // "Run Once"
  void Button4Click();   // "Run Series"
  void Button3Click();   // "Stop"
  void Button11Click();  // "Patching" / "Stop patching"
  void Button2Click();   // "Run Once in Thread"
  void Button5Click();   // "Run Series in Thread"
  void ListBox1Click(QListWidgetItem* item);
  void ListBox1KeyPress(QKeyEvent* event);
  // The program is ending: every run stops (a thread trace is joined); what ran is still written.
  void StopAll();

  static constexpr const char* kPatching = "Patching";
  static constexpr const char* kStopPatching = "Stop patching";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetBusy(bool busy);
  void WireSinks();

  TDCForm1* form1_;
  TDCForm2* form2_;
  TDCForm9* form9_;
};
