#pragma once
// Parameter checks of the potassium, h, calcium, KCa, after-potential and persistent sodium channel classes.
// A value that would make a class divide by zero, or make its forward-Euler gate overshoot, is to be refused
// before a neuron runs: whoever checks a neuron's record passes the class name of each slot and the model
// step, and refuses the record with the message that comes back.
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

// A value as short text for messages, six significant digits at most ("0.01", "-5", "-0.519476", "nan");
// locale-independent.
std::string NumberText(double value);
