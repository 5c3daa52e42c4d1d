/*
 * Turns MIDI events into calls on the current key algorithm. A note passes filter_note() first,
 * then get_note_offset() gives the key to send. Both use the key range cached by
 * make_algo_current(), and without a current algorithm events and ticks have no effect on keys.
 * Setters that alter which notes get through reset the algorithm before storing the new value.
 */
#include "lib/rizi/zomi/ZomiAlgoMgrMixin.h"

#include "lib/rizi/zomi/ZomiAlgoInterface.h"

namespace rizi {

namespace {

constexpr int MIDI_STATUS_CC = 11;
constexpr int MIDI_CC_MOD_WHEEL = 1;
constexpr int MIDI_CC_ALL_SOUND_OFF = 120;
constexpr int MIDI_CC_ALL_NOTES_OFF = 123;

}  // namespace

bool ZomiAlgoMgrMixin::filter_note(int chn, int note) const
{
	// A negative channel on either side matches any channel.
	const bool chn_ok = _active_flag && (chn < 0 || _channel < 0 || chn == _channel);
	// The range is -1 until an algorithm is made current, so no note passes before that, even when
	// looping.
	if (!chn_ok || _key_range < 1) {
		return false;
	}
	if (_kbd_loop_flag) {
		return true;
	}
	const int key = note - _base_key;
	return key >= 0 && key < _key_range;
}

int ZomiAlgoMgrMixin::get_note_offset(int note) const
{
	int key = note - _base_key;
	if (_kbd_loop_flag && _key_range > 0) {
		// The remainder keeps the sign of key, hence the correction: with base key 60 and 12 keys,
		// note 59 gives -1, then 11.
		key %= _key_range;
		if (key < 0) {
			key += _key_range;
		}
	}
	return key;
}

void ZomiAlgoMgrMixin::make_algo_current(ZomiAlgoInterface& algo)
{
	// The old algorithm is deactivated before the new one is activated, so the two are not active
	// together through this path. Passing the current one again turns it off and on.
	if (_cur_algo_ptr != nullptr) {
		_cur_algo_ptr->activate(false);
	}
	_cur_algo_ptr = &algo;
	// The range is read only here; an algorithm whose range changes later must be made current
	// again.
	_key_range = algo.get_key_range();
	algo.activate(true);
}

void ZomiAlgoMgrMixin::reset_cur_algo()
{
	if (_cur_algo_ptr != nullptr) {
		_cur_algo_ptr->reset();
	}
}

void ZomiAlgoMgrMixin::do_set_time_stamp(long /*time_stamp*/)
{
	// Events reach this receiver at their time already.
}

int ZomiAlgoMgrMixin::do_send_midi_note_on(int chn, int note, float /*pitch*/, float /*pitch2*/,
                                           float velo, bool flag)
{
	if (!flag || _cur_algo_ptr == nullptr || !filter_note(chn, note)) {
		return RET_IGNORED;
	}
	_cur_algo_ptr->send_key_down(get_note_offset(note), velo);
	return RET_CONSUMED;
}

int ZomiAlgoMgrMixin::do_send_midi_note_off(int chn, int note, float velo)
{
	if (_cur_algo_ptr == nullptr || !filter_note(chn, note)) {
		return RET_IGNORED;
	}
	_cur_algo_ptr->send_key_up(get_note_offset(note), velo);
	return RET_CONSUMED;
}

int ZomiAlgoMgrMixin::do_send_midi_cc(int chn, int ctrl, int val)
{
	const bool chn_ok = (_channel == -1 || chn == -1 || chn == _channel);
	if (!chn_ok || ctrl != MIDI_CC_MOD_WHEEL || _cur_algo_ptr == nullptr) {
		return RET_IGNORED;
	}
	// Asked before the wheel value is sent, since handling that value could change the answer.
	const bool capture_flag = _cur_algo_ptr->is_capturing_modifier();
	_cur_algo_ptr->send_modifier(float(val) / 128.0f);
	return capture_flag ? RET_CONSUMED : RET_HANDLED;
}

int ZomiAlgoMgrMixin::do_send_midi_chn_cmd(int /*chn*/, int cmd, int data1, int /*data2*/)
{
	if (cmd == MIDI_STATUS_CC
	    && (data1 == MIDI_CC_ALL_SOUND_OFF || data1 == MIDI_CC_ALL_NOTES_OFF)) {
		reset_cur_algo();
	}
	return RET_HANDLED;
}

int ZomiAlgoMgrMixin::do_send_midi_reset()
{
	reset_cur_algo();
	return RET_HANDLED;
}

void ZomiAlgoMgrMixin::do_tick(long nbr_spl)
{
	if (_cur_algo_ptr != nullptr) {
		_cur_algo_ptr->tick(nbr_spl);
	}
}

void ZomiAlgoMgrMixin::do_set_activity(bool flag)
{
	// Once inactive, filter_note() turns note-offs away too, so held keys must be released now.
	if (_active_flag && !flag) {
		reset_cur_algo();
	}
	_active_flag = flag;
}

// A change of the key mapping would leave the keys held under the old mapping stuck: their
// releases no longer reach the algorithm.
void ZomiAlgoMgrMixin::do_set_base_key(int key)
{
	if (key != _base_key) {
		reset_cur_algo();
	}
	_base_key = key;
}

void ZomiAlgoMgrMixin::do_set_channel(int chn)
{
	if (chn != _channel) {
		reset_cur_algo();
	}
	_channel = chn;
}

void ZomiAlgoMgrMixin::do_set_kbd_loop(bool flag)
{
	if (flag != _kbd_loop_flag) {
		reset_cur_algo();
	}
	_kbd_loop_flag = flag;
}

}  // namespace rizi
