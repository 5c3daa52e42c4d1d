// The MIDI device selector: the lists of input and output devices (indexed from 0 across all
// components, -1 meaning none), selection by index, by name and by default, and the ports
// saved in the settings file ("port_in" and "port_out" inside the MIDI manager's "midi" key).
#pragma once

#include "lib/basic/SettingMgrInterface.h"

#include <string>
#include <vector>

namespace rizi {

class MidiInInterface;
class MidiMgr;
class MidiOutInterface;

class MidiDevSelectorInterface : public basic::SettingClientInterface {
public:
	struct Properties {
		std::string _name;
		bool _flag = false;
	};

	static const char _PORT_IN_KEY_NAME_0[];  // "port_in"
	static const char _PORT_OUT_KEY_NAME_0[];  // "port_out"
	static const char _NO_PORT_KEY_VAL_0[];  // "none"

	~MidiDevSelectorInterface() override = default;

	int save_settings(basic::ConfKeyMulti& key) override;
	int load_settings(const basic::ConfKeyMulti& key) override;
	virtual int init() = 0;
	virtual int restore() = 0;
	virtual int configure_dev_in() = 0;
	virtual int configure_dev_out() = 0;
	virtual int scan_dev_in() = 0;
	virtual int scan_dev_out() = 0;

	void connect_midi_mgr(MidiMgr& mgr) { _midi_mgr_ptr = &mgr; }
	MidiMgr* use_midi_mgr() const { return _midi_mgr_ptr; }

	int scan_devices();
	bool are_devices_scanned() const { return _scanned_flag; }
	int get_nbr_dev_in() const { return int(_prop_in.size()); }
	int get_nbr_dev_out() const { return int(_prop_out.size()); }
	const Properties& get_dev_in_prop(int id) const { return _prop_in[size_t(id)]; }
	const Properties& get_dev_out_prop(int id) const { return _prop_out[size_t(id)]; }
	std::vector<Properties>& use_prop_list_in() { return _prop_in; }
	std::vector<Properties>& use_prop_list_out() { return _prop_out; }
	int get_dev_in_cur_id() const { return _cur_in; }
	int get_dev_out_cur_id() const { return _cur_out; }

	int select_dev_in(int id);
	int select_dev_out(int id);
	int select_dev_in(const std::string& name);
	int select_dev_out(const std::string& name);
	int select_default_dev(bool want_in, bool want_out);
	int select_devices_from_key(const basic::ConfKeyMulti& key);

protected:
	virtual int do_select_dev_in(int id, MidiInInterface*& dev_ptr) = 0;
	virtual int do_select_dev_out(int id, MidiOutInterface*& dev_ptr) = 0;

private:
	MidiMgr* _midi_mgr_ptr = nullptr;
	std::vector<Properties> _prop_in;
	std::vector<Properties> _prop_out;
	int _cur_in = -1;
	int _cur_out = -1;
	bool _scanned_flag = false;
};

class MidiDevSelDispatcher;

// A component: knows some devices, lists them when asked, hands out the device objects.
// Ids handed to it are global indexes.
class MidiDevSelCompInterface {
public:
	virtual ~MidiDevSelCompInterface() = default;

	virtual int init() = 0;

	void register_ack(MidiDevSelDispatcher& dispatcher) { _dispatcher_ptr = &dispatcher; }
	MidiDevSelDispatcher* use_dispatcher() const { return _dispatcher_ptr; }
	int get_start_id_in() const { return _start_in; }
	int get_nbr_dev_in() const { return _nbr_in; }
	int get_start_id_out() const { return _start_out; }
	int get_nbr_dev_out() const { return _nbr_out; }

	int scan_dev_in(int first_id);
	int scan_dev_out(int first_id);
	int configure_dev_in(int id);
	int configure_dev_out(int id);
	int select_dev_in(int id, MidiInInterface*& dev_ptr);
	int select_dev_out(int id, MidiOutInterface*& dev_ptr);
	void restore();

protected:
	virtual void do_restore() = 0;
	virtual int do_configure_dev_in(int id) = 0;
	virtual int do_configure_dev_out(int id) = 0;
	virtual int do_scan_dev_in(int first_id) = 0;
	virtual int do_scan_dev_out(int first_id) = 0;
	virtual int do_select_dev_in(int id, MidiInInterface*& dev_ptr) = 0;
	virtual int do_select_dev_out(int id, MidiOutInterface*& dev_ptr) = 0;
	virtual int do_remove_dev_in() = 0;
	virtual int do_remove_dev_out() = 0;

private:
	MidiDevSelDispatcher* _dispatcher_ptr = nullptr;
	int _start_in = -1;
	int _nbr_in = 0;
	int _start_out = -1;
	int _nbr_out = 0;
};

// Merges the lists of several components and routes each request to the owner of the index.
class MidiDevSelDispatcher : public MidiDevSelectorInterface {
public:
	~MidiDevSelDispatcher() override = default;

	void register_dev_list(MidiDevSelCompInterface& comp);
	void add_dev_in(const Properties& prop) { use_prop_list_in().push_back(prop); }
	void add_dev_out(const Properties& prop) { use_prop_list_out().push_back(prop); }
	bool is_initialised() const { return _init_flag; }

	int init() override;
	int restore() override;
	int configure_dev_in() override;
	int configure_dev_out() override;
	int scan_dev_in() override;
	int scan_dev_out() override;

protected:
	int do_select_dev_in(int id, MidiInInterface*& dev_ptr) override;
	int do_select_dev_out(int id, MidiOutInterface*& dev_ptr) override;

private:
	// Calls f on each component in order; the first code other than 0 ends the walk.
	template <class F>
	int for_each_comp(F f)
	{
		for (auto* comp_ptr : _comp_list) {
			const int ret_val = f(*comp_ptr);
			if (ret_val != 0) {
				return ret_val;
			}
		}
		return 0;
	}

	std::vector<MidiDevSelCompInterface*> _comp_list;
	bool _init_flag = false;
};

}  // namespace rizi
