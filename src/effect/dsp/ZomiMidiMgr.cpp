/*
 * Builds seven key algorithms once and switches between them by mode number, so a mode change
 * needs no construction. They are wired in init, which hands each one the shared toolkit, gives
 * the mutation modes their checker, and only then initialises them. Sample rate and morph time go
 * to the algorithms whether or not they are current, which keeps an idle one ready for its turn.
 * The shared preset mutator is filled with one rule per parameter, and restore takes the
 * algorithms down before the toolkit they were given.
 */
#include "effect/dsp/ZomiMidiMgr.h"

#include "effect/dsp/MutatorParamBandFreq.h"
#include "effect/dsp/MutatorParamBias.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ParamMutatorConst.h"
#include "lib/rizi/ParamMutatorDefault.h"
#include "lib/rizi/zomi/CordovanMutate.h"
#include "lib/rizi/zomi/CordovanPresetKbd.h"
#include "lib/rizi/zomi/CordovanPresetSeqCore.h"
#include "lib/rizi/zomi/ParamMutatorDefaultInt.h"
#include "lib/rizi/zomi/ZomiAlgoBase.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include <initializer_list>

// Indexed by Mode, so the order must follow the enum: mode 3 reads "Morphing trig".
const char* const ZomiMidiMgr::MODE_NAME_0[Mode_NBR_ELT] = {
	"Morphing", "Morphing BF", "Morphing seq", "Morphing trig", "Morph seq trig", "Mutate",
	"Mut Part"};

namespace {

typedef basic::SharedPtr<rizi::ZomiAlgoInterface> AlgoSPtr;

// Gives null for an empty slot as well as for an algorithm not built on ZomiAlgoBase, so callers
// need a single test.
rizi::ZomiAlgoBase* as_base(const AlgoSPtr& algo)
{
	return dynamic_cast<rizi::ZomiAlgoBase*>(algo.get());
}

}  // namespace

ZomiMidiMgr::ZomiMidiMgr()
{
	_algo_arr[Mode_MORPH] = AlgoSPtr(new rizi::CordovanPresetKbd<NBR_KEYS>);
	_algo_arr[Mode_MORPH_BF] = AlgoSPtr(new rizi::CordovanPresetBfKbd<NBR_KEYS>);
	_algo_arr[Mode_TRIG] = AlgoSPtr(new rizi::CordovanPresetTrigKbd<NBR_KEYS>);
	_algo_arr[Mode_SEQ] = AlgoSPtr(new rizi::CordovanPresetSeqKbd(NBR_KEYS));
	_algo_arr[Mode_SEQ_TRIG] = AlgoSPtr(new rizi::CordovanPresetSeqTrigKbd(NBR_KEYS));
	_algo_arr[Mode_MUTATE] = AlgoSPtr(new rizi::CordovanMutate(NBR_PARAM));
	_algo_arr[Mode_MUT_PART] = AlgoSPtr(new rizi::CordovanMutatePart(NBR_PARAM));
}

ZomiMidiMgr::~ZomiMidiMgr() = default;

// The manager keeps ownership; a mode outside 0 to 6 gives null.
rizi::ZomiAlgoInterface* ZomiMidiMgr::use_algo(int mode) const
{
	return (mode >= 0 && mode < Mode_NBR_ELT) ? _algo_arr[mode].get() : nullptr;
}

void ZomiMidiMgr::init(rizi::DspInterface& dsp, rizi::PMorpherCmdInterface& morph,
                       rizi::BankManager& bank, rizi::ZomiLedMgrDspInterface& led)
{
	// Must come first: init_mutator asks the toolkit for the processor to find the discrete
	// parameters.
	_toolkit.init(dsp, bank, morph, _preset_mutator, led);
	init_mutator();
	for (const AlgoSPtr& algo : _algo_arr) {
		rizi::ZomiAlgoBase* base_ptr = as_base(algo);
		if (base_ptr != nullptr) {
			base_ptr->set_toolkit(_toolkit);
		}
	}
	// The checker is handed over here, so one set after init does not reach the algorithms until
	// init runs again.
	auto* mutate_ptr = dynamic_cast<rizi::CordovanMutate*>(_algo_arr[Mode_MUTATE].get());
	if (mutate_ptr != nullptr) {
		mutate_ptr->set_consistency(*_consistency_ptr);
	}
	auto* mut_part_ptr = dynamic_cast<rizi::CordovanMutatePart*>(_algo_arr[Mode_MUT_PART].get());
	if (mut_part_ptr != nullptr) {
		mut_part_ptr->set_consistency(*_consistency_ptr);
		mut_part_ptr->set_zone_selector(_zone_sel);
	}
	// A separate pass, because an algorithm's init may run only once its toolkit, checker and zone
	// selector are in place.
	for (const AlgoSPtr& algo : _algo_arr) {
		rizi::ZomiAlgoBase* base_ptr = as_base(algo);
		if (base_ptr != nullptr) {
			base_ptr->init();
		}
	}
	// The mode stays unset, so that the first set_mode switches whatever its value.
	make_algo_current(*_algo_arr[Mode_MORPH_BF]);
}

