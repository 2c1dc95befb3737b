#pragma once
// The online firing clamp: a meander of current pulses added to whatever the protocol commands, so that the
// cell fires once per period. Each period starts with a positive pulse of PositivePulseSteps steps; then a
// negative pulse holds until the potential falls below FC_online.Vmin. Only from the second period on, and
// not in the last 50 ms of the trace.
//
// The step only records its two warnings (EngineWarnings); the engine words them outside the loop.
#include <string>

namespace FiringClamp {

// The step counts from FC_online.rate, PositivePulseDuration, AcqTime and i_end, and Pulse := 0. Runs before
// every trace whether the clamp is on or not; counts that cannot be had are 0 (a trace with the clamp on is
// refused before, see FiringClampRefusal).
void FiringClampInit();

// Adds the meander's present current to CommandI.
void FiringClampStep();

// Why a trace with "Firing-Clamp" checked cannot run with the present FC_online and AcqTime, else empty.
std::string FiringClampRefusal();

// The warning lines, as the engine words them.
void DescribeNegativeReachedPositive(std::string& line, double timeMs);
void DescribeVBelowVminBeforeNegative(std::string& line, double timeMs);

}  // namespace FiringClamp
