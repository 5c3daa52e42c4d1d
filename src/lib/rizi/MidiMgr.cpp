/*
 * Binds MIDI controls to parameters, saves the bindings with the ports, and passes blocks and
 * outgoing messages to the selected devices. The main thread owns the map and gives the audio
 * thread snapshots of it through publish(). When a parameter is armed, autobind_cc_2_param() on
 * the audio thread numbers the new binding, uses it at once from a pending list and sends it
 * through a FIFO; sync_learnt() takes it into the map and publishes, and the number in the
 * snapshot tells the audio thread which pending entries to drop. Entry points on the main thread
 * sync before they use the map.
 */
#include "lib/rizi/MidiMgr.h"

#include "lib/basic/ConfKey.h"
#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/MidiDevInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace rizi {

const char MidiMgr::MIDI_KEY_0[] = "midi";
const char MidiMgr::CONTROL_MAP_KEY_0[] = "control_map";

MidiMgr::MidiMgr()
{
	_audio_snap._list.reserve(256);
}

// Keeps addresses only, so the four objects must outlive their use here. Must precede init(),
// which scans through the selector.
void MidiMgr::connect_obj(MidiReceiverInterface& client, DspInterface& dsp, MidiDevSelectorInterface& selector,
                          PluginCmdInterface& cmd)
{
	_client_ptr = &client;
	_dsp_ptr = &dsp;
	_selector_ptr = &selector;
	_cmd_ptr = &cmd;
	selector.connect_midi_mgr(*this);
}

int MidiMgr::init()
{
	// The scan fills the device lists that load_settings() searches for the saved port names, so
	// init() comes first.
	return (_selector_ptr != nullptr) ? _selector_ptr->scan_devices() : 0;
}

void MidiMgr::restore()
{
	if (_pms.init_check()) {
		_pms.restore();
	}
}

void MidiMgr::declare_hidden_range(int first, int count)
{
	_hidden_first = first;
	// A negative count becomes 0, which makes the hidden range empty in is_param_accepted().
	_hidden_count = (count > 0) ? count : 0;
}

// Takes in waiting learn results first, so the map returned is up to date; the reference shows
// later changes too.
const MidiMgr::ParamMap& MidiMgr::get_param_mapping()
{
	sync_learnt();
	return _map;
}

void MidiMgr::process_pre()
{
	MidiInInterface* in_ptr = get_input_device();
	if (in_ptr != nullptr) {
		in_ptr->process_pre();
	}
	MidiOutInterface* out_ptr = get_output_device();
	if (out_ptr != nullptr) {
		out_ptr->process_pre();
	}
}

void MidiMgr::process_post()
{
	MidiInInterface* in_ptr = get_input_device();
	if (in_ptr != nullptr) {
		in_ptr->process_post();
	}
	MidiOutInterface* out_ptr = get_output_device();
	if (out_ptr != nullptr) {
		out_ptr->process_post();
	}
}

void MidiMgr::process_idle()
{
	// Without this call, learn results would wait in the FIFO until some other method used the
	// map.
	sync_learnt();
}

// Control ids ------------------------------------------------------------------------------

long MidiMgr::encode_ctrl_id(int ctrl, int nbr)
{
	// The controller sits from bit 16 up and an RPN or NRPN number in the low 14 bits: NRPN 300 is
	// 99 * 65536 + 300 = 6488364. For plain controllers nbr is ignored.
	long id = long(ctrl) * 65536;
	if (ctrl == 99 || ctrl == 101) {
		id += nbr & 0x3FFF;
	}
	return id;
}

void MidiMgr::decode_ctrl_id(int& ctrl, int& nbr, long id)
{
	ctrl = int(id >> 16);
	nbr = int(id & 0x3FFF);
}

std::string MidiMgr::label_ctrl_id(long id)
{
	int ctrl = 0;
	int nbr = 0;
	decode_ctrl_id(ctrl, nbr, id);
	char txt[64];
	if (ctrl == 99) {
		std::snprintf(txt, sizeof(txt), "NRPN %d", nbr);
	} else if (ctrl == 101) {
		std::snprintf(txt, sizeof(txt), "RPN %d", nbr);
	} else {
		std::snprintf(txt, sizeof(txt), "CC %d", ctrl);
	}
	return txt;
}

