/*
 * Builds each distortion type once through the factory, records two capability flags from it, and
 * answers later queries from that table by type number.
 */
#include "effect/disto/DistoInfo.h"

#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistoTypeTable.h"

// Built during static initialisation, so that the factory and every shared
// table exist before the host's first call.
DistoInfo DistoInfo::_instance;

void DistoInfo::DistoInfoElem::init(basic::SharedPtr<DistoDspInterface> disto_sptr)
{
	if (disto_sptr.get() != nullptr) {
		_has_add_param_flag = disto_sptr->do_has_additional_parameter();
		_has_bias_flag = disto_sptr->do_has_bias();
	}
}

void DistoInfo::DistoInfoElem::restore()
{
	_has_add_param_flag = false;
	_has_bias_flag = false;
}

DistoInfo::DistoInfo()
{
	_elem_arr.resize(DistoTypeTable::NBR_TYPES);
	const DistoFactory& factory = DistoFactory::use_instance();
	for (int t = 0; t < DistoTypeTable::NBR_TYPES; ++t) {
		DistoDspPair pair;
		factory.create_gain_mapped_disto(pair, t);
		// One processor of the pair answers for the type. Only its flags are copied, so the table
		// holds no reference to the processor once pair goes out of scope.
		_elem_arr[t].init(pair[0]);
	}
}

const DistoInfo& DistoInfo::get_instance()
{
	return _instance;
}

const DistoInfo::DistoInfoElem& DistoInfo::use_elem(int type) const
{
	// Clamping keeps the index inside _elem_arr for any int, so callers need no range check.
	int c = type;
	if (c >= DistoTypeTable::NBR_TYPES) {
		c = DistoTypeTable::NBR_TYPES - 1;
	} else if (c < 0) {
		c = 0;
	}
	return _elem_arr[c];
}

bool DistoInfo::dist_has_bias(int type) const
{
	return use_elem(type).has_bias();
}

bool DistoInfo::dist_has_additional_parameter(int type) const
{
	return use_elem(type).has_additional_parameter();
}
