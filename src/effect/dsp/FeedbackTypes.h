// The two feedback delay lines (left or mono, right) with one tap per band.
#pragma once

#include "effect/dsp/DelayLine.h"
#include "effect/dsp/InterpFirMakerLagrange4.h"
#include "lib/basic/Array.h"

#include <memory>

typedef DelayLine<float, 4, dsp::InterpFirMakerLagrange4<float>, std::allocator<float>> FeedbackDelayLine;
typedef basic::Array<FeedbackDelayLine, 2l> FeedbackDelayLineArr;
