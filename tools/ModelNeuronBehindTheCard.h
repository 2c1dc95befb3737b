#pragma once
// The model cell's neuron behind the scripted card, with an amplifier that measures the current it injects:
// each read steps the neuron with the command just written and reads that command back as the measured
// current. The model cell of device 0 measures no current, and the viewer finds the firing clamp's pulses in
// the measured current: recordings made through this card can be analysed in firing clamp. For tests and
// the picture tools.
#include "ArtMode.h"
#include "FakeBackend.h"
#include "Init_DC.h"

class ModelNeuronBehindTheCard : public Daq::ReadResponder {
 public:
  Daq::ReadScript Read(double lastWrittenVolts) override {
    using namespace Init_DC;
    const double commandPA = lastWrittenVolts * Icom_scale + Icom_offset;
    // The model's step works on the loop's own scalars; the card read sets them afterwards.
    const double command = CommandI, membrane = MembraneV, previous = PreviousV;
    CommandI = commandPA;
    ArtMode::ModelCellStep();
    const double v = MembraneV;
    CommandI = command;
    MembraneV = membrane;
    PreviousV = previous;
    return {0, (v - V_offset) / V_scale, (commandPA - Ireal_offset) / Ireal_scale};
  }
};
