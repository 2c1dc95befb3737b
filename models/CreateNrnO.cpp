#include "CreateNrnO.h"

#include "CondBasedO.h"

std::unique_ptr<TNeuron> CreateNeuron(const NeuronProperties& props, std::string& error) {
  error = CheckNeuronProperties(props);
  if (!error.empty()) return nullptr;

  std::unique_ptr<TNeuron> neuron;
  if (props.IsLIF == 1) {
    error = "The integrate-and-fire model neuron (TLIFNrn) is not available in this build.";
    return nullptr;
  } else if (props.IsThresholdModel == 1) {
    error = "The threshold model neuron (TThreshNrn) is not available in this build.";
    return nullptr;
  } else {
    auto cell = std::make_unique<TCondBasedNrn>(props);
    if (!cell->MissingChannels.empty()) {
      error = "Model neuron \"" + props.ModelName +
              "\" needs channel classes that are not available: " + cell->MissingChannels + ".";
      return nullptr;
    }
    neuron = std::move(cell);
  }
  neuron->Props = props;
  return neuron;
}
