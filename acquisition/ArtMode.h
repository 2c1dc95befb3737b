#pragma once
// The model cell: with device 0 ("No DAQ-card") ModelCellNeuron of the Na and K subprotocol stands in for
// both the card and the cell. The card layer calls these from DaqStart and DaqStepIO in place of any card
// call.
namespace ArtMode {

// Rebuilds the model neurons (NaKInit), so the model cell starts every trace from rest.
void ModelCellInit();

// One step of the model cell: CommandI injected as a density over the neuron's area, one integration step,
// MembraneV := its potential in mV, MeasuredI := 0 (the model cell has no current channel). PreviousV takes
// the last potential first, as a card read does. A command that is not finite injects nothing.
void ModelCellStep();

}  // namespace ArtMode
