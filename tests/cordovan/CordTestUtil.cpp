/*
 * Builds the parameter registry the Cordovan tests morph: two index lists decide how
 * register_params sets up the parameters it creates, and ParamDsp writes normalized values into
 * them.
 */
#include "cordovan/CordTestUtil.h"

#include "lib/basic/SharedPtr.h"
#include "lib/basic/fnc.h"

#include <algorithm>
#include <cstdio>

namespace cordtest {

const std::vector<int>& effect_discrete()
{
	static const std::vector<int> list = {1, 5, 35, 45, 46, 47, 52, 62, 63, 64, 69, 79, 80, 81, 86, 96, 97, 98};
	return list;
}

const std::vector<int>& effect_not_morphable()
{
	static const std::vector<int> list = {1, 2, 3, 4, 46, 47, 63, 64, 80, 81, 97, 98};
	return list;
}

void register_params(rizi::PluginInternal& plugin, int nbr_param)
{
	const auto& disc = effect_discrete();
	const auto& fixed = effect_not_morphable();
	for (int i = 0; i < nbr_param; ++i) {
		// The lists hold only for the 100-parameter layout; another count gives plain parameters.
		// At 100, index 5 is discrete but morphable, index 2 the reverse.
		const bool disc_flag = nbr_param == 100 && std::find(disc.begin(), disc.end(), i) != disc.end();
		const bool fixed_flag = nbr_param == 100 && std::find(fixed.begin(), fixed.end(), i) != fixed.end();
		basic::SharedPtr<rizi::NormalizedParamInterface> p(new testsupport::LinearParam(i, disc_flag ? 1 : 0, !fixed_flag));
		p->init(0.5, 0);
		plugin.register_param(p);
	}
}

void ParamDsp::set_values(const float* val_arr, int nbr)
{
	// Takes the smaller count, so neither val_arr nor the registry is indexed past its end.
	const int n = std::min(nbr, get_nbr_param());
	for (int i = 0; i < n; ++i) {
		get_param_ref(i).write_val_norm(val_arr[i]);
	}
}

}  // namespace cordtest
