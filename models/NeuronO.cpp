#include "NeuronO.h"

namespace NeuronO {
double ModelTime = 0;
// A usable step until the caller sets the control step at trace start.
double ModelDt = 1e-4;
double SynapticReversal = -0.065;
}  // namespace NeuronO
