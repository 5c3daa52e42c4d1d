// Numeric constants shared by the libraries.
#pragma once

namespace basic {

// log2(10). The decibel formulas that run in single precision convert it to float first:
// float(LOG2_10), and 20 / float(LOG2_10) for the dB per octave of level.
// The value is ln(10) / ln(2) in double precision.
constexpr double LOG2_10 = 3.3219280948873626;

}  // namespace basic
