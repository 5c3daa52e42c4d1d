// Numeric constants shared by the libraries.
#pragma once

namespace basic {

// log2(10). The decibel formulas that run in single precision convert it to float first:
// float(LOG2_10), and 20 / float(LOG2_10) for the dB per octave of level.
// The value is ln(10) / ln(2) in double precision.
constexpr double LOG2_10 = 3.3219280948873626;

// Decibels and the natural log of a gain: gain = exp(db * DB_TO_LN), db = ln(gain) * LN_TO_DB.
constexpr double DB_TO_LN = 0.11512925464970229;  // ln(10) / 20
constexpr double LN_TO_DB = 8.685889638065035;  // 20 / ln(10)

}  // namespace basic
