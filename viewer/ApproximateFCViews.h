#pragma once
// The surface views of the "Approximate_FC" tab: each calibration row's surface value against its feature
// on Chart9 (z1) and Chart10 (z2), and the two lattice frames with the calibration points on top, coloured in
// each frame's own level range (the logic: analysis/ApproximateFCLattice.h).
#include <functional>
#include <string>

class TChart;
class TFrameLattice;
class TLineSeries;
class TPointSeries;

class TApproximateFCViews {
 public:
  // Adds the two series of each chart and gives each frame's list the items "z1", "z2", "z3" (frame 1 on
  // "z1", frame 2 on "z2").
  TApproximateFCViews(TChart* chart9, TChart* chart10, TFrameLattice* frame1, TFrameLattice* frame2);

  // Where refusals go (the warnings window).
  std::function<void(const std::string&)> Tell;

  // "Draw approximated versus true z1, z2": the charts shown, the frames hidden.
  void DrawApproximatedVsTrue();
  // "Draw lattices z1(I,G), z2(I,G)": refits, then draws over the refitted z1 rectangle widened.
  void DrawLattices();
  // "Rescale": over the ranges the first frame's chart shows.
  void Rescale();
  // Each of the three holds the viewer's run and does nothing (saying so) while another run goes; these are
  // the same inside a run the caller holds (the main window's buttons run them through its StartRun).
  void DrawApproximatedVsTrueInRun();
  void DrawInRun(bool rescale);
  // "Write".
  bool Write();

  TChart* Chart9;
  TChart* Chart10;
  TFrameLattice* Frame1;
  TFrameLattice* Frame2;
  TPointSeries* Series16;       // Chart9: surface value against z1
  TLineSeries* Series17;        // Chart9: identity line
  TPointSeries* PointSeries12;  // Chart10: surface value against z2
  TLineSeries* LineSeries2;     // Chart10: identity line

 private:
  void Draw(bool rescale);
  void Say(const std::string& text) const;
};
