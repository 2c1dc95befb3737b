#pragma once
// Parameter sets of the model families.
#include "NeuronO.h"

// Base values, then the family's values by ModelName and Compartments (set both first). Fields no stage
// writes keep their previous content, so a record reused across calls carries them over. Resets
// NeuronO::SynapticReversal.
void SetNeuronDefaults(NeuronProperties& props);
// The two later stages, called by SetNeuronDefaults.
void SetNeuronDefaultsByModel(NeuronProperties& props);
void SetResurgentNaDefaults(NeuronProperties& props);
