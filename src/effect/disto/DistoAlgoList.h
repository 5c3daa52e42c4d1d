/*
 * Maps an algorithm index at compile time to two types, the processing class Algo and its gain map
 * GainMap; nothing here runs or holds state. Generic code tests AVAILABLE first and then names the
 * two typedefs. The table-driven entries nest a DistType curve in dsp::InterpFncFinite and hand
 * that to a processing class, while the others name a class that needs no curve. The blocks are
 * not sorted by index, which has no effect, since a specialisation is found by its index alone.
 */
#pragma once

// The 37 distortion algorithms in type order, each with the gain map its
// plain, tube-amplifier and frequency-shift types share. DistoAlgoDef<A>
// describes the algorithm of the plain type A + 1 (types A + 38 and A + 75
// wrap the same algorithm). The type tables are generated from this list:
// making an algorithm available is one specialisation here.

#include "effect/disto/DistType.h"
#include "effect/disto/DistoDspAccum.h"
#include "effect/disto/DistoDspAttract.h"
#include "effect/disto/DistoDspBitCrush.h"
#include "effect/disto/DistoDspBounce.h"
#include "effect/disto/DistoDspChastityBelt.h"
#include "effect/disto/DistoDspCircleWshp.h"
#include "effect/disto/DistoDspClick.h"
#include "effect/disto/DistoDspCube.h"
#include "effect/disto/DistoDspDecim.h"
#include "effect/disto/DistoDspFractal.h"
#include "effect/disto/DistoDspFreezer.h"
#include "effect/disto/DistoDspHardClip.h"
#include "effect/disto/DistoDspHip.h"
#include "effect/disto/DistoDspHole.h"
#include "effect/disto/DistoDspJellyfish.h"
#include "effect/disto/DistoDspLimiter.h"
#include "effect/disto/DistoDspRandWalk.h"
#include "effect/disto/DistoDspSlewRate.h"
#include "effect/disto/DistoDspSquare.h"
#include "effect/disto/DistoDspSuspenderBelt.h"
#include "effect/disto/DistoDspValve.h"
#include "effect/disto/DistoDspVell.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/DistoDspWshpLp.h"
#include "effect/disto/DistoDspZippy.h"
#include "effect/disto/DistoGainMap.h"
#include "effect/disto/InterpFncFinite.h"

// Repeats the value of DistType::NBR_ALGOS as a separate literal, so a new algorithm has to raise
// both.
enum {
	DistoAlgo_NBR_ELT = 37
};

// Fallback for an index without an entry. It has no Algo or GainMap, so naming either without
// testing AVAILABLE first does not compile. A specialisation must also be visible before the first
// use of its index, so include this header before using the template.
template <int A>
struct DistoAlgoDef {
	static constexpr bool AVAILABLE = false;
};

// Opens a full specialisation and leaves its brace open, so the typedefs that follow become its
// members. Using the same index twice is a redefinition error.
#define DISTO_ALGO_DEF_BEGIN(a) \
	template <> \
	struct DistoAlgoDef<a> { \
		static constexpr bool AVAILABLE = true;
// Closes the brace opened by DISTO_ALGO_DEF_BEGIN and supplies the semicolon, so uses of the macro
// need none.
#define DISTO_ALGO_DEF_END \
	} \
	;

