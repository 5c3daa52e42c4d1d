/*
 * Owns the hidden-parameter manager and the key LED manager through raw pointers, from init_zomi()
 * to restore_zomi(). The tick, tempo and sample rate hooks test the pointer they use and do
 * nothing outside that span. The use_led_mgr accessors make no such test and need a live manager.
 */
#include "lib/rizi/zomi/ZomiDspPart.h"

#include "lib/rizi/zomi/ZomiLedMgr.h"
#include "lib/rizi/zomi/ZomiParamMgr.h"

namespace rizi {

// Defined here because delete needs the complete manager types, which the header only declares.
ZomiDspPart::~ZomiDspPart()
{
	free_zomi();
}

void ZomiDspPart::free_zomi()
{
	delete _led_mgr_ptr;
	_led_mgr_ptr = nullptr;
	delete _param_mgr_ptr;
	_param_mgr_ptr = nullptr;
}

void ZomiDspPart::init_zomi(ZomiAlgoMgrMultiInterface& mgr, int offset_default, bool offset_loop)
{
	// A repeated init drops the previous pair first, so it doesn't leak.
	free_zomi();
	try {
		_param_mgr_ptr = new ZomiParamMgr(mgr);
		_led_mgr_ptr = new ZomiLedMgr<NBR_KEYS>;
		_led_mgr_ptr->init();
		_param_mgr_ptr->init(*this, use_hp_dsp_mgr(), offset_default, offset_loop);
	} catch (...) {
		// Whichever step throws, both pointers end up null and the caller gets the exception.
		free_zomi();
		throw;
	}
}

void ZomiDspPart::apply_zomi_state()
{
	if (_param_mgr_ptr != nullptr) {
		_param_mgr_ptr->tick();
	}
}

void ZomiDspPart::tick_zomi(int nbr_spl)
{
	if (_param_mgr_ptr != nullptr) {
		_param_mgr_ptr->tick();
	}
	if (_led_mgr_ptr != nullptr) {
		_led_mgr_ptr->tick(nbr_spl);
	}
}

void ZomiDspPart::restore_zomi()
{
	if (_param_mgr_ptr != nullptr) {
		_param_mgr_ptr->restore();
	}
	if (_led_mgr_ptr != nullptr) {
		_led_mgr_ptr->restore();
	}
	free_zomi();
}

void ZomiDspPart::set_sample_freq_zomi(float fs)
{
	if (_led_mgr_ptr != nullptr) {
		_led_mgr_ptr->set_sample_freq(fs);
	}
}

void ZomiDspPart::update_tempo_zomi()
{
	if (_param_mgr_ptr != nullptr) {
		_param_mgr_ptr->update_time();
	}
}

ZomiLedMgrInterface& ZomiDspPart::use_led_mgr()
{
	return *_led_mgr_ptr;
}

const ZomiLedMgrInterface& ZomiDspPart::use_led_mgr() const
{
	return *_led_mgr_ptr;
}

ZomiLedMgrDspInterface& ZomiDspPart::use_led_mgr_dsp()
{
	return *_led_mgr_ptr;
}

}  // namespace rizi
