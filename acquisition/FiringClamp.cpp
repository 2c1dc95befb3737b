/*
 * Runs the firing-clamp meander. FiringClampInit computes the step counts once per trace.
 * FiringClampStep then uses StepIndex and MembraneV to update the persistent fc.Pulse, and adds it
 * to CommandI on each step. FiringClampRefusal repeats the count computation, without the trace's
 * last step, to reject bad settings before a trace starts. Both warnings are recorded only in the
 * step and worded later.
 */
#include "FiringClamp.h"

#include <cmath>

#include "EngineWarnings.h"
#include "Init_DC.h"
#include "MeanderSteps.h"
#include "Measurement.h"
#include "TextNumbers.h"

namespace FiringClamp {

using namespace Init_DC;

// The time is ignored; the line is the same whenever it happens.
void DescribeNegativeReachedPositive(std::string& line, double) {
  line = "FC error: negative step has reached positive pulse!";
}

void DescribeVBelowVminBeforeNegative(std::string& line, double timeMs) {
  line = "FC error: V<Vmin before negative pulse! Time=";
  TextNumbers::AppendFixed(line, timeMs, 6, 1);
  line += "ms";
}

void FiringClampInit() {
  FC_online_ParsVars& fc = FC_online;
  // When the counts cannot be computed they are zeroed, so FiringClampStep returns at once (period
  // < 1) and adds nothing.
  if (MeanderSteps::SetMeanderStepCounts(fc, AcqTime, i_end.load()) != MeanderSteps::StepsStatus::Done) {
    fc.PeriodSteps = 0;
    fc.PositivePulseSteps = 0;
    fc.LastStep = 0;
  }
  // Clears a pulse left over from the previous trace, so the first period does not begin with a
  // stale value.
  fc.Pulse = 0;
}

void FiringClampStep() {
  FC_online_ParsVars& fc = FC_online;
  const std::int32_t n = StepIndex;
  const std::int32_t period = fc.PeriodSteps;
  if (period < 1) return;
  // Each period starts with a positive pulse. Finding Pulse still negative here means V never fell
  // below Vmin during the whole last period.
  if (n % period == 0) {
    if (fc.Pulse < 0) EngineWarnings::Record(DescribeNegativeReachedPositive, CurrentTime);
    fc.Pulse = fc.PositivePulseCurrent;
  } else if ((n - fc.PositivePulseSteps) % period == 0) {
    // Warns only inside the active span (second period up to LastStep), where the pulse is
    // actually delivered.
    if (MembraneV < fc.Vmin && period <= n && n <= fc.LastStep)
      EngineWarnings::Record(DescribeVBelowVminBeforeNegative, CurrentTime);
    fc.Pulse = -fc.NegativePulseCurrent;
  } else if (MembraneV < fc.Vmin && fc.Pulse < 0) {
    fc.Pulse = 0;
  }
  // Applied after the branches: the first period and the steps after LastStep deliver nothing.
  // This also makes Pulse 0 when the second period starts.
  if (n < period || n > fc.LastStep) fc.Pulse = 0;
  // Added rather than assigned, so the protocol's own command passes through unchanged.
  CommandI += fc.Pulse;
}

namespace {

std::string Number(double x) {
  return TextNumbers::FormatFixed(x, 0, 3);
}

}  // namespace

std::string FiringClampRefusal() {
  if (!Measurement::Choices.FiringClamp) return {};
  const FC_online_ParsVars& fc = FC_online;
  // The last step is not known before the protocol's initialisation; only its 50 ms tail is checked here.
  FC_online_ParsVars counts = fc;
  // A last step of 0 limits this to the rate and period checks. The real LastStep is computed in
  // FiringClampInit from i_end.
  const MeanderSteps::StepsStatus status = MeanderSteps::SetMeanderStepCounts(counts, AcqTime, 0);
  // The upper limit is one step per period, 1000/AcqTime Hz; e.g. AcqTime 0.05 ms allows at most
  // 20000 Hz.
  if (status == MeanderSteps::StepsStatus::BadRate || status == MeanderSteps::StepsStatus::BadPeriod)
    return "The firing clamp needs \"rate_FC, Hz\" above 0 (at most 2147483647 steps per period) and at "
           "most " +
           Number(1000 / AcqTime) + " Hz (at least one control step of " + Number(AcqTime) +
           " ms per period); it is " + Number(fc.rate) + ".";
  if (status != MeanderSteps::StepsStatus::Done) return MeanderSteps::StepsStatusText(status);
  // A pulse count beyond the period, or below 0, would deliver a pulse of another length than the one set.
  if (counts.PositivePulseSteps < 0 || counts.PositivePulseSteps > counts.PeriodSteps)
    return "The firing clamp needs \"PositivePulseDuration_FC, ms\" from 0 to the period of " +
           Number(counts.PeriodSteps * AcqTime) + " ms; it is " + Number(fc.PositivePulseDuration) + ".";
  if (!std::isfinite(fc.PositivePulseCurrent))
    return "The firing clamp needs a number in \"PositivePulseCurrent_FC, nA\".";
  if (!std::isfinite(fc.NegativePulseCurrent))
    return "The firing clamp needs a number in \"NegativePulseCurrent_FC, nA\".";
  if (!std::isfinite(fc.Vmin)) return "The firing clamp needs a number in \"Vmin_FC, mV\".";
  return {};
}

}  // namespace FiringClamp