// Map, main thread ---------------------------------------------------------------------------

void MidiMgr::associate_no_publish(int param, long id)
{
	// Frees the parameter's old control, then takes over the new one from any parameter that held
	// it, so the map stays one to one. Callers must publish() afterwards, or the audio thread
	// keeps the old bindings.
	for (auto it = _map.begin(); it != _map.end();) {
		if (it->second == param) {
			it = _map.erase(it);
		} else {
			++it;
		}
	}
	_map[id] = param;
}

int MidiMgr::associate_param(int param, long id)
{
	// A learn result still in the FIFO would otherwise be applied later and undo this choice.
	sync_learnt();
	associate_no_publish(param, id);
	publish();
	return 0;
}

int MidiMgr::dissociate_param(int param)
{
	// Synced first, so that a waiting learn result cannot bind the parameter again after the
	// removal.
	sync_learnt();
	for (auto it = _map.begin(); it != _map.end();) {
		if (it->second == param) {
			it = _map.erase(it);
		} else {
			++it;
		}
	}
	publish();
	return 0;
}

int MidiMgr::set_default_nrpn_mapping()
{
	sync_learnt();
	_map.clear();
	// Without a DSP the map ends up empty. Otherwise parameter i gets NRPN i.
	const int nbr_param = (_dsp_ptr != nullptr) ? _dsp_ptr->get_nbr_param() : 0;
	for (int i = 0; i < nbr_param; ++i) {
		associate_no_publish(i, encode_ctrl_id(99, i));
	}
	publish();
	return 0;
}

// Main-thread counterpart of autobind_cc_2_param(): it reads the map itself, makes no new binding,
// and gives -1 and -1.0 for an unbound control.
void MidiMgr::map_cc_2_param(long id, int val, int& param, float& norm)
{
	sync_learnt();
	const auto it = _map.find(id);
	if (it != _map.end()) {
		param = it->second;
		norm = float(val * VAL_TO_NORM);
	} else {
		param = -1;
		norm = -1.0f;
	}
}

void MidiMgr::map_param_2_cc(int param, float norm, long& id, int& val)
{
	sync_learnt();
	for (const auto& entry : _map) {
		if (entry.second == param) {
			id = entry.first;
			// Rounds to the nearest of 16384 steps: 0.5 gives 8192 and 1.0 gives 16383. norm must
			// lie in 0..1 for the result to fit 14 bits.
			val = int(std::floor(double(norm) * 16383 + 0.5));
			return;
		}
	}
	id = -1;
	val = -1;
}

bool MidiMgr::is_autobinded(int param)
{
	sync_learnt();
	for (const auto& entry : _map) {
		if (entry.second == param) {
			return true;
		}
	}
	return false;
}

bool MidiMgr::get_binded_cc(int param, int& id)
{
	sync_learnt();
	for (const auto& entry : _map) {
		if (entry.second == param) {
			id = int(entry.first);
			return true;
		}
	}
	return false;
}

bool MidiMgr::get_binded_cc(int param, int& ctrl, int& nbr)
{
	int id = 0;
	if (!get_binded_cc(param, id)) {
		return false;
	}
	decode_ctrl_id(ctrl, nbr, id);
	return true;
}