void ZomiMidiMgr::restore()
{
	for (const AlgoSPtr& algo : _algo_arr) {
		rizi::ZomiAlgoBase* base_ptr = as_base(algo);
		if (base_ptr != nullptr) {
			base_ptr->restore();
		}
	}
	_toolkit.restore();
	// Forgetting the mode lets the next set_mode go through even when it asks for the mode used
	// before.
	_mode = -1;
}

// The passes run from general to specific and the last write wins. Entry 43, for example, first
// gets the default rule, then the integer rule if the processor declares it discrete, and in the
// end the bounded rule regardless. Moving a pass changes the outcome. Entries of a group share one
// mutator object, so a setting made on it holds for the whole group.
void ZomiMidiMgr::init_mutator()
{
	typedef basic::SharedPtr<rizi::ParamMutatorInterface> MutSPtr;
	MutSPtr* entry_arr = _preset_mutator.use_list()._mutator_arr;

	const MutSPtr mut_default(new rizi::ParamMutatorDefault);
	for (int i = 0; i < NBR_PARAM; ++i) {
		entry_arr[i] = mut_default;
	}

	const MutSPtr mut_const(new rizi::ParamMutatorConst);
	for (int i : {2, 3, 4, 38, 55, 72, 89}) {
		entry_arr[i] = mut_const;
	}

	// Discrete parameters, as the audio object declares them.
	const MutSPtr mut_int(new rizi::ParamMutatorDefaultInt);
	rizi::DspInterface* dsp_ptr = _toolkit.use_dsp();
	const int nbr_dsp_param = (dsp_ptr != nullptr) ? dsp_ptr->get_nbr_param() : 0;
	// Bounded by both counts: with 90 processor parameters, entries 90 to 99 keep their earlier
	// rule.
	for (int i = 0; i < NBR_PARAM && i < nbr_dsp_param; ++i) {
		if (dsp_ptr->get_param_ref(i).get_range_type() == 1) {
			entry_arr[i] = mut_int;
		}
	}

	const MutSPtr mut_bias(new MutatorParamBias);
	for (int i : {36, 53, 70, 87}) {
		entry_arr[i] = mut_bias;
	}

	// The plain pointer stays only to reach the setters of the concrete type; mut_vol owns the
	// object.
	auto* vol_ptr = new rizi::ParamMutatorDefault;
	const MutSPtr mut_vol(vol_ptr);
	vol_ptr->set_mutation_probability(0.4f);
	vol_ptr->set_min_max(0.25f, 0.75f);
	for (int i : {43, 60, 77, 94}) {
		entry_arr[i] = mut_vol;
	}

	const MutSPtr mut_freq(new MutatorParamBandFreq);
	for (int i : {13, 14, 15}) {
		entry_arr[i] = mut_freq;
	}
}

void ZomiMidiMgr::do_set_mode(int mode)
{
	if (mode == _mode || mode < 0 || mode >= Mode_NBR_ELT) {
		return;
	}
	// Recorded before the slot is tested, so do_get_mode reports the requested mode even if its
	// slot is empty.
	_mode = mode;
	rizi::ZomiAlgoInterface* algo_ptr = _algo_arr[mode].get();
	if (algo_ptr == nullptr) {
		return;
	}
	make_algo_current(*algo_ptr);
	if (_toolkit.use_led() != nullptr) {
		_toolkit.use_led()->reset_async(-1);
	}
}

int ZomiMidiMgr::do_get_mode_name(int mode, char* name_0, int len) const
{
	// An unknown mode yields an empty name, and the return value is still 0.
	const char* src_0 = (mode >= 0 && mode < Mode_NBR_ELT) ? MODE_NAME_0[mode] : "";
	basic::strncpy_0(name_0, src_0, len);
	return 0;
}

void ZomiMidiMgr::do_set_sample_freq(float fs)
{
	for (const AlgoSPtr& algo : _algo_arr) {
		if (algo.is_valid()) {
			algo->set_sample_freq(fs);
		}
	}
}

void ZomiMidiMgr::do_set_sensitivity(float s)
{
	ZomiAlgoMgrMixin::do_set_sensitivity(s);
	// The mutation modes keep their own sensibility.
	for (int m = Mode_MORPH; m <= Mode_SEQ_TRIG; ++m) {
		// The loop relies on the enum keeping the morphing modes together at 0 to 4.
		rizi::ZomiAlgoBase* base_ptr = as_base(_algo_arr[m]);
		if (base_ptr != nullptr) {
			base_ptr->set_sensibility(s);
		}
	}
}

void ZomiMidiMgr::do_set_max_morph_time(float t)
{
	ZomiAlgoMgrMixin::do_set_max_morph_time(t);
	for (const AlgoSPtr& algo : _algo_arr) {
		rizi::ZomiAlgoBase* base_ptr = as_base(algo);
		if (base_ptr != nullptr) {
			base_ptr->set_max_morph_time(t);
		}
	}
}
