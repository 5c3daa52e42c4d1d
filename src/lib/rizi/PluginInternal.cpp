/*
 * Keeps the lists of parameters, LFOs and tempos that the audio object registers, and works on
 * them as a group. Registration order gives each parameter its index, which programs use as well.
 */
#include "lib/rizi/PluginInternal.h"

#include "lib/rizi/LfoParamBase.h"
#include "lib/rizi/MidiModParam.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"

namespace rizi {

PluginInternal::~PluginInternal() = default;

void PluginInternal::register_param(basic::SharedPtr<NormalizedParamInterface> param)
{
	_param_list.push_back(param);
	// Null for a parameter of another type, so both lists keep the same indexes.
	_midi_mod_list.push_back(dynamic_cast<MidiModParam*>(param.get()));
	++_nbr_param;
}

void PluginInternal::register_lfo(FullLfoParamBase& lfo)
{
	// Only the address is kept: the LFO must stay alive until restore_plugin_internal.
	_full_lfo_list.push_back(&lfo);
}

void PluginInternal::register_lfo(LfoParamBase& lfo)
{
	_lfo_list.push_back(&lfo);
}

void PluginInternal::register_tempo(TempoParamBase& tempo)
{
	_tempo_list.push_back(&tempo);
}

void PluginInternal::update_tempo_lfos()
{
	for (FullLfoParamBase* lfo_ptr : _full_lfo_list) {
		lfo_ptr->update_from_tempo();
	}
}

std::string PluginInternal::get_pref_path() const
{
	return "Quarnel/" + get_string_property("plugin_name");
}

void PluginInternal::restore_plugin_internal()
{
	// Swapping with an empty vector also gives up the storage, which clear() would keep, and drops
	// the shared references.
	std::vector<basic::SharedPtr<NormalizedParamInterface>>().swap(_param_list);
	std::vector<FullLfoParamBase*>().swap(_full_lfo_list);
	std::vector<TempoParamBase*>().swap(_tempo_list);
	std::vector<LfoParamBase*>().swap(_lfo_list);
	std::vector<MidiModParam*>().swap(_midi_mod_list);
	_nbr_param = 0;
}

void PluginInternal::do_get_program_parameters(ProgramSlot& prog)
{
	// The slot is sized before its entries are written by index.
	prog.set_nbr_param(_nbr_param);
	for (int i = 0; i < _nbr_param; ++i) {
		prog[i] = _param_list[size_t(i)]->get_val_norm();
	}
}

}  // namespace rizi