// type 2 "Soft Clip"
DISTO_ALGO_DEF_BEGIN(1)
typedef DistoDspWshp<dsp::InterpFncFinite<32, DistType::FncTubeLog>> Algo;
// Index 1 serves types 2, 39 and 76, so editing this pair changes "Soft Clip", "3x Soft Clip" and
// "Odd Soft Clip" together.
typedef DistoGainMap<DistoGainMapLog::MapWshpLog, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 3 "Harder"
DISTO_ALGO_DEF_BEGIN(2)
typedef DistoDspWshp<dsp::InterpFncFinite<128, DistType::FncTubeInv>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapWshpInv, 3, 0> GainMap;
DISTO_ALGO_DEF_END
// type 4 "Stronger"
DISTO_ALGO_DEF_BEGIN(3)
typedef DistoDspWshp<dsp::InterpFncFinite<64, DistType::FncTubeAtan>> Algo;
// The same 64-size arctangent table type also serves indices 15, 17 and 19; those entries differ
// in their processing class and gain map.
typedef DistoGainMap<DistoGainMapLog::MapWshpAtan, 3, 0> GainMap;
DISTO_ALGO_DEF_END
// type 5 "Crest"
DISTO_ALGO_DEF_BEGIN(4)
typedef DistoDspWshp<dsp::InterpFncFinite<12, DistType::FncTubeTarn>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapWshpTarn, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 6 "Hollowed"
DISTO_ALGO_DEF_BEGIN(5)
typedef DistoDspWshp<dsp::InterpFncFinite<12, DistType::FncTubeAsym1>> Algo;
// This curve goes beyond -1 on the negative side (about -1.29 for an input of -1), so the output
// of the table is not confined to +/-1.
typedef DistoGainMap<DistoGainMapLog::MapWshpAsym1, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 7 "Lopsided"
DISTO_ALGO_DEF_BEGIN(6)
typedef DistoDspWshp<dsp::InterpFncFinite<12, DistType::FncTubeAsym3>> Algo;
// Index 21, "Angry Mouse", uses the same table type and gain map and differs only in its
// processing class. Retuning one of them alone means separating the two.
typedef DistoGainMap<DistoGainMapLog::MapWshpAsym3, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 8 "Attractor"
DISTO_ALGO_DEF_BEGIN(7)
typedef DistoDspAttract Algo;
typedef DistoGainMap<DistoGainMapLog::MapAttract, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 10 "Sastrugi"
DISTO_ALGO_DEF_BEGIN(9)
typedef DistoDspWshp<dsp::InterpFncFinite<32, DistType::FncTarn1>> Algo;
// Out of this curve come peaks near +/-1.95, almost twice the level it settles at.
typedef DistoGainMap<DistoGainMapLog::MapTarn1, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 11 "Puncher"
DISTO_ALGO_DEF_BEGIN(10)
typedef DistoDspWshp<dsp::InterpFncFinite<4, DistType::FncPunch>> Algo;
// A sine folds back instead of saturating: the output tops out at an input of pi/2 and is back at
// zero at pi, so more gain does not simply mean more level.
typedef DistoGainMap<DistoGainMapLog::MapSin, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 13 "Antipole"
DISTO_ALGO_DEF_BEGIN(12)
typedef DistoDspHardClip<dsp::InterpFncFinite<15, DistType::FncTubeAsym2>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapHardClip1, 4, 5> GainMap;
DISTO_ALGO_DEF_END
// type 14 "Rotten Luck"
DISTO_ALGO_DEF_BEGIN(13)
typedef DistoDspHardClip<dsp::InterpFncFinite<32, DistType::FuncLowDist>> Algo;
// Shares its curve and table size with index 14 below, but runs it in the hard-clip class and with
// another gain map.
typedef DistoGainMap<DistoGainMapLog::MapHardClip2, 5, 5> GainMap;
DISTO_ALGO_DEF_END
// type 15 "Vacuum"
DISTO_ALGO_DEF_BEGIN(14)
typedef DistoDspWshp<dsp::InterpFncFinite<32, DistType::FuncLowDist>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapLowDist, 3, 0> GainMap;
DISTO_ALGO_DEF_END
// type 16 "Cubic"
DISTO_ALGO_DEF_BEGIN(15)
typedef DistoDspCube<dsp::InterpFncFinite<64, DistType::FncTubeAtan>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapCube, 7, 0> GainMap;
DISTO_ALGO_DEF_END
// type 17 "Rectifier"
DISTO_ALGO_DEF_BEGIN(16)
typedef DistoDspWshp<dsp::InterpFncFinite<32, DistType::FuncAbs>> Algo;
// The absolute value is even: -0.5 and 0.5 both give 0.5, so the curve itself never yields a
// negative value.
typedef DistoGainMap<DistoGainMapLog::MapAbs, 8, 0> GainMap;
DISTO_ALGO_DEF_END
// type 18 "Squared"
DISTO_ALGO_DEF_BEGIN(17)
typedef DistoDspSquare<dsp::InterpFncFinite<64, DistType::FncTubeAtan>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapSq, 5, 0> GainMap;
DISTO_ALGO_DEF_END
// type 25 "Jellyfish"
DISTO_ALGO_DEF_BEGIN(24)
typedef DistoDspJellyfish Algo;
// The only gain map in the list that is not an instance of DistoGainMap. Code that handles GainMap
// generically may rely only on what both classes offer.
typedef DistoGainMapJellyfish GainMap;
DISTO_ALGO_DEF_END
// type 26 "Fractal"
DISTO_ALGO_DEF_BEGIN(25)
typedef DistoDspFractal Algo;
typedef DistoGainMap<DistoGainMapLog::MapFractal, 5, 20> GainMap;
DISTO_ALGO_DEF_END
// type 27 "Accumulator"
DISTO_ALGO_DEF_BEGIN(26)
typedef DistoDspAccum Algo;
typedef DistoGainMap<DistoGainMapLog::MapAccum, 4, 20> GainMap;
DISTO_ALGO_DEF_END
// type 21 "Random Walk"
DISTO_ALGO_DEF_BEGIN(20)
typedef DistoDspRandWalk Algo;
// Index 20 stands after 26 here; its types are still 21, 58 and 95, because only the macro
// argument counts.
typedef DistoGainMap<DistoGainMapLog::MapRandWalk, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 35 "Bounce"
DISTO_ALGO_DEF_BEGIN(34)
typedef DistoDspBounce Algo;
typedef DistoGainMap<DistoGainMapLog::MapBounce, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// type 36 "Zippy"
DISTO_ALGO_DEF_BEGIN(35)
typedef DistoDspZippy Algo;
typedef DistoGainMap<DistoGainMapLog::MapZippy, 4, 0> GainMap;
DISTO_ALGO_DEF_END

