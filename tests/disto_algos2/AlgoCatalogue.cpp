/*
 * Builds the table of algorithms that the suite-wide tests loop over, and the one routine that
 * brings a new object into a playable state. A row holds a factory instead of an object, so a test
 * can make several independent instances of the same algorithm and compare them. The caller takes
 * a row, calls its make, hands the object to setup_algo and only then feeds it samples.
 */
#include "AlgoCatalogue.h"

#include "effect/disto/DistoDspBitCrush.h"
#include "effect/disto/DistoDspChastityBelt.h"
#include "effect/disto/DistoDspCircleWshp.h"
#include "effect/disto/DistoDspClick.h"
#include "effect/disto/DistoDspDecim.h"
#include "effect/disto/DistoDspFreezer.h"
#include "effect/disto/DistoDspHip.h"
#include "effect/disto/DistoDspHole.h"
#include "effect/disto/DistoDspLimiter.h"
#include "effect/disto/DistoDspSlewRate.h"
#include "effect/disto/DistoDspSuspenderBelt.h"
#include "effect/disto/DistoDspValve.h"
#include "effect/disto/DistoDspVell.h"
#include "effect/disto/DistoDspWshpLp.h"
#include "effect/disto/DistType.h"
#include "effect/disto/InterpFncFinite.h"

namespace disto_algos2 {

namespace {
template <class T>
AlgoEntry entry(const char* name, bool rounds, float bound)
{
	return AlgoEntry{name, [] { return std::unique_ptr<DistoDspInterface>(new T); }, rounds, bound};
}
}  // namespace

const std::vector<AlgoEntry>& algo_catalogue()
{
	// Built on the first call and shared afterwards. The block-path test advances its partition
	// seed row by row, so inserting a row changes the partitions of the rows after it.
	static const std::vector<AlgoEntry> cat = {
		entry<DistoDspLimiter>("Porridge", false, 50.0f),
		entry<DistoDspVell>("SmartE", false, 3.0f),
		entry<DistoDspCircleWshp>("NoizE", false, 1.0f),
		entry<DistoDspBitCrush>("Bitcrush", false, 1.0f),
		entry<DistoDspDecim>("Decimator", false, 2.0f),
		entry<DistoDspClick>("Clicks", true, 1.0f),
		entry<DistoDspChastityBelt>("Chastity Belt", true, 1.0f),
		entry<DistoDspSuspenderBelt>("Suspender Belt", true, 1.5f),
		entry<DistoDspHole>("Hole", true, 1.0f),
		entry<DistoDspValve>("Valve", false, 11.0f),
		entry<DistoDspHip<false>>("Hip", false, 1.31f),
		entry<DistoDspHip<true>>("Hop", false, 1.31f),
		entry<DistoDspSlewRate<DistoDspSlewRateNoWshp>>("Slew 1", false, 200.0f),
		entry<DistoDspSlewRate<dsp::InterpFncFinite<64, DistType::FncTubeAtan>>>("Slew 2", false, 1.0f),
		entry<DistoDspWshpLp<dsp::InterpFncFinite<12, DistType::FncTubeAsym3>>>("Angry Mouse", false, 1.128f),
		entry<DistoDspFreezer>("Freezer", true, 1.0f),
	};
	return cat;
}

void setup_algo(DistoDspInterface& d, float fs, float pre_gain, float bias, float alteration)
{
	// The update comes last so that it sees the new controls and the new rate together.
	d.do_set_additional_parameter(alteration);
	d.do_set_bias(bias);
	d.do_set_pre_gain(pre_gain);
	d.do_set_sample_freq(fs);
	d.do_update();
}

}  // namespace disto_algos2
