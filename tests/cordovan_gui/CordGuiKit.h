// Test kit for the Cordovan preset panel: the real effect behind the stand-in host with a small
// editor, a host face that counts the banks the editor hands over, the scripted user of the
// message boxes and of the file dialogs, and a rig holding the preset slot manager's controls
// in the display-less test window.
#pragma once

#include "rizi_gui/GuiTestKit.h"
#include "reviru_tree/TestWindow.h"
#include "support/BoxUser.h"
#include "support/MenuText.h"
#include "support/DialogUser.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/gui/zomi/ZomiPreMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace cord_test {

// The menu's lines and its items by label (see support/MenuText.h).
using testsupport::describe;
using testsupport::find_item;

// Forwards to the host's editor face and keeps a copy of every bank handed to the audio object.
// Takes the host's object over, as the editor that owns this one owned it.
class CountingHost : public rizi::HostGuiInterface {
public:
	explicit CountingHost(rizi::HostGuiInterface* host_ptr)
	: _owned(host_ptr)
	, _host(*host_ptr)
	{}

	void init() override { _host.init(); }
	double get_property(const char* key) const override { return _host.get_property(key); }
	std::string get_string_property(const char* key) const override { return _host.get_string_property(key); }
	bool is_param_free(int index, int priority) override { return _host.is_param_free(index, priority); }
	bool reserve_param(int index, int priority) override { return _host.reserve_param(index, priority); }
	void release_param(int index, int priority) override { _host.release_param(index, priority); }
	bool set_param(int index, float val_norm, int priority) override
	{
		param_prio_arr.push_back(priority);
		return _host.set_param(index, val_norm, priority);
	}
	void set_program(const rizi::ProgramSlot& prog, int priority) override
	{
		program_arr.push_back(prog);
		program_prio_arr.push_back(priority);
		_host.set_program(prog, priority);
	}
	void update_dsp_bank(const rizi::BankManager& bank) override
	{
		bank_arr.push_back(bank);
		_host.update_dsp_bank(bank);
	}
	bool resize_window(int w, int h) override { return _host.resize_window(w, h); }
	std::string get_plugin_dir() override { return _host.get_plugin_dir(); }
	rizi::MidiMgr* use_midi_interface() override { return _host.use_midi_interface(); }

	void clear()
	{
		bank_arr.clear();
		program_arr.clear();
		program_prio_arr.clear();
		param_prio_arr.clear();
	}

	std::vector<rizi::BankManager> bank_arr;
	std::vector<rizi::ProgramSlot> program_arr;
	std::vector<int> program_prio_arr;
	std::vector<int> param_prio_arr;

private:
	std::unique_ptr<rizi::HostGuiInterface> _owned;
	rizi::HostGuiInterface& _host;
};

// Answers every message box (0: OK or Yes, 1: Cancel or No, -1: Return).
using testsupport::BoxUser;

// Answers the file dialogs: a chosen path, a cancel, or no usable answer.
using testsupport::DialogUser;

// A fresh folder under the temporary home.
std::string make_temp_dir(const std::string& name);
// A file of that content.
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

// The effect behind the stand-in host, its editor, the bundle's resources. The editor's host
// face is a CountingHost (owned by the editor).
class EffectEditorRig {
public:
	EffectEditorRig();
	~EffectEditorRig();
	EffectEditorRig(const EffectEditorRig&) = delete;
	EffectEditorRig& operator=(const EffectEditorRig&) = delete;

	// Host blocks of silence (the audio thread).
	void block(long nbr_spl = 64);
	// The host's idle and both clocks by dt seconds.
	void advance(double dt);
	// The audio object's program now.
	rizi::ProgramSlot cur_program() const;

	gui_test::TempHome home;
	reviru::ManualClock clock{1000.0};
	VortiganDsp dsp;
	gui_test::TestEditor gui;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	CountingHost* counting_host = nullptr;
};

// The preset slot manager with its controls in the test window: 12 slot buttons in a row at
// (10 + 20 k, 10), the memory flip-flop at (10, 40), All at (40, 40) (disabled, as the panel
// builds it), Load at (70, 40), Save at (100, 40).
class SlotRig : public EffectEditorRig {
public:
	explicit SlotRig(const char* rsc_name_0 = "default_preset_bank");
	~SlotRig();

	static reviru::Coord2D slot_pos(int k) { return reviru::Coord2D(10 + 20 * k, 10); }
	static reviru::Coord2D mem_pos() { return reviru::Coord2D(10, 40); }
	static reviru::Coord2D all_pos() { return reviru::Coord2D(40, 40); }
	static reviru::Coord2D load_pos() { return reviru::Coord2D(70, 40); }
	static reviru::Coord2D save_pos() { return reviru::Coord2D(100, 40); }

	// A press and release of the left button at the control's position.
	void click(const reviru::Coord2D& pos);
	// Ticks every window timer until none runs, 30 ms a round.
	void run_timers();

	reviru::CtrlGroupItem root;
	reviru_test::TestWindow window;
	reviru::PushButton slot_arr[12];
	reviru::FlipFlop mem;
	reviru::PushButton all;
	reviru::PushButton load;
	reviru::PushButton save;
	rizi::ZomiPreMgr mgr{12};
	int init_ret = -100;
};

}  // namespace cord_test
