// Creates the five Cordovan hidden parameters, registers them with the audio object's
// hidden-parameter store and applies them to the algorithm manager, all five at once, at the
// first sub-block after one of them or the tempo changed.
//
// Threads: init, restore, notify (the parameter writers) and update_time on the main thread;
// tick and update_param on the audio thread. The changed flag is the only link between them.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/NotifiedInterface.h"

#include <atomic>

namespace rizi {

class HPDspMgrInterface;
class NormalizedParamInterface;
class ParamMKbdMode;
class ParamMKbdMidiCh;
class ParamMKbdSensit;
class ParamMKbdTime;
class PluginInternal;
class TimeUnit;
class ZomiAlgoMgrMultiInterface;

class ZomiParamMgr : public NotifiedInterface {
public:
	enum Index {
		Index_MODE = 0,
		Index_CHANNEL,
		Index_OFFSET,
		Index_SENSITIVITY,
		Index_MORPH_TIME,

		Index_NBR_ELT
	};

	static constexpr double DEFAULT_MORPH_TIME_BEATS = 2.0;

	explicit ZomiParamMgr(ZomiAlgoMgrMultiInterface& mgr);
	~ZomiParamMgr() override;
	ZomiParamMgr(const ZomiParamMgr&) = delete;
	ZomiParamMgr& operator=(const ZomiParamMgr&) = delete;

	// The parameters take the hidden indices in Index order. They are applied at the first
	// tick, so the manager follows them from the start.
	void init(PluginInternal& plugin, HPDspMgrInterface& hp_mgr, int offset_default, bool offset_loop);
	void notify(NotifierInterface& notifier) override;
	void update_time();
	void tick();
	void update_param();
	void restore();

	bool is_changed() const { return _changed_flag.load(std::memory_order_acquire); }
	bool is_offset_loop() const { return _offset_loop_flag; }
	NormalizedParamInterface* use_param(int index) const;

private:
	ZomiAlgoMgrMultiInterface& _mgr;
	basic::SharedPtr<ParamMKbdMode> _mode;
	basic::SharedPtr<ParamMKbdMidiCh> _channel;
	basic::SharedPtr<NormalizedParamInterface> _offset;
	basic::SharedPtr<ParamMKbdSensit> _sensitivity;
	basic::SharedPtr<ParamMKbdTime> _morph_time;
	std::atomic<bool> _changed_flag{false};
	bool _offset_loop_flag = false;
	TimeUnit* _time_unit_ptr = nullptr;
};

}  // namespace rizi
