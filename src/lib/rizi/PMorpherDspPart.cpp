/*
 * Owns the morpher and its background job, and ties both to the audio object that this class is
 * part of. init_morpher must run before a morph can start, since the morpher ignores do_start and
 * do_tick while it has no audio object. The change frequency is kept as text in a persistent key
 * list, read at init and written on each change.
 */
#include "lib/rizi/PMorpherDspPart.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/PMorpher.h"
#include "lib/rizi/PMorpherBkg.h"
#include "lib/sys/PersistentKeyList.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace rizi {

const char PMorpherDspPart::QUALITY_KEY_0[] = "cordovan_quality";

PMorpherDspPart::PMorpherDspPart(float min_freq, float max_freq)
: _min_freq(min_freq)
, _max_freq(max_freq)
{
	// Both objects are held by unique_ptr until the second exists; if that allocation throws, the
	// first is freed.
	std::unique_ptr<PMorpher> morpher(new PMorpher);
	std::unique_ptr<PMorpherBkg> bkg(new PMorpherBkg);
	_morpher_ptr = morpher.release();
	_bkg_ptr = bkg.release();
}

PMorpherDspPart::~PMorpherDspPart()
{
	delete _morpher_ptr;
	_morpher_ptr = nullptr;
	delete _bkg_ptr;
	_bkg_ptr = nullptr;
}

int PMorpherDspPart::init_morpher()
{
	DspInterface& dsp = *this;
	// The audio object comes first, because the job's init sizes its shadow from the parameter
	// count.
	_bkg_ptr->set_dsp(dsp);
	_bkg_ptr->init();
	_morpher_ptr->init(dsp, *_bkg_ptr);
	_pref_path = get_pref_path();

	// Stays in force when the key exists but its text holds no number, as the load then still
	// returns 0. If the load fails, the midpoint is used: limits of 100 and 500 would give 300.
	float freq = _min_freq;
	if (do_load_morpher_param_freq(freq) == 0) {
		_morpher_ptr->set_param_change_freq(freq);
	} else {
		_morpher_ptr->set_param_change_freq((_max_freq + _min_freq) * 0.5f);
	}
	return 0;
}

void PMorpherDspPart::restore_morpher()
{
	_bkg_ptr->restore();
	_morpher_ptr->restore();
	_pref_path.clear();
}

void PMorpherDspPart::tick_morpher(int nbr_spl)
{
	_morpher_ptr->do_tick(nbr_spl);
}

void PMorpherDspPart::set_sample_freq_morpher(float fs)
{
	_morpher_ptr->set_sample_freq(fs);
}

PMorpherCmdInterface* PMorpherDspPart::use_preset_morpher_cmd()
{
	return _morpher_ptr;
}

const PMorpherCmdInterface* PMorpherDspPart::use_preset_morpher_cmd() const
{
	return _morpher_ptr;
}

void PMorpherDspPart::do_set_param_change_freq(float freq)
{
	_morpher_ptr->set_param_change_freq(freq);
	do_save_morpher_param_freq(freq);
}

float PMorpherDspPart::do_get_param_change_freq() const
{
	return _morpher_ptr->get_param_change_freq();
}

int PMorpherDspPart::do_load_morpher_param_freq(float& freq)
{
	int ret_val = -1;
	try {
		sys::PersistentKeyList keys(_pref_path, false);
		std::string text;
		ret_val = keys.get_key(QUALITY_KEY_0, text);
		if (ret_val == 0) {
			float val = 1.0f;
			if (std::sscanf(text.c_str(), "%f", &val) == 1) {
				// The negated test also sends NaN to the minimum.
				if (!(val >= _min_freq)) {
					val = _min_freq;
				} else if (val > _max_freq) {
					val = _max_freq;
				}
				freq = val;
			}
		}
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::PMorpherDspPart::do_load_morpher_param_freq(): %1%", e.what());
		ret_val = -1;
	}
	return ret_val;
}

void PMorpherDspPart::do_save_morpher_param_freq(float freq)
{
	char text[64];
	const int len = std::snprintf(text, sizeof(text), "%f", freq);
	if (len < 1) {
		return;
	}
	// A failure to save is only logged; the morpher already uses the new frequency.
	try {
		sys::PersistentKeyList keys(_pref_path, false);
		keys.set_key(QUALITY_KEY_0, text);
	} catch (const std::exception& e) {
		QLOG_WARNING("rizi::PMorpherDspPart::do_save_morpher_param_freq(): %1%", e.what());
	}
}

}  // namespace rizi
