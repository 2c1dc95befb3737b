/*
 * Runs the model cell that stands in for card and cell on device 0, through ModelCellInit and
 * ModelCellStep.
 */
#include "ArtMode.h"

#include <cmath>

#include "Init_DC.h"
#include "NaKSubprotocol.h"

namespace ArtMode {

using namespace Init_DC;

void ModelCellInit() {
  Na_and_K::NaKInit();
}

void ModelCellStep() {
  PreviousV = MembraneV;
  MeasuredI = 0;
  TNeuron* cell = Na_and_K::ModelCellNeuron.get();
  if (!cell) return;
  // A neuron area of zero gives a non-finite density, which the next line turns into no injection.
  double Iinj = CommandI / (cell->Props.Area * 1e9);
  if (!std::isfinite(Iinj)) Iinj = 0;
  cell->Step(0, 0, 0, 0, 0, Iinj, 0);
  const double v = cell->State.V * 1000;
  if (std::isfinite(v)) MembraneV = v;
}

}  // namespace ArtMode
