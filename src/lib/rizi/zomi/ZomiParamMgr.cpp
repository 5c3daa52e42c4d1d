/*
 * Turns parameter edits into calls on the algorithm manager by way of one flag. Parameter
 * notifications and tempo changes only raise it; the next tick lowers it and pushes the whole
 * parameter set again, so it does not matter which value moved. Until init has run, and again
 * after restore, an update returns without touching the manager.
 */
#include "lib/rizi/zomi/ZomiParamMgr.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/HPInterfaces.h"
#include "lib/rizi/PluginInternal.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/zomi/ZomiAlgoMgrInterface.h"
#include "lib/rizi/zomi/ZomiParams.h"

namespace rizi {

namespace {

int clamp_int(int v, int lo, int hi)
{
	return (v < lo) ? lo : ((v > hi) ? hi : v);
}

}  // namespace

ZomiParamMgr::~ZomiParamMgr() = default;

ZomiParamMgr::ZomiParamMgr(ZomiAlgoMgrMultiInterface& mgr)
: _mgr(mgr)
{
}

void ZomiParamMgr::init(PluginInternal& plugin, HPDspMgrInterface& hp_mgr, int offset_default,
                        bool offset_loop)
{
	_offset_loop_flag = offset_loop;
	_time_unit_ptr = &plugin.get_time_unit();

	_mode = basic::SharedPtr<ParamMKbdMode>(new ParamMKbdMode(_mgr));
	_channel = basic::SharedPtr<ParamMKbdMidiCh>(new ParamMKbdMidiCh);
	// Held through the base interface because the two variants are separate classes; only the loop
	// one can hold -2.
	if (offset_loop) {
		_offset = basic::SharedPtr<NormalizedParamInterface>(new ParamMKbdOffsetLoop);
	} else {
		_offset = basic::SharedPtr<NormalizedParamInterface>(new ParamMKbdOffset);
	}
	_sensitivity = basic::SharedPtr<ParamMKbdSensit>(new ParamMKbdSensit);
	_morph_time = basic::SharedPtr<ParamMKbdTime>(new ParamMKbdTime);

	hp_mgr.register_param(basic::SharedPtr<NormalizedParamInterface>(_mode));
	hp_mgr.register_param(basic::SharedPtr<NormalizedParamInterface>(_channel));
	hp_mgr.register_param(_offset);
	hp_mgr.register_param(basic::SharedPtr<NormalizedParamInterface>(_sensitivity));
	hp_mgr.register_param(basic::SharedPtr<NormalizedParamInterface>(_morph_time));

	// Hooked up before the initial values are set; the store at the end raises the flag whether or
	// not those calls notify.
	for (int i = 0; i < Index_NBR_ELT; ++i) {
		use_param(i)->set_notified(this);
	}

	_mode->init(0.0, 0);
	_channel->init(-1.0, 0);
	_offset->init(double(offset_default), 0);
	_sensitivity->init(1.0, 0);
	_morph_time->init(DEFAULT_MORPH_TIME_BEATS, 0, *_time_unit_ptr);

	// Whatever the owner set on the manager meanwhile, the parameters hold from the first tick.
	_changed_flag.store(true, std::memory_order_release);
}

NormalizedParamInterface* ZomiParamMgr::use_param(int index) const
{
	switch (index) {
	case Index_MODE: return _mode.get();
	case Index_CHANNEL: return _channel.get();
	case Index_OFFSET: return _offset.get();
	case Index_SENSITIVITY: return _sensitivity.get();
	case Index_MORPH_TIME: return _morph_time.get();
	default: return nullptr;
	}
}

void ZomiParamMgr::notify(NotifierInterface& /*notifier*/)
{
	_changed_flag.store(true, std::memory_order_release);
}

void ZomiParamMgr::update_time()
{
	_changed_flag.store(true, std::memory_order_release);
}

void ZomiParamMgr::tick()
{
	// The plain load keeps idle ticks free of an atomic write. The flag is lowered before the
	// values are read, so a change landing during update_param raises it again and is applied at
	// the next tick.
	if (_changed_flag.load(std::memory_order_acquire)
	    && _changed_flag.exchange(false, std::memory_order_acq_rel)) {
		update_param();
	}
}

void ZomiParamMgr::update_param()
{
	if (!_mode.is_valid() || _time_unit_ptr == nullptr) {
		return;
	}
	// Values restored from a state chunk may lie outside their ranges.
	const int nbr_modes = _mode->get_nbr_modes();
	const int m = clamp_int(basic::round_int(_mode->get_val()), 0, (nbr_modes > 0) ? nbr_modes - 1 : 0);
	const int c = clamp_int(basic::round_int(_channel->get_val()), ParamMKbdMidiCh::CH_MIN,
	                        ParamMKbdMidiCh::CH_MAX);
	// Without the loop variant a stored -2 is clamped to -1 and switches the keys off.
	const int o_min = _offset_loop_flag ? ParamMKbdOffsetLoop::VAL_MIN : ParamMKbdOffset::VAL_MIN;
	const int o = clamp_int(basic::round_int(_offset->get_val()), o_min, ZomiKbdOffset::OFFSET_MAX);
	const float s = float(_sensitivity->get_val());
	const float t = float(_time_unit_ptr->convert_beats_to_time(_morph_time->get_val()));

	if (o == -1) {
		_mgr.set_activity(false);
	} else if (o == -2) {
		_mgr.set_activity(true);
		_mgr.set_kbd_loop(true);
	} else {
		// Offset 3, shown as "4", gives base key 36. Mapping and loop state are set before
		// activity, so the manager never turns active with the old mapping.
		_mgr.set_base_key(12 * o);
		_mgr.set_kbd_loop(false);
		_mgr.set_activity(true);
	}
	if (nbr_modes > 0) {
		_mgr.set_mode(m);
	}
	_mgr.set_channel(c);
	_mgr.set_sensitivity(s);
	_mgr.set_max_morph_time(t);
}

void ZomiParamMgr::restore()
{
	_mode.destroy();
	_channel.destroy();
	_offset.destroy();
	_sensitivity.destroy();
	_morph_time.destroy();
	// With this null, a later tick consumes the flag but applies nothing until init runs again.
	_time_unit_ptr = nullptr;
}

}  // namespace rizi
