/*
 * Merges the MIDI devices of several components into one input and one output list and keeps at
 * most one device selected in each direction. During a scan each component gets the current list
 * length as its first index, appends its devices through the dispatcher and keeps the stretch of
 * indexes it owns. A selection releases the old device, shows the new index to the components,
 * connects the device the owner hands back and passes it to the MIDI manager. Scan before
 * selecting by name or loading settings, because both search the lists; settings hold names, not
 * indexes.
 */
#include "lib/rizi/MidiDevSelectorInterface.h"

#include "lib/basic/ConfKey.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/MidiDevInterface.h"
#include "lib/rizi/MidiMgr.h"

namespace rizi {

const char MidiDevInterface::_PORT_NAME_KEY_NAME_0[] = "name";
const char MidiDevSelectorInterface::_PORT_IN_KEY_NAME_0[] = "port_in";
const char MidiDevSelectorInterface::_PORT_OUT_KEY_NAME_0[] = "port_out";
// Saved when nothing is selected. On loading, a name that matches no listed device gives -1, so
// this word deselects without a special case.
const char MidiDevSelectorInterface::_NO_PORT_KEY_VAL_0[] = "none";

// Copies the DSP and client pointers once, so the manager must have its objects connected before
// this call.
void MidiDevInterface::set_midi_mgr(MidiMgr& mgr)
{
	_midi_mgr_ptr = &mgr;
	_dsp_ptr = mgr.use_dsp();
	_midi_client_ptr = mgr.use_midi_client();
}

// MidiDevSelectorInterface ----------------------------------------------------------------

int MidiDevSelectorInterface::scan_devices()
{
	int ret_val = scan_dev_in();
	if (ret_val == 0) {
		ret_val = scan_dev_out();
	}
	if (ret_val == 0) {
		_scanned_flag = true;
	}
	return ret_val;
}

// If the old device fails to disconnect, the selection stays as it was. After that point a failure
// in do_select_dev_in() or connect() leaves no input selected, since the index and the manager's
// pointer are cleared first and set again only at the end.
int MidiDevSelectorInterface::select_dev_in(int id)
{
	if (_midi_mgr_ptr != nullptr) {
		MidiInInterface* old_ptr = _midi_mgr_ptr->get_input_device();
		if (old_ptr != nullptr) {
			const int ret_val = old_ptr->disconnect();
			if (ret_val != 0) {
				return ret_val;
			}
		}
		_cur_in = -1;
		_midi_mgr_ptr->set_input_device(nullptr);
	} else {
		_cur_in = -1;
	}
	// With 3 devices, 0 to 2 pass and 3 or -2 becomes -1.
	if (id < -1 || id >= get_nbr_dev_in()) {
		id = -1;  // no such device: none
	}
	MidiInInterface* dev_ptr = nullptr;
	int ret_val = do_select_dev_in(id, dev_ptr);
	if (ret_val != 0) {
		return ret_val;
	}
	if (dev_ptr != nullptr) {
		ret_val = dev_ptr->connect();
		if (ret_val != 0) {
			return ret_val;
		}
	}
	_cur_in = id;
	if (_midi_mgr_ptr != nullptr) {
		_midi_mgr_ptr->set_input_device(dev_ptr);
	}
	return 0;
}

int MidiDevSelectorInterface::select_dev_out(int id)
{
	if (_midi_mgr_ptr != nullptr) {
		MidiOutInterface* old_ptr = _midi_mgr_ptr->get_output_device();
		if (old_ptr != nullptr) {
			const int ret_val = old_ptr->disconnect();
			if (ret_val != 0) {
				return ret_val;
			}
		}
		_cur_out = -1;
		_midi_mgr_ptr->set_output_device(nullptr);
	} else {
		_cur_out = -1;
	}
	if (id < -1 || id >= get_nbr_dev_out()) {
		id = -1;
	}
	MidiOutInterface* dev_ptr = nullptr;
	int ret_val = do_select_dev_out(id, dev_ptr);
	if (ret_val != 0) {
		return ret_val;
	}
	if (dev_ptr != nullptr) {
		ret_val = dev_ptr->connect();
		if (ret_val != 0) {
			return ret_val;
		}
	}
	_cur_out = id;
	if (_midi_mgr_ptr != nullptr) {
		_midi_mgr_ptr->set_output_device(dev_ptr);
	}
	return 0;
}

namespace {

// Ignores case and returns the first match, so of two devices with the same name only the lower
// index can be chosen by name.
int find_by_name(const std::vector<MidiDevSelectorInterface::Properties>& list, const std::string& name)
{
	for (size_t i = 0; i < list.size(); ++i) {
		if (basic::strcmp_ci(list[i]._name.c_str(), name.c_str())) {
			return int(i);
		}
	}
	return -1;
}

}  // namespace

int MidiDevSelectorInterface::select_dev_in(const std::string& name)
{
	return select_dev_in(find_by_name(_prop_in, name));
}

int MidiDevSelectorInterface::select_dev_out(const std::string& name)
{
	return select_dev_out(find_by_name(_prop_out, name));
}

// A direction that is not wanted, or has no device, is actively set to none.
int MidiDevSelectorInterface::select_default_dev(bool want_in, bool want_out)
{
	const int id_in = (want_in && !_prop_in.empty()) ? 0 : -1;
	const int ret_val = select_dev_in(id_in);
	if (ret_val != 0) {
		return ret_val;
	}
	const int id_out = (want_out && !_prop_out.empty()) ? 0 : -1;
	return select_dev_out(id_out);
}

// Writes one sub-key per direction, holding the device name and whatever the selected device adds
// itself. A port is added to key only once it is complete.
int MidiDevSelectorInterface::save_settings(basic::ConfKeyMulti& key)
{
	{
		basic::ConfKeyMulti port(_PORT_IN_KEY_NAME_0);
		// The dispatcher's restore() empties the lists without touching _cur_in, so the index is
		// checked again before it is used.
		if (_cur_in >= 0 && _cur_in < get_nbr_dev_in()) {
			port.add_unique(basic::ConfKeyData(MidiDevInterface::_PORT_NAME_KEY_NAME_0, _prop_in[size_t(_cur_in)]._name));
			MidiInInterface* dev_ptr = (_midi_mgr_ptr != nullptr) ? _midi_mgr_ptr->get_input_device() : nullptr;
			if (dev_ptr != nullptr) {
				const int ret_val = dev_ptr->save_settings(port);
				if (ret_val != 0) {
					return ret_val;
				}
			}
		} else {
			port.add_unique(basic::ConfKeyData(MidiDevInterface::_PORT_NAME_KEY_NAME_0, _NO_PORT_KEY_VAL_0));
		}
		key.add_unique(port);
	}
	{
		basic::ConfKeyMulti port(_PORT_OUT_KEY_NAME_0);
		if (_cur_out >= 0 && _cur_out < get_nbr_dev_out()) {
			port.add_unique(basic::ConfKeyData(MidiDevInterface::_PORT_NAME_KEY_NAME_0, _prop_out[size_t(_cur_out)]._name));
			MidiOutInterface* dev_ptr = (_midi_mgr_ptr != nullptr) ? _midi_mgr_ptr->get_output_device() : nullptr;
			if (dev_ptr != nullptr) {
				const int ret_val = dev_ptr->save_settings(port);
				if (ret_val != 0) {
					return ret_val;
				}
			}
		} else {
			port.add_unique(basic::ConfKeyData(MidiDevInterface::_PORT_NAME_KEY_NAME_0, _NO_PORT_KEY_VAL_0));
		}
		key.add_unique(port);
	}
	return 0;
}

// Selects the ports first, because the device settings go to the objects the manager then holds.
// If a saved device is not listed any more, none is selected and its settings are skipped.
int MidiDevSelectorInterface::load_settings(const basic::ConfKeyMulti& key)
{
	int ret_val = select_devices_from_key(key);
	if (ret_val != 0) {
		return ret_val;
	}
	if (_cur_in >= 0 && _midi_mgr_ptr != nullptr && _midi_mgr_ptr->get_input_device() != nullptr) {
		const int32_t idx = key.find_index_multi(_PORT_IN_KEY_NAME_0, 0);
		if (idx >= 0) {
			const auto& port = dynamic_cast<const basic::ConfKeyMulti&>(key.use_key(idx));
			ret_val = _midi_mgr_ptr->get_input_device()->load_settings(port);
			if (ret_val != 0) {
				return ret_val;
			}
		}
	}
	if (_cur_out >= 0 && _midi_mgr_ptr != nullptr && _midi_mgr_ptr->get_output_device() != nullptr) {
		const int32_t idx = key.find_index_multi(_PORT_OUT_KEY_NAME_0, 0);
		if (idx >= 0) {
			const auto& port = dynamic_cast<const basic::ConfKeyMulti&>(key.use_key(idx));
			ret_val = _midi_mgr_ptr->get_output_device()->load_settings(port);
		}
	}
	return ret_val;
}

int MidiDevSelectorInterface::select_devices_from_key(const basic::ConfKeyMulti& key)
{
	const std::string sep(1, basic::ConfKeyInterface::_keypath_delimiter_list_0[0]);
	const std::string name_in =
		key.get_key_str(std::string(_PORT_IN_KEY_NAME_0) + sep + MidiDevInterface::_PORT_NAME_KEY_NAME_0);
	// An empty name leaves the current input as it is, unlike "none", which deselects it.
	if (!name_in.empty()) {
		const int ret_val = select_dev_in(name_in);
		if (ret_val != 0) {
			return ret_val;
		}
	}
	const std::string name_out =
		key.get_key_str(std::string(_PORT_OUT_KEY_NAME_0) + sep + MidiDevInterface::_PORT_NAME_KEY_NAME_0);
	if (!name_out.empty()) {
		return select_dev_out(name_out);
	}
	return 0;
}

// MidiDevSelCompInterface ------------------------------------------------------------------

int MidiDevSelCompInterface::scan_dev_in(int first_id)
{
	const int ret_val = do_scan_dev_in(first_id);
	// The component's share is the growth of the list: with 3 entries before and 5 after, it owns
	// indexes 3 and 4. On failure the old range stays.
	if (ret_val == 0 && _dispatcher_ptr != nullptr) {
		_start_in = first_id;
		_nbr_in = _dispatcher_ptr->get_nbr_dev_in() - first_id;
	}
	return ret_val;
}

int MidiDevSelCompInterface::scan_dev_out(int first_id)
{
	const int ret_val = do_scan_dev_out(first_id);
	if (ret_val == 0 && _dispatcher_ptr != nullptr) {
		_start_out = first_id;
		_nbr_out = _dispatcher_ptr->get_nbr_dev_out() - first_id;
	}
	return ret_val;
}

int MidiDevSelCompInterface::configure_dev_in(int id)
{
	if (_start_in >= 0 && id >= _start_in && id < _start_in + _nbr_in) {
		return do_configure_dev_in(id);
	}
	return 0;
}

int MidiDevSelCompInterface::configure_dev_out(int id)
{
	if (_start_out >= 0 && id >= _start_out && id < _start_out + _nbr_out) {
		return do_configure_dev_out(id);
	}
	return 0;
}

// A component that does not own id drops its device instead, and leaves dev_ptr untouched so as
// not to overwrite what the owner stored.
int MidiDevSelCompInterface::select_dev_in(int id, MidiInInterface*& dev_ptr)
{
	if (_start_in >= 0 && id >= _start_in && id < _start_in + _nbr_in) {
		return do_select_dev_in(id, dev_ptr);
	}
	return do_remove_dev_in();
}

int MidiDevSelCompInterface::select_dev_out(int id, MidiOutInterface*& dev_ptr)
{
	if (_start_out >= 0 && id >= _start_out && id < _start_out + _nbr_out) {
		return do_select_dev_out(id, dev_ptr);
	}
	return do_remove_dev_out();
}

// do_restore() runs while the ranges are still set. Afterwards a start of -1 makes every id fail
// the range tests until the next scan.
void MidiDevSelCompInterface::restore()
{
	do_restore();
	_start_in = -1;
	_nbr_in = 0;
	_start_out = -1;
	_nbr_out = 0;
}

// MidiDevSelDispatcher --------------------------------------------------------------------

void MidiDevSelDispatcher::register_dev_list(MidiDevSelCompInterface& comp)
{
	// Registration order fixes the index order of the merged lists. Only the address is kept, so
	// comp must outlive its use here.
	_comp_list.push_back(&comp);
	comp.register_ack(*this);
}

int MidiDevSelDispatcher::init()
{
	for (auto* comp_ptr : _comp_list) {
		const int ret_val = comp_ptr->init();
		if (ret_val != 0) {
			return ret_val;
		}
	}
	_init_flag = true;
	return 0;
}

int MidiDevSelDispatcher::restore()
{
	for (auto* comp_ptr : _comp_list) {
		comp_ptr->restore();
	}
	_init_flag = false;
	use_prop_list_in().clear();
	use_prop_list_out().clear();
	return 0;
}

int MidiDevSelDispatcher::configure_dev_in()
{
	return for_each_comp([this](MidiDevSelCompInterface& comp) { return comp.configure_dev_in(get_dev_in_cur_id()); });
}

int MidiDevSelDispatcher::configure_dev_out()
{
	return for_each_comp([this](MidiDevSelCompInterface& comp) { return comp.configure_dev_out(get_dev_out_cur_id()); });
}

int MidiDevSelDispatcher::scan_dev_in()
{
	// The length is read inside the lambda, again for each component: if the first adds 2 devices,
	// the second starts at 2. Read once beforehand, the ranges would overlap.
	return for_each_comp([this](MidiDevSelCompInterface& comp) { return comp.scan_dev_in(get_nbr_dev_in()); });
}

int MidiDevSelDispatcher::scan_dev_out()
{
	return for_each_comp([this](MidiDevSelCompInterface& comp) { return comp.scan_dev_out(get_nbr_dev_out()); });
}

int MidiDevSelDispatcher::do_select_dev_in(int id, MidiInInterface*& dev_ptr)
{
	dev_ptr = nullptr;
	// Goes on after the owner has answered, because the other components must still drop their
	// devices.
	for (auto* comp_ptr : _comp_list) {
		const int ret_val = comp_ptr->select_dev_in(id, dev_ptr);
		if (ret_val != 0) {
			return ret_val;
		}
	}
	return 0;
}

int MidiDevSelDispatcher::do_select_dev_out(int id, MidiOutInterface*& dev_ptr)
{
	dev_ptr = nullptr;
	for (auto* comp_ptr : _comp_list) {
		const int ret_val = comp_ptr->select_dev_out(id, dev_ptr);
		if (ret_val != 0) {
			return ret_val;
		}
	}
	return 0;
}

}  // namespace rizi
