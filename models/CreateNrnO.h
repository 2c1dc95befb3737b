#pragma once
// The neuron factory.
#include <memory>
#include <string>

#include "NeuronO.h"

// Builds the neuron class the record asks for (TLIFNrn when IsLIF = 1, else TThreshNrn when IsThresholdModel
// = 1, else TCondBasedNrn) and copies the record into its Props. Returns nullptr and a message in `error`
// when the record is unusable (a value that would divide by zero) or names a channel class that is not
// available; nothing is silently replaced. The caller may adjust Props and must call Init before the first
// Step. A conductance-based neuron made here is meant to be stepped: its Init refuses a negative leak
// (TCondBasedNrn::RefuseNegativeLeak).
std::unique_ptr<TNeuron> CreateNeuron(const NeuronProperties& props, std::string& error);
