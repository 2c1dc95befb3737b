#pragma once
// The firing-clamp batch in Tracedeck's windows: the list of files' selection, the "Firing-Clamp" tab's
// status label, page and mode boxes, and the estimations window. ProcessSelectedFiles runs it through the
// hook this sets; the calibration wizard reads the outcome of RunViewerFiringClampBatch.
#include "AnalyzeFCBatch.h"
#include "FCOptions.h"

class TChartSeries;
class TForm1;
class TViewerWindows;

// The main window's controls that the firing-clamp analysis reads, as they show now.
FCOptions::FiringClampOptions FiringClampOptionsOf(const TForm1& form);

// Where the firing-clamp routines' series are shown: TForm1's firing-clamp charts, TForm6's current chart,
// TForm5's true input; null for a window the program lacks.
TChartSeries* FiringClampSeries(TViewerWindows& windows, FCOptions::Series series);

AnalyzeFC::BatchOutcome RunViewerFiringClampBatch(
    TViewerWindows& windows, AnalyzeFC::BatchRequest request = AnalyzeFC::BatchRequest::ListClick);
// Sets Main::TheHooks().RunFiringClampBatch to run the batch in `windows`, the analysis's sink to the
// windows, and keeps FCOptions::Form1 as TForm1's controls show.
void WireFiringClampBatch(TViewerWindows& windows);