int MidiMgr::param_to_midi_out(int chn, int param, float norm)
{
	long id = -1;
	int val = -1;
	map_param_2_cc(param, norm, id, val);
	if (id < 0) {
		// -2: no control is bound. Further down, a send result of 0, which is also what a missing
		// output device gives, becomes -1.
		return -2;
	}
	int ctrl = 0;
	int nbr = 0;
	decode_ctrl_id(ctrl, nbr, id);
	int ret_val = 0;
	if (ctrl == 99) {
		ret_val = send_midi_nrpn(chn, nbr, val);
	} else if (ctrl == 101) {
		ret_val = send_midi_rpn(chn, nbr, val);
	} else if (ctrl < 32) {
		// Controllers 0 to 31 carry 14 bits as a pair: 8193 goes out as 64 here and 1 on ctrl +
		// 32. The second half is sent only if the first one went out.
		ret_val = send_midi_chn_cmd(chn, 11, ctrl, val / 128);
		if (ret_val != 0) {
			ret_val = send_midi_chn_cmd(chn, 11, ctrl + 32, val % 128);
		}
	} else {
		// Rounds to 7 bits; 16383 would round to 128, hence the limit of 127.
		ret_val = send_midi_chn_cmd(chn, 11, ctrl, std::min((val + 64) / 128, 127));
	}
	return (ret_val == 0) ? -1 : 0;
}

// Snapshot hand-over ----------------------------------------------------------------------

void MidiMgr::publish()
{
	// lookup_audio() does a binary search in this list, so the map has to yield its ids in
	// ascending order.
	Snapshot& snap = _snapshot_buf.use_write_slot();
	snap._list.clear();
	for (const auto& entry : _map) {
		snap._list.push_back(Binding{entry.first, entry.second});
	}
	// Tells the audio thread up to which learn result this snapshot is complete.
	snap._learn_seq = _main_learn_seq;
	_snapshot_buf.publish();
}

void MidiMgr::sync_learnt()
{
	bool changed_flag = false;
	LearnMsg msg;
	// Drains the FIFO in order, so the last learn result for a parameter or control wins, and
	// publishes once for the whole batch.
	while (_learn_fifo.pop(msg)) {
		associate_no_publish(msg._param, msg._id);
		_latest_param = msg._param;
		_latest_id = msg._id;
		_main_learn_seq = msg._seq;
		changed_flag = true;
	}
	if (changed_flag) {
		publish();
	}
}

int MidiMgr::lookup_audio(long id)
{
	if (_snapshot_buf.has_new() && _snapshot_buf.read_swap(_audio_snap)) {
		// Learn results the main thread has taken in are part of the snapshot now.
		int keep = 0;
		for (int i = 0; i < _nbr_pending; ++i) {
			// The signed difference keeps the comparison right when the counter wraps. With
			// pending numbers 5, 6 and 7 and a snapshot at 6, only 7 stays.
			if (int32_t(_pending_seq_arr[i] - _audio_snap._learn_seq) > 0) {
				_pending_arr[keep] = _pending_arr[i];
				_pending_seq_arr[keep] = _pending_seq_arr[i];
				++keep;
			}
		}
		_nbr_pending = keep;
	}
	// Learn results not yet in the snapshot, newest first.
	for (int i = _nbr_pending - 1; i >= 0; --i) {
		if (_pending_arr[i]._id == id) {
			return _pending_arr[i]._param;
		}
	}
	const auto& list = _audio_snap._list;
	const auto it = std::lower_bound(list.begin(), list.end(), id,
	                                 [](const Binding& b, long v) { return b._id < v; });
	if (it == list.end() || it->_id != id) {
		return -1;
	}
	// A parameter learnt onto another control meanwhile has lost this one.
	for (int i = 0; i < _nbr_pending; ++i) {
		if (_pending_arr[i]._param == it->_param) {
			return -1;
		}
	}
	return it->_param;
}

// Runs on the audio thread. A binding made here takes effect in the same call, because
// lookup_audio() looks at the pending list before the snapshot.
void MidiMgr::autobind_cc_2_param(long id, int val, int& param, float& norm)
{
	const int armed = _armed.load(std::memory_order_acquire);
	if (armed >= 0) {
		const uint32_t seq = ++_audio_learn_seq;
		if (_nbr_pending >= MAX_PENDING_LEARN) {
			for (int i = 1; i < _nbr_pending; ++i) {
				_pending_arr[i - 1] = _pending_arr[i];
				_pending_seq_arr[i - 1] = _pending_seq_arr[i];
			}
			--_nbr_pending;
		}
		_pending_arr[_nbr_pending] = Binding{id, armed};
		_pending_seq_arr[_nbr_pending] = seq;
		++_nbr_pending;
		LearnMsg msg;
		msg._param = armed;
		msg._id = id;
		msg._seq = seq;
		_learn_fifo.push(msg);
		if (_pms.get_autobind_mode() == PersistentMidiSettings::AutobindMode_ONCE) {
			int expected = armed;
			// Disarms only if the same parameter is still armed, so a request made in the meantime
			// is kept.
			_armed.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
		}
	}
	param = lookup_audio(id);
	norm = (param >= 0) ? float(val * VAL_TO_NORM) : -1.0f;
}

