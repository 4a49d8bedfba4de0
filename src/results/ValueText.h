#pragma once
// Numbers of the direct fit as text: 6 significant digits, locale-free.
#include <string>

namespace orvalen::fit {

// 6 significant digits, shortest of fixed and scientific ("4.51234", "123457", "1.23457E+07").
std::string FormatNumber(double x);

}  // namespace orvalen::fit
