// The morpher's host refresh: a background job that, while a morph runs, sends every
// parameter whose normalised value changed since its previous pass to the host control only
// (priority 160), since the morpher itself writes the plug-in side only. The audio thread
// tells it when a morph starts and ends through a lock-free ring of one-word messages.
#pragma once

#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/BkgInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <cstdint>

namespace rizi {

enum PMorpherBkgMsg : int32_t {
	PMorpherBkgMsg_START = 0,
	PMorpherBkgMsg_END = 1
};

class PMorpherBkgPort {
public:
	static constexpr long NBR_SLOTS = 128;  // at most 127 messages wait

	PMorpherBkgPort()
	: _fifo(NBR_SLOTS)
	{}
	virtual ~PMorpherBkgPort() = default;

	basic::LockFreeRingFifo<PMorpherBkgMsg> _fifo;
};

class PMorpherBkg : public BkgInterface {
public:
	enum State : int32_t {
		State_MORPHING = 0,
		State_ENDING = 1,
		State_IDLE = 2
	};

	static constexpr int PRIORITY = 160;

	PMorpherBkg() = default;
	~PMorpherBkg() override = default;

	// Main thread; the audio object must be set before.
	void init();
	void restore();
	// Audio thread: allocation-free; a message that finds the ring full is dropped.
	void send_message(PMorpherBkgMsg msg);
	// Main thread.
	void read_queue();
	void refresh_internal();
	void refresh_host();

	int32_t get_state() const { return _state; }
	bool is_refresh_requested() const { return _refresh_req_flag; }
	const ProgramSlot& use_shadow() const { return _shadow; }

protected:
	void do_process() override;
	DspInterface* do_get_dsp() const override { return _dsp_ptr; }
	void do_set_dsp(DspInterface& dsp) override { _dsp_ptr = &dsp; }

private:
	PMorpherBkgPort _port;
	int32_t _state = State_IDLE;
	DspInterface* _dsp_ptr = nullptr;
	ProgramSlot _shadow;
	bool _refresh_req_flag = false;
};

}  // namespace rizi