bool MidiMgr::get_latest_autobind_info(int& param, long& id)
{
	sync_learnt();
	if (_latest_param < 0) {
		return false;
	}
	param = _latest_param;
	id = _latest_id;
	return true;
}

void MidiMgr::clear_latest_autobind_info()
{
	// Synced first, or a waiting result would show up as the latest one after the clearing.
	sync_learnt();
	_latest_param = -1;
}

// Settings --------------------------------------------------------------------------------

int MidiMgr::save_settings(basic::ConfKeyMulti& root)
{
	basic::ConfKeyMulti midi(MIDI_KEY_0);
	int ret_val = save_param_map(midi);
	if (ret_val == 0 && _selector_ptr != nullptr) {
		ret_val = _selector_ptr->save_settings(midi);
	}
	// Added only when both parts succeeded, so root never gets half a key.
	if (ret_val == 0) {
		root.add_unique(midi);
	}
	return ret_val;
}

int MidiMgr::save_param_map(basic::ConfKeyMulti& midi)
{
	sync_learnt();
	basic::ConfKeyMulti map_key(CONTROL_MAP_KEY_0);
	map_key.set_comment(std::string("Bind param with ") + "cc_" + ", " + "rpn_" + " or " + "nrpn_"
	                    + " as prefix + CC/(N)RPN #.");
	std::vector<ParamMapping> list;
	for (const auto& entry : _map) {
		ParamMapping m;
		m._param = entry.second;
		decode_ctrl_id(m._ctrl, m._nbr, entry.first);
		list.push_back(m);
	}
	std::stable_sort(list.begin(), list.end(), ParamMappingPred());
	const int nbr_param = (_dsp_ptr != nullptr) ? _dsp_ptr->get_nbr_param() : 0;
	for (const ParamMapping& m : list) {
		std::string name;
		std::string content;
		encode_param_conf_key_name(name, m._param);
		encode_param_conf_key_content(content, m._ctrl, m._nbr);
		basic::ConfKeyData data(name, content);
		// nbr_param is 0 without a DSP, so _dsp_ptr is not null inside. Hidden parameters are
		// saved without a name.
		if (m._param >= 0 && m._param < nbr_param) {
			char param_name[128];
			param_name[0] = '\0';
			_dsp_ptr->get_param_ref(m._param).get_name(param_name, sizeof(param_name));
			data.set_comment(param_name);
		}
		map_key.add_unique(data);
	}
	midi.add_unique(map_key);
	return 0;
}

int MidiMgr::load_settings(const basic::ConfKeyMulti& root)
{
	_nbr_rejected = 0;
	const int32_t idx = root.find_index_multi(MIDI_KEY_0, 0);
	if (idx < 0) {
		return 0;
	}
	const auto& midi = dynamic_cast<const basic::ConfKeyMulti&>(root.use_key(idx));
	int ret_val = load_param_map(midi);
	if (ret_val != 0) {
		return ret_val;
	}
	if (_selector_ptr != nullptr) {
		ret_val = _selector_ptr->load_settings(midi);
	}
	return ret_val;
}

int MidiMgr::load_param_map(const basic::ConfKeyMulti& midi)
{
	sync_learnt();
	const int32_t idx = midi.find_index_multi(CONTROL_MAP_KEY_0, 0);
	if (idx < 0) {
		return 0;
	}
	const auto& map_key = dynamic_cast<const basic::ConfKeyMulti&>(midi.use_key(idx));
	int ret_val = 0;
	// Entries are added to the current map, which is not cleared first: a binding stays unless the
	// file claims its parameter or its control.
	for (int32_t i = 0; i < map_key.get_nbr_keys() && ret_val == 0; ++i) {
		const basic::ConfKeyInterface& key = map_key.use_key(i);
		if (dynamic_cast<const basic::ConfKeyData*>(&key) != nullptr) {
			ret_val = load_param_conf(key);
		}
	}
	publish();
	return ret_val;
}

