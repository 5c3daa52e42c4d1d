#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/basic/Array.h"
#include "lib/basic/SharedPtr.h"
#include "lib/quarnel/util/SingletonBase.h"

// Left/right processor pair: element 0 the left channel (and mono), element 1
// the right; each element holds its own processor.
typedef basic::Array<basic::SharedPtr<DistoDspInterface>, 2l> DistoDspPair;

// Builds a pair of new T processors: element 0 first, then element 1. Each
// element's previous processor is released right after its new one is built;
// a throwing constructor leaves that element as it was.
template <class T>
class DistoFactoryHelper {
public:
	static void setup_disto(DistoDspPair& pair)
	{
		for (long i = 0; i < 2; ++i) {
			basic::SharedPtr<DistoDspInterface> ptr(new T);
			pair[i] = ptr;
		}
	}
};

// Turns a distortion type number (0 .. 111) into a pair of wrapped
// processors, and builds the input shaping stage's bare waveshapers.
// Process-wide; reach it with DistoFactory::use_instance().
class DistoFactory : public quarnel::util::SingletonBase<DistoFactory> {
public:
	typedef void (*SetupFnc)(DistoDspPair& pair);

	DistoFactory() = default;
	~DistoFactory() override = default;

	// Returns 0, or -1 when the number is outside 0 .. 111 (or the type is
	// not available in this build): the pair then holds pass-through processors.
	int create_gain_mapped_disto(DistoDspPair& pair, int type) const;

	// Bare waveshapers over x/(|x| + 1), without wrapper or gain map. Returns 0.
	int create_input_disto(DistoDspPair& pair) const;

	// The building function of a type, or null when the number is out of
	// range or the type is not available in this build.
	static SetupFnc find_setup(int type);
};
