// The audio object's parameter registry: parameters registered in index order, read back by
// index. Also the LFO and tempo parameter registries, the plug-in's time unit and the per-user
// preference path.
//
// Registration happens in init on the main thread; afterwards the lists are only read until
// restore.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/TimeUnit.h"

#include <string>
#include <vector>

namespace rizi {

class FullLfoParamBase;
class LfoParamBase;
class MidiModParam;
class NormalizedParamInterface;
class TempoParamBase;

class PluginInternal : public virtual DspInterface {
public:
	PluginInternal() = default;
	// Out of line: the parameter list holds a type this header only declares.
	~PluginInternal() override;

	virtual void register_param(basic::SharedPtr<NormalizedParamInterface> param);
	virtual void register_lfo(FullLfoParamBase& lfo);
	virtual void register_lfo(LfoParamBase& lfo);
	virtual long get_nbr_lfo() const { return long(_lfo_list.size()); }
	virtual LfoParamBase& use_lfo(long index) { return *_lfo_list[size_t(index)]; }
	virtual const LfoParamBase& use_lfo(long index) const { return *_lfo_list[size_t(index)]; }
	virtual void register_tempo(TempoParamBase& tempo);
	virtual TimeUnit& get_time_unit() { return _time_unit; }
	virtual void update_tempo_lfos();
	// "Quarnel/" and the plug-in name: the key path of the per-user preferences.
	virtual std::string get_pref_path() const;

	int get_next_param_id() const { return _nbr_param; }
	// The registered parameter at index seen as a MIDI modulation parameter, or null.
	MidiModParam* use_midi_mod_param(int index) const { return _midi_mod_list[size_t(index)]; }
	// The registered parameter at index; the index must be below get_next_param_id().
	NormalizedParamInterface& use_registered_param(int index) const { return *_param_list[size_t(index)]; }

	void restore_plugin_internal();

protected:
	void do_get_program_parameters(ProgramSlot& prog) override;

private:
	std::vector<basic::SharedPtr<NormalizedParamInterface>> _param_list;
	std::vector<FullLfoParamBase*> _full_lfo_list;
	std::vector<TempoParamBase*> _tempo_list;
	std::vector<LfoParamBase*> _lfo_list;
	std::vector<MidiModParam*> _midi_mod_list;
	int _nbr_param = 0;
	TimeUnit _time_unit;
};

}  // namespace rizi