bool MidiMgr::is_param_accepted(int param) const
{
	const int nbr_param = (_dsp_ptr != nullptr) ? _dsp_ptr->get_nbr_param() : 0;
	if (param >= 0 && param < nbr_param) {
		return true;
	}
	return param >= _hidden_first && param < _hidden_first + _hidden_count;
}

// Entries that cannot be read are passed over with 0, so one bad line does not stop the rest; only
// an unknown parameter index is counted and logged.
int MidiMgr::load_param_conf(const basic::ConfKeyInterface& key)
{
	const auto* data_ptr = dynamic_cast<const basic::ConfKeyData*>(&key);
	if (data_ptr == nullptr) {
		return 0;
	}
	const auto* str_ptr = dynamic_cast<const basic::ConfKeyContentString*>(data_ptr->use_content());
	if (str_ptr == nullptr) {
		return 0;
	}
	int index = -1;
	if (decode_parma_conf_key_name(data_ptr->get_name(), index) != 0) {
		return 0;
	}
	int ctrl = -1;
	int nbr = -1;
	if (decode_param_conf_key_content(str_ptr->get_text(), ctrl, nbr) != 0) {
		return 0;
	}
	// The index comes from a file: only parameters that exist may be bound.
	if (!is_param_accepted(index)) {
		++_nbr_rejected;
		QLOG_WARNING("rizi::MidiMgr::load_param_conf(): no parameter %1%, key %2% skipped", index,
		             data_ptr->get_name());
		return 0;
	}
	associate_no_publish(index, encode_ctrl_id(ctrl, nbr));
	return 0;
}

namespace {

bool starts_with_ci(const std::string& text, const char* prefix)
{
	size_t k = 0;
	for (; prefix[k] != '\0'; ++k) {
		// toupper() needs the unsigned cast, as a negative char would be outside its domain.
		if (k >= text.size()
		    || std::toupper(static_cast<unsigned char>(text[k])) != std::toupper(static_cast<unsigned char>(prefix[k]))) {
			return false;
		}
	}
	return true;
}

// Leading decimal digits from pos: false without any, or beyond the int range.
bool read_decimal(const std::string& text, size_t pos, int& val)
{
	long long v = 0;
	size_t k = pos;
	while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
		v = v * 10 + (text[k] - '0');
		// Checked after every digit, so v cannot overflow however long the number is. Text after
		// the digits is ignored: "12ab" reads as 12.
		if (v > 0x7FFFFFFF) {
			return false;
		}
		++k;
	}
	if (k == pos) {
		return false;
	}
	val = int(v);
	return true;
}

}  // namespace

int MidiMgr::encode_param_conf_key_name(std::string& text, int index)
{
	text = "id_" + std::to_string(index);
	return 0;
}

int MidiMgr::decode_parma_conf_key_name(const std::string& text, int& index)
{
	if (!starts_with_ci(text, "id_")) {
		return -1;
	}
	int v = 0;
	if (!read_decimal(text, 3, v)) {
		return -2;
	}
	index = v;
	return 0;
}

int MidiMgr::encode_param_conf_key_content(std::string& text, int ctrl, int nbr)
{
	char txt[64];
	if (ctrl == 99) {
		std::snprintf(txt, sizeof(txt), "%s%d", "nrpn_", nbr);
	} else if (ctrl == 101) {
		std::snprintf(txt, sizeof(txt), "%s%d", "rpn_", nbr);
	} else {
		std::snprintf(txt, sizeof(txt), "%s%d", "cc_", ctrl);
	}
	text = txt;
	return 0;
}

