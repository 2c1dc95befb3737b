/*
 * Draws the Approximate_FC tab's surface views: either two charts of each calibration row's
 * approximated value against its true feature, or two lattice frames with calibration dots over
 * them. Each draw shows one pair and hides the other, so charts and frames are not visible
 * together after a successful draw. The public draw calls first enter the viewer's run through
 * Main::RunScope; if it is taken, they only report the refusal through Tell. The InRun variants do
 * the work. Lattice drawing reads ApproximateFC's lattice arrays once ApproximateFC::DrawLattices
 * has returned without error.
 */
#include "ApproximateFCViews.h"

#include <QComboBox>
#include <QCoreApplication>

#include "AnalyzeFC.h"
#include "ApproximateFCLattice.h"
#include "FCOptions.h"
#include "FrameLattice.h"
#include "FrameLatticeForm.h"
#include "TChart.h"
#include "main.h"

namespace {

// Both series are cleared first, so repeated draws do not pile up points. Each row (z, value)
// becomes a point at (z, value) and an identity point at (z, z). A perfect approximation therefore
// lies on the line.
void PlotAgainstTrue(TPointSeries* points, TLineSeries* identity, int type,
                     const ApproximateFC::TSurface& s) {
  points->Clear();
  identity->Clear();
  const auto rows = ApproximateFC::ApproximatedVsTrue(type, s);
  points->Reserve(rows.size());
  identity->Reserve(rows.size());
  for (const auto& [z, value] : rows) {
    points->AddXY(z, value);
    identity->AddXY(z, z);
  }
  QCoreApplication::processEvents();
}

// Replaces the frame's Series5 with the calibration dots at (I, G). Each dot is coloured by its z,
// placed in that frame's own LatticeMin to LatticeMax level range, so it compares with the lattice
// colours beneath it.
void Dots(TFrameLattice* frame, const std::vector<ApproximateFC::CalibrationDot>& dots) {
  frame->Series5->Clear();
  frame->Series5->Reserve(dots.size());
  for (const ApproximateFC::CalibrationDot& d : dots) {
    const FrameLattice::Rgb c = FrameLattice::LatticeLevelColor(
        FrameLattice::LatticeLevel(d.z, frame->LatticeMin, frame->LatticeMax));
    frame->Series5->AddXY(d.I, d.G, QColor(c.r, c.g, c.b));
  }
}

}  // namespace

TApproximateFCViews::TApproximateFCViews(TChart* chart9, TChart* chart10, TFrameLattice* frame1,
                                         TFrameLattice* frame2)
    : Chart9(chart9), Chart10(chart10), Frame1(frame1), Frame2(frame2) {
  Series16 = Chart9->AddSeries<TPointSeries>("z1", Qt::red);
  Series17 = Chart9->AddSeries<TLineSeries>("z1=z1", Qt::darkGreen);
  PointSeries12 = Chart10->AddSeries<TPointSeries>("z2", Qt::blue);
  LineSeries2 = Chart10->AddSeries<TLineSeries>("z2=z2", Qt::black);
  // The counter puts Frame1 on index 0 and Frame2 on index 1. Clearing first keeps each list at
  // exactly three items.
  int item = 0;
  for (TFrameLattice* f : {Frame1, Frame2}) {
    f->ComboBox1->clear();
    f->ComboBox1->addItems({"z1", "z2", "z3"});
    f->ComboBox1->setCurrentIndex(item++);
  }
}

// Empty texts are dropped, so callers can pass every result through unconditionally. With no Tell
// set, messages go nowhere.
void TApproximateFCViews::Say(const std::string& text) const {
  if (!text.empty() && Tell) Tell(text);
}

void TApproximateFCViews::DrawApproximatedVsTrue() {
  // The scope lives to the end of this method, so the InRun draw happens while the run is held.
  Main::RunScope scope;
  if (!scope.Entered()) {
    Say("An analysis is running; the surfaces are not drawn until it ends.");
    return;
  }
  DrawApproximatedVsTrueInRun();
}

void TApproximateFCViews::DrawApproximatedVsTrueInRun() {
  Chart9->show();
  Chart10->show();
  Frame1->hide();
  Frame2->hide();
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  // Surfaces[1] is drawn on Chart9 as z1 and Surfaces[2] on Chart10 as z2. Each uses the feature
  // type chosen for it in the options.
  PlotAgainstTrue(Series16, Series17, ApproximateFC::FeatureTypeOf(o.TypeZ1), AnalyzeFC::Surfaces[1]);
  PlotAgainstTrue(PointSeries12, LineSeries2, ApproximateFC::FeatureTypeOf(o.TypeZ2), AnalyzeFC::Surfaces[2]);
}

void TApproximateFCViews::DrawLattices() {
  Draw(false);
}

void TApproximateFCViews::Rescale() {
  Draw(true);
}

void TApproximateFCViews::Draw(bool rescale) {
  Main::RunScope scope;
  if (!scope.Entered()) {
    Say("An analysis is running; the lattices are not drawn until it ends.");
    return;
  }
  DrawInRun(rescale);
}

void TApproximateFCViews::DrawInRun(bool rescale) {
  ApproximateFC::LatticeRange shown;
  if (rescale) {
    const TChart& c = *Frame1->Chart1;
    shown = {c.BottomAxis().Minimum(), c.BottomAxis().Maximum(), c.LeftAxis().Minimum(),
             c.LeftAxis().Maximum()};
  }
  const ApproximateFC::LatticeDrawing d = ApproximateFC::DrawLattices(
      Frame1->ComboBox1->currentIndex(), Frame2->ComboBox1->currentIndex(), rescale ? &shown : nullptr);
  if (!d.error.empty()) return;  // the fit or the range has said why
  // The charts are hidden only after a successful fit. On error, whatever was shown before stays.
  Chart9->hide();
  Chart10->hide();
  using namespace ApproximateFC;
  Say(Frame1->DrawLattice(LatticeZA, LatticeI, LatticeG, LatticeNI, LatticeNG, 0));
  Say(Frame2->DrawLattice(LatticeZB, LatticeI, LatticeG, LatticeNI, LatticeNG, 0));
  Dots(Frame1, d.dotsA);
  Dots(Frame2, d.dotsB);
  QCoreApplication::processEvents();
}

// Unlike the draws, writing takes no RunScope and runs whatever the run state.
bool TApproximateFCViews::Write() {
  return ApproximateFC::WriteLattices();
}
