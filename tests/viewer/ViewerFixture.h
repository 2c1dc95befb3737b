#pragma once
// A scratch cell directory with current-clamp recordings written as Clampdeck writes them, and Tracedeck's
// windows started there on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/main.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TraceFormat.h"
#include "viewer/TracedeckStart.h"
#include "viewer/Unit1.h"
#include "viewer/Unit4.h"
#include "viewer/ViewerOptionsKept.h"
#include "viewer/ViewerWindows.h"

class ViewerFixture : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    Init::NumberOfSweeps = 0;
    Init::SweepMatrix.Clear();
    Init_DC::i_end = 0;
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
  }
  void TearDown() override {
    tracedeck_.reset();
    Main::TheHooks() = {};
    Reading::RecordingDirectory.clear();
    ScratchDirectory::TearDown();
  }

  // The potential of a synthetic recording: rest at -65 mV, during the stimulus one spike every `period` ms
  // (a 1 ms triangle up to +30 mV) when I_stim > 0.
  static double SyntheticV(double t, double iStim, double period) {
    if (iStim <= 0 || t < 50 || t >= 150) return -65;
    const double phase = std::fmod(t - 50, period);
    if (phase < 0.5) return -65 + 95 * phase / 0.5;
    if (phase < 1.0) return 30 - 95 * (phase - 0.5) / 0.5;
    return -65 + 0.2 * iStim / 20;
  }

  // Writes one "Current-Clamp" recording of `samples` steps at 0.05 ms, its parameter file and its two lines
  // of "ListOfFiles"; returns the trace name.
  std::string WriteRecording(int number, double iStim, std::int32_t samples = 4001, double period = 20) {
    using namespace Init_DC;
    EXPECT_TRUE(EnsureTraceArrays());
    Protocol = 1;
    AcqTime = 0.05;
    T_end = (samples - 1) * AcqTime;
    t_StartStim = 50;
    t_EndStim = 150;
    CC.I_stim = iStim;
    CC.g_stim = 0;
    PP.G_L = 5;
    If_FiringClamp = 0;
    for (std::int32_t j = 0; j < samples; ++j) {
      const double tj = j * AcqTime;
      t[j] = tj;
      V[j] = SyntheticV(tj, iStim, period);
      const bool on = tj >= t_StartStim && tj < t_EndStim;
      Icom[j] = on ? iStim : 0;
      Ireal[j] = on ? 0.9 * iStim : 0;
    }
    const std::string stamp = TraceFormat::TimeStamp(12, 0, number);
    const std::string name = TraceFormat::TraceFileName(stamp, number, 0, ".cc");
    TraceFormat::TraceSource src;
    src.t = t.get();
    src.V = V.get();
    src.Icom = Icom.get();
    src.Ireal = Ireal.get();
    EXPECT_TRUE(TraceFormat::WriteTrace(name, src, samples - 1).IsDone());
    const std::string par = TraceFormat::ParFileNameOf(name);
    EXPECT_FALSE(ReadWrite_pars::WriteParameterFile(par).IsFailed());
    const Files::Result listed = Reading::AppendToListOfFiles(name, par);
    EXPECT_TRUE(listed.IsDone()) << listed.message;
    return name;
  }

  TTracedeck& Start() {
    tracedeck_ = std::make_unique<TTracedeck>();
    tracedeck_->Windows->ProcessEventsHook = [] {};
    tracedeck_->Show();
    return *tracedeck_;
  }
  TViewerWindows& W() { return *tracedeck_->Windows; }
  TForm1& F1() { return *W().Form1; }

  // A real mouse click on a row of the list of files (press selects, release runs the click handler).
  void ClickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QListWidget* list = W().Form4->ListBox1;
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QWidget* vp = list->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      mods);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(vp, &release);
  }

  std::unique_ptr<TTracedeck> tracedeck_;

 private:
  ViewerOptionsKept options_;
};