// Reverses encode_param_conf_key_content(): "nrpn_300" gives ctrl 99 and nbr 300, "cc_7" gives 7
// and 0. Returns -1 for an unknown prefix and -2 for a missing or too large number; ctrl and nbr
// are then both -1.
int MidiMgr::decode_param_conf_key_content(const std::string& text, int& ctrl, int& nbr)
{
	ctrl = -1;
	nbr = -1;
	int kind_ctrl = -1;
	size_t pos = 0;
	if (starts_with_ci(text, "cc_")) {
		pos = 3;
	} else if (starts_with_ci(text, "rpn_")) {
		kind_ctrl = 101;
		pos = 4;
	} else if (starts_with_ci(text, "nrpn_")) {
		kind_ctrl = 99;
		pos = 5;
	} else {
		return -1;
	}
	int v = 0;
	if (!read_decimal(text, pos, v)) {
		return -2;
	}
	if (kind_ctrl < 0) {
		// A controller number: 0..127 (a larger one would not fit a control id).
		if (v > 127) {
			return -2;
		}
		ctrl = v;
		nbr = 0;
	} else {
		if (v > 16383) {
			return -2;
		}
		ctrl = kind_ctrl;
		nbr = v;
	}
	return 0;
}

// MIDI out --------------------------------------------------------------------------------

void MidiMgr::do_set_time_stamp(long t)
{
	MidiOutInterface* out_ptr = get_output_device();
	if (out_ptr != nullptr) {
		out_ptr->set_time_stamp(t);
	}
}

// Expands to a whole function body, return and semicolon included, so nothing may follow it in a
// method. Without an output device the message is dropped and 0 returned.
#define RIZI_MIDI_MGR_FORWARD(call) \
	MidiOutInterface* out_ptr = get_output_device(); \
	return (out_ptr != nullptr) ? out_ptr->call : 0;

int MidiMgr::do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f)
{
	RIZI_MIDI_MGR_FORWARD(send_midi_note_on(c, n, p, p2, v, f))
}
int MidiMgr::do_send_midi_note_off(int c, int n, float v) { RIZI_MIDI_MGR_FORWARD(send_midi_note_off(c, n, v)) }
int MidiMgr::do_send_midi_velo(int c, int n, float v) { RIZI_MIDI_MGR_FORWARD(send_midi_velo(c, n, v)) }
int MidiMgr::do_send_midi_pitch_bend(int c, float b) { RIZI_MIDI_MGR_FORWARD(send_midi_pitch_bend(c, b)) }
int MidiMgr::do_send_midi_program_change(int c, long p) { RIZI_MIDI_MGR_FORWARD(send_midi_program_change(c, p)) }
int MidiMgr::do_send_midi_rpn(int c, int i, long v) { RIZI_MIDI_MGR_FORWARD(send_midi_rpn(c, i, v)) }
int MidiMgr::do_send_midi_nrpn(int c, int i, long v) { RIZI_MIDI_MGR_FORWARD(send_midi_nrpn(c, i, v)) }
int MidiMgr::do_send_midi_cc(int c, int n, int v) { RIZI_MIDI_MGR_FORWARD(send_midi_cc(c, n, v)) }
int MidiMgr::do_send_midi_chn_cmd(int c, int cmd, int d1, int d2)
{
	RIZI_MIDI_MGR_FORWARD(send_midi_chn_cmd(c, cmd, d1, d2))
}
int MidiMgr::do_send_midi_rt_cmd(int cmd) { RIZI_MIDI_MGR_FORWARD(send_midi_rt_cmd(cmd)) }
int MidiMgr::do_send_midi_common_cmd(int cmd, int d1, int d2)
{
	RIZI_MIDI_MGR_FORWARD(send_midi_common_cmd(cmd, d1, d2))
}
int MidiMgr::do_send_midi_sys_ex(long len, const unsigned char* data) { RIZI_MIDI_MGR_FORWARD(send_midi_sys_ex(len, data)) }
int MidiMgr::do_send_midi_reset() { RIZI_MIDI_MGR_FORWARD(send_midi_reset()) }

#undef RIZI_MIDI_MGR_FORWARD

}  // namespace rizi
