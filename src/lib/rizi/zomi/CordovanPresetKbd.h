// The three key algorithms that morph the effect towards the preset of a key.
//
//   CordovanPresetKbd ("Morphing"): a held key morphs to its preset; on a release the highest
//   key still held wins; releasing the last key stops the morph where it is.
//   CordovanPresetBfKbd ("Morphing BF"): the same, but the first key of a chord stores the
//   current sound and releasing the last key morphs back to it.
//   CordovanPresetTrigKbd ("Morphing trig"): a press morphs to the key's preset and latches
//   the key; pressing the latched key again stops the morph.
//
// Key k selects program k of the bank; keys without a usable program do nothing.
// Audio thread, apart from init, restore and the sample rate.
#pragma once

#include "lib/rizi/BankManager.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/zomi/Keyboard.h"
#include "lib/rizi/zomi/ZomiAlgoBase.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

namespace rizi {

// Shared key handling of "Morphing" and "Morphing BF".
template <int N>
class CordovanPresetKbdCommon : public virtual ZomiAlgoBase {
public:
	const Keyboard& use_keyboard() const { return _kbd; }
	float get_last_velocity() const { return _last_velo; }

protected:
	void do_set_sample_freq(float /*fs*/) override {}
	void do_tick(long /*nbr_spl*/) override {}
	void do_send_modifier(float /*val*/) override {}
	void do_reset() override { _kbd.all_notes_off(); }
	int do_get_key_range() const override { return N; }
	void do_activate(bool /*flag*/) override {}
	void do_restore() override {}

	bool is_key_valid(int key) const { return key >= 0 && key < _toolkit.use_bank()->get_nbr_prog(); }

	void morph_to_preset(int key, float t)
	{
		_toolkit.use_morph()->do_start((*_toolkit.use_bank())[key], t);
		_toolkit.use_led()->morph_to(key, t);
	}

	// Steps common to both key-downs, after the time is known.
	void press_key(int key, float velocity, float t)
	{
		if (!is_preset_usable(*_toolkit.use_bank(), key)) {
			return;
		}
		_last_velo = velocity;
		morph_to_preset(key, t);
		if (!_kbd.is_note_on(key)) {
			_kbd._core.set_note(key, true);
			++_kbd._trig_count;
		}
		_kbd._active_mono_note = key;
	}

	// Clears the key; false when the key is outside the bank (nothing done).
	bool release_key(int key)
	{
		if (!is_key_valid(key)) {
			return false;
		}
		if (_kbd.is_note_on(key)) {
			_kbd._core.set_note(key, false);
			--_kbd._trig_count;
		}
		_kbd._active_mono_note = _kbd.find_highest_note_on();
		return true;
	}

	// Morphs to the highest key still held.
	void morph_to_highest()
	{
		const int h = _kbd.find_highest_note_on();
		if (is_preset_usable(*_toolkit.use_bank(), h)) {
			morph_to_preset(h, compute_morph_time(_last_velo));
		}
	}

	Keyboard _kbd;
	float _last_velo = 0;
};

template <int N>
class CordovanPresetKbd : public CordovanPresetKbdCommon<N> {
	typedef CordovanPresetKbdCommon<N> Inherited;

protected:
	void do_init() override {}

	void do_send_key_down(int key, float velocity) override
	{
		const float t = this->compute_morph_time(velocity);
		this->press_key(key, velocity, t);
	}

	void do_send_key_up(int key, float /*velocity*/) override
	{
		if (!this->release_key(key)) {
			return;
		}
		if (this->_kbd._trig_count <= 0) {
			this->_toolkit.use_morph()->do_stop();
			this->_toolkit.use_led()->stop();
			return;
		}
		this->morph_to_highest();
	}
};

template <int N>
class CordovanPresetBfKbd : public CordovanPresetKbdCommon<N> {
public:
	const ProgramSlot& use_stored_state() const { return _stored; }

protected:
	void do_init() override
	{
		_stored.reserve_nbr_param(this->_toolkit.use_dsp()->get_nbr_param());
	}

	void do_send_key_down(int key, float velocity) override
	{
		const float t = this->compute_morph_time(velocity);
		if (this->_kbd._trig_count <= 0) {
			this->_toolkit.use_dsp()->get_program_parameters(_stored);
		}
		this->press_key(key, velocity, t);
	}

	void do_send_key_up(int key, float /*velocity*/) override
	{
		if (!this->release_key(key)) {
			return;
		}
		const float t = this->compute_morph_time(this->_last_velo);
		if (this->_kbd._trig_count <= 0) {
			// Nothing was captured yet: there is no state to go back to.
			if (_stored.get_nbr_param() > 0) {
				this->_toolkit.use_morph()->do_start(_stored, t);
				static const ZomiLedMgrInterface::LedValue all_dark[1] = {{0, 0.0f}};
				this->_toolkit.use_led()->morph_to(all_dark, t, 1);
			}
			return;
		}
		this->morph_to_highest();
	}

private:
	ProgramSlot _stored;
};

template <int N>
class CordovanPresetTrigKbd : public virtual ZomiAlgoBase {
public:
	int get_latched_key() const { return _latched_key; }

protected:
	void do_set_sample_freq(float /*fs*/) override {}
	void do_tick(long /*nbr_spl*/) override {}
	void do_send_modifier(float /*val*/) override {}
	void do_reset() override { _latched_key = -1; }
	int do_get_key_range() const override { return N; }
	void do_activate(bool /*flag*/) override {}
	void do_init() override {}
	void do_restore() override {}

	void do_send_key_down(int key, float velocity) override
	{
		if (key == _latched_key) {
			_latched_key = -1;
			_toolkit.use_morph()->do_stop();
			_toolkit.use_led()->stop();
			return;
		}
		if (!is_preset_usable(*_toolkit.use_bank(), key)) {
			return;
		}
		_latched_key = key;
		const float t = compute_morph_time(velocity);
		_toolkit.use_morph()->do_start((*_toolkit.use_bank())[key], t);
		_toolkit.use_led()->morph_to(key, t);
	}

	void do_send_key_up(int /*key*/, float /*velocity*/) override {}

private:
	int32_t _latched_key = -1;
};

}  // namespace rizi