// 0 "Porridge"
DISTO_ALGO_DEF_BEGIN(0)
typedef DistoDspLimiter Algo;
// From this block on, the number in the heading is the algorithm index, not the type: "Porridge"
// has index 0 and is type 1.
typedef DistoGainMap<DistoGainMapLog::MapAnalog, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 8 "SmartE"
DISTO_ALGO_DEF_BEGIN(8)
typedef DistoDspVell Algo;
typedef DistoGainMap<DistoGainMapLog::MapVell, 7, 50> GainMap;
DISTO_ALGO_DEF_END
// 11 "NoizE"
DISTO_ALGO_DEF_BEGIN(11)
typedef DistoDspCircleWshp Algo;
typedef DistoGainMap<DistoGainMapLog::MapCircle, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 18 "Slew 1"
DISTO_ALGO_DEF_BEGIN(18)
typedef DistoDspSlewRate<DistoDspSlewRateNoWshp> Algo;
// DistoDspSlewRateNoWshp fills the slot where "Slew 2" passes its arctangent table, so it must
// offer whatever DistoDspSlewRate calls on that table.
typedef DistoGainMap<DistoGainMapLog::MapSrSoft, 4, 10> GainMap;
DISTO_ALGO_DEF_END
// 19 "Slew 2"
DISTO_ALGO_DEF_BEGIN(19)
typedef DistoDspSlewRate<dsp::InterpFncFinite<64, DistType::FncTubeAtan>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapSrHard, 4, 10> GainMap;
DISTO_ALGO_DEF_END
// 21 "Angry Mouse"
DISTO_ALGO_DEF_BEGIN(21)
typedef DistoDspWshpLp<dsp::InterpFncFinite<12, DistType::FncTubeAsym3>> Algo;
typedef DistoGainMap<DistoGainMapLog::MapWshpAsym3, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 22 "Decimator"
DISTO_ALGO_DEF_BEGIN(22)
typedef DistoDspDecim Algo;
typedef DistoGainMap<DistoGainMapLog::MapDecim, 5, 40> GainMap;
DISTO_ALGO_DEF_END
// 23 "Bitcrush"
DISTO_ALGO_DEF_BEGIN(23)
typedef DistoDspBitCrush Algo;
// Identical to the gain map of "Decimator", so a change to MapDecim affects both algorithms.
typedef DistoGainMap<DistoGainMapLog::MapDecim, 5, 40> GainMap;
DISTO_ALGO_DEF_END
// 27 "Freezer"
DISTO_ALGO_DEF_BEGIN(27)
typedef DistoDspFreezer Algo;
// "Freezer", "Clicks" and "Chastity Belt" share this exact gain map, so a change to MapTanh
// reaches nine types: three algorithms in three families.
typedef DistoGainMap<DistoGainMapLog::MapTanh, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 28 "Clicks"
DISTO_ALGO_DEF_BEGIN(28)
typedef DistoDspClick Algo;
typedef DistoGainMap<DistoGainMapLog::MapTanh, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 29 "Chastity Belt"
DISTO_ALGO_DEF_BEGIN(29)
typedef DistoDspChastityBelt Algo;
typedef DistoGainMap<DistoGainMapLog::MapTanh, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 30 "Suspender Belt"
DISTO_ALGO_DEF_BEGIN(30)
typedef DistoDspSuspenderBelt Algo;
typedef DistoGainMap<DistoGainMapLog::MapSusBelt, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 31 "Hole"
DISTO_ALGO_DEF_BEGIN(31)
typedef DistoDspHole Algo;
typedef DistoGainMap<DistoGainMapLog::MapHole, 4, 20> GainMap;
DISTO_ALGO_DEF_END
// 32 "Hip"
DISTO_ALGO_DEF_BEGIN(32)
typedef DistoDspHip<false> Algo;
// "Hip" and "Hop" are one class template switched by a bool and share one gain map; the flag is
// the only difference between the two entries.
typedef DistoGainMap<DistoGainMapLog::MapHipHop, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 33 "Hop"
DISTO_ALGO_DEF_BEGIN(33)
typedef DistoDspHip<true> Algo;
typedef DistoGainMap<DistoGainMapLog::MapHipHop, 4, 0> GainMap;
DISTO_ALGO_DEF_END
// 36 "Valve"
DISTO_ALGO_DEF_BEGIN(36)
typedef DistoDspValve Algo;
// Index 36 is the last one. Its types 37, 74 and 111 each close a family, and 111 is NBR_TYPES -
// 1.
typedef DistoGainMap<DistoGainMapLog::MapValve, 4, 40> GainMap;
DISTO_ALGO_DEF_END

#undef DISTO_ALGO_DEF_BEGIN
#undef DISTO_ALGO_DEF_END
