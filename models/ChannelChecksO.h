#pragma once
// Parameter checks of the potassium, h, calcium, KCa, after-potential and persistent sodium channel classes.
// A value that would make a class divide by zero, or make its forward-Euler gate overshoot, is to be refused
// before a neuron runs: whoever checks a neuron's record passes the class name of each slot and the model
// step, and refuses the record with the message that comes back.
#include <optional>
#include <string>
#include <string_view>

#include "NeuronO.h"

// Message naming the first unusable value for the channel class `className` with the step modelDt (s); empty
// when the values are usable, the class has no parameters to check, or (for the forward-Euler gates of the
// after-potential classes) the slot has no conductance.
std::string CheckChannelClassParameters(std::string_view className, const NeuronProperties& p,
                                        double modelDt);

// Empty when `temperature` (K) gives a usable temperature factor (TemperatureFactor); otherwise why not,
// naming `rates` ("sodium", "potassium").
std::string CheckTemperatureFactor(double temperature, const char* rates);

// A value as short text for the models' messages: ReadableNumbers::Significant with six digits ("0.01", "-5",
// "-0.519476", "nan").
std::string NumberText(double value);

// The message of a neuron stopped because its state ran away, `reason` saying how: "Model neuron
// "<name>"<kind> became unstable at t = <tMs> ms and was stopped (step <stepMs> ms): <reason> with an
// injected current density Iinj = <Iinj> mA/cm2.", the step left out when there is none to name.
std::string BecameUnstableText(const std::string& name, std::string_view kind, double tMs,
                               std::optional<double> stepMs, std::string_view reason, double Iinj);
