/*
 * Turns the value of a MIDI modulation source into a parameter offset. When the source moves,
 * mod_value_changed shapes its value with the selected curve, stores the unscaled result in the
 * mapped array, passes the scaled one to the base parameter, then notifies the listeners.
 * do_get_mod later reads that array, per voice in polyphonic mode. The array length must match the
 * mode: one slot in mono, NBR_VOICES + 1 in poly.
 */
#include "lib/rizi/MidiModParam.h"

#include "lib/rizi/ModChannel.h"
#include "lib/rizi/ModSource.h"
#include "lib/rizi/NotifiedInterface.h"

#include <cmath>

namespace rizi {

namespace {

double smooth_clamped(double t)
{
	if (t < 0) {
		return 0;
	}
	if (t > 1) {
		return 1;
	}
	return t * t * (3 - 2 * t);
}

double sign_of(double y)
{
	return (y > 0) ? 1.0 : ((y < 0) ? -1.0 : 0.0);
}

}  // namespace

// Falls back to mono with a single slot, so set_poly_mode(true) has to come after this call.
void MidiModParam::init(double val, int tag)
{
	NormalizedParamInterface::init(val, tag);
	update_midi_dest_name();
	_dest.set_container(this);
	_poly_flag = false;
	if (_nbr_mapped != 1) {
		_mapped_arr.reset(new float[1]);
		_nbr_mapped = 1;
	}
	_mapped_arr[0] = 0;
}

void MidiModParam::update_midi_dest_name()
{
	char name[256];
	name[0] = '\0';
	get_name(name, sizeof(name));
	_dest.set_name(name);
}

void MidiModParam::set_poly_mode(bool poly_flag)
{
	_poly_flag = poly_flag;
	const int wanted = poly_flag ? NBR_VOICES + 1 : 1;
	if (wanted != _nbr_mapped) {
		_mapped_arr.reset(new float[size_t(wanted)]);
		_nbr_mapped = wanted;
	}
	// Needed even when the size is unchanged, to drop old values; a fresh float array also starts
	// uninitialised.
	clear_mapped();
}

void MidiModParam::set_curve(int curve)
{
	_curve = curve;
	if (_mod_notified_ptr != nullptr) {
		_mod_notified_ptr->notify(*this);
	}
}

void MidiModParam::set_sensibility(float sensitivity)
{
	_sensitivity = sensitivity;
	if (_mod_notified_ptr != nullptr) {
		_mod_notified_ptr->notify(*this);
	}
}

// Curves 0 to 12 work on x directly; 13 to 25 are their bipolar counterparts, shaping the distance
// from the centre x = 0.5 and restoring the sign. The unsigned cast sends a negative curve to the
// default, which gives 0.
float MidiModParam::map_mod(float x_flt) const
{
	const double x = x_flt;
	const double y = 2 * x - 1;
	const double s = sign_of(y);
	const double a = std::fabs(y);
	const double k = 32.0 / 3;
	double r = 0;
	switch (unsigned(_curve)) {
	case 0: r = x; break;
	case 1: r = 1 - (x - 1) * (x - 1); break;
	case 2: {
		const double d = (x - 1) * (x - 1);
		r = 1 - d * d;
	} break;
	case 3: r = x * x; break;
	case 4: r = x * x * x * x; break;
	case 5: r = x * x * (3 - 2 * x); break;
	// Flat up to x = 0.375 and from 0.625 on: 4 * 0.375 - 1.5 = 0 and 4 * 0.625 - 1.5 = 1.
	case 6: r = smooth_clamped(4 * x - 1.5); break;
	case 7: r = smooth_clamped(4 * x); break;
	case 8: r = smooth_clamped(4 * x - 3); break;
	case 9: r = std::floor(4 * x) * 0.25; break;
	case 10: r = std::floor(16 * x) * 0.0625; break;
	case 11: r = std::floor(k * x) * 0.09375; break;
	// Sawtooth repeating every 12 steps of 1/128: x = 0.5 gives 64, 64 mod 12 = 4, result 1/3.
	case 12: r = std::fmod(std::floor(128 * x), 12.0) / 12; break;
	case 13: r = y; break;
	case 14: r = s * (1 - (a - 1) * (a - 1)); break;
	case 15: {
		const double d = (a - 1) * (a - 1);
		r = s * (1 - d * d);
	} break;
	case 16: r = s * a * a; break;
	case 17: r = s * a * a * a * a; break;
	case 18: r = s * a * a * (3 - 2 * a); break;
	case 19: r = s * smooth_clamped(4 * a - 1.5); break;
	case 20: r = s * smooth_clamped(4 * a); break;
	case 21: r = s * smooth_clamped(4 * a - 3); break;
	case 22: r = std::floor(4 * x) * 0.5 - 1; break;
	case 23: r = std::floor(16 * x) * 0.125 - 1; break;
	case 24: r = std::floor(k * x) * 0.1875 - 1; break;
	case 25: r = std::fmod(std::floor(128 * x), 12.0) / 6 - 1; break;
	default: r = 0; break;
	}
	return float(r);
}

void MidiModParam::clear_mapped()
{
	for (int i = 0; i < _nbr_mapped; ++i) {
		_mapped_arr[size_t(i)] = 0;
	}
}

void MidiModParam::mod_value_changed(ModDest* /*dest_ptr*/)
{
	ModChannel* channel_ptr = _dest.get_channel();
	if (channel_ptr == nullptr) {
		clear_mapped();
		set_mod_field(0);
	} else {
		const ModSource* source_ptr = channel_ptr->use_source();
		const float x = (source_ptr != nullptr) ? source_ptr->get_val() : 0.0f;
		const int voice = (source_ptr != nullptr) ? source_ptr->get_voice() : -1;
		const float v = map_mod(x);
		const float m = v * _sensitivity;
		_last_voice_flag = (voice >= 0);
		if (_nbr_mapped > 0) {
			if (!_poly_flag) {
				_mapped_arr[0] = v;
			} else {
				if (voice >= 0 && voice < NBR_VOICES) {
					_mapped_arr[size_t(voice)] = v;
				}
				// The extra last slot follows every change, with or without a voice.
				_mapped_arr[NBR_VOICES] = v;
			}
		}
		set_mod_field(m);
	}
	set_val();
	notify_listener();
	if (_mod_notified_ptr != nullptr) {
		_mod_notified_ptr->notify(*this);
	}
}

void MidiModParam::dest_connection_changed(ModDest* /*dest_ptr*/)
{
	clear_mapped();
	set_mod_field(0);
	set_val();
	notify_listener();
}

// Sensitivity is applied on reading, so a new setting also affects values already stored. A voice
// outside 0..127, or a latest change without a voice, gets the last slot.
float MidiModParam::do_get_mod(int voice) const
{
	if (_nbr_mapped <= 0) {
		return 0;
	}
	if (!_poly_flag) {
		return _mapped_arr[0] * _sensitivity;
	}
	if (_last_voice_flag && voice >= 0 && voice < NBR_VOICES) {
		return _mapped_arr[size_t(voice)] * _sensitivity;
	}
	return _mapped_arr[NBR_VOICES] * _sensitivity;
}

}  // namespace rizi
