/*
 * Builds the name in the caller's buffer, one piece after the other.
 */
#include "lib/rizi/ParamNumbered.h"

#include "lib/basic/fnc.h"

#include <cstdio>

namespace rizi {

void ParamNumbered::init(double val, int tag, int nbr)
{
	NormalizedParamInterface::init(val, tag);
	_param_nbr = nbr;
}

void ParamNumbered::get_name(char* text, long size) const
{
	if (size <= 0) {
		return;
	}
	char nbr_txt[16];
	std::snprintf(nbr_txt, sizeof(nbr_txt), "%d", _param_nbr + 1);

	// A prefix that writes nothing must still leave a terminated string for the jump to the end.
	text[0] = '\0';
	do_get_name_prefix(text, size);
	// A true result ends the name here and drops the later pieces.
	if (basic::str_jump_to_end(text, size)) {
		return;
	}
	basic::strncpy_0(text, nbr_txt, size);
	if (basic::str_jump_to_end(text, size)) {
		return;
	}
	do_get_name(text, size);
}

}  // namespace rizi
