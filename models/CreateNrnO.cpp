/*
 * Builds the neuron a parameter record asks for: it checks the record, picks the LIF or a
 * conductance-based class, refuses unavailable channel classes and copies the record into Props
 * last. Every failure returns nullptr and leaves the message in `error`.
 */
#include "CreateNrnO.h"

#include "CondBasedO.h"
#include "LIFNrnO.h"
#include "MarkovNaO.h"
#include "ThreshNrnO.h"

std::unique_ptr<TNeuron> CreateNeuron(const NeuronProperties& props, std::string& error) {
  error = CheckNeuronProperties(props);
  if (!error.empty()) return nullptr;

  std::unique_ptr<TNeuron> neuron;
  if (props.IsLIF == 1) {
    neuron = std::make_unique<TLIFNrn>(props);
  } else {
    // Only conductance-based records carry channel schemes, so the LIF path skips this check.
    error = CheckMarkovSchemes(props);
    if (!error.empty()) return nullptr;
    std::unique_ptr<TCondBasedNrn> cell;
    if (props.IsThresholdModel == 1)
      cell = std::make_unique<TThreshNrn>(props);
    else
      cell = std::make_unique<TCondBasedNrn>(props);
    if (!cell->MissingChannels.empty()) {
      error = "Model neuron \"" + props.ModelName +
              "\" needs channel classes that are not available: " + cell->MissingChannels + ".";
      return nullptr;
    }
    // A neuron built here will be stepped, so its Init must refuse a negative leak.
    cell->RefuseNegativeLeak = true;  // built to be stepped
    neuron = std::move(cell);
  }
  // Props is filled only after every check has passed, because the constructors read `props`
  // directly and do not copy it.
  neuron->Props = props;
  return neuron;
}
