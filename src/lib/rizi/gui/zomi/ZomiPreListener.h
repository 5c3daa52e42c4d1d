// The listeners of the Cordovan preset panel's controls and the links they share.
//
//   ZomiPreListenerToolkit: what every listener reaches through its toolkit (store and load
//     manager, panel data, LED manager, the other listeners).
//   ZomiPreListenerSelBase: store the current program into a slot, recall a slot with a glide.
//   ZomiPreListenerNum: a slot button (recall, or store in store mode).
//   ZomiPreListenerMem: the memory flip-flop (recall 0, store 1); enables All in store mode.
//   ZomiPreListenerAll: stores the current program into every slot, after confirmation.
//   ZomiPreListenerLoad, ZomiPreListenerSave: the panel's bank from and to a bank file.
//
// A press of a push button arrives as custom event 0; other events are ignored. Editor thread
// only: message boxes and file dialogs are modal.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/rizi/gui/PresetListenerBase.h"

#include <string>

namespace sys {
class FileSelector;
}

namespace rizi {

class BankConverterInterface;
class BankManager;
class HostGuiInterface;
class ZomiLedMgrInterface;
class ZomiPreListenerAll;
class ZomiPreListenerLoad;
class ZomiPreListenerMem;
class ZomiPreListenerNum;
class ZomiPreListenerSave;

class ZomiPreListenerToolkit : public PresetListenerToolkitBase {
public:
	explicit ZomiPreListenerToolkit(int nbr_presets);
	~ZomiPreListenerToolkit() override = default;

	void set_mem_listener(ZomiPreListenerMem& l) { _mem_ptr = &l; }
	void set_all_listener(ZomiPreListenerAll& l) { _all_ptr = &l; }
	void set_load_listener(ZomiPreListenerLoad& l) { _load_ptr = &l; }
	void set_save_listener(ZomiPreListenerSave& l) { _save_ptr = &l; }
	// index outside 0 .. n - 1 is ignored.
	void set_number_listener(int index, ZomiPreListenerNum& l);
	void set_led_mgr(ZomiLedMgrInterface& led_mgr) { _led_mgr_ptr = &led_mgr; }

	ZomiPreListenerMem* use_mem_listener() const { return _mem_ptr; }
	ZomiPreListenerAll* use_all_listener() const { return _all_ptr; }
	// Null outside 0 .. n - 1 and before it is set.
	ZomiPreListenerNum* use_number_listener(int index) const;
	ZomiPreListenerLoad* use_load_listener() const { return _load_ptr; }
	ZomiPreListenerSave* use_save_listener() const { return _save_ptr; }
	ZomiLedMgrInterface* use_led_mgr() const { return _led_mgr_ptr; }
	int get_nbr_presets() const { return _nbr_presets; }

private:
	ZomiPreListenerMem* _mem_ptr = nullptr;
	ZomiPreListenerAll* _all_ptr = nullptr;
	basic::DynArray<ZomiPreListenerNum*> _num_arr;
	ZomiPreListenerLoad* _load_ptr = nullptr;
	ZomiPreListenerSave* _save_ptr = nullptr;
	ZomiLedMgrInterface* _led_mgr_ptr = nullptr;
	int _nbr_presets;
};

class ZomiPreListenerSelBase : public virtual PresetListenerSelInterface, public virtual PresetListenerBase {
public:
	~ZomiPreListenerSelBase() override = default;

	// The top-picture flag of every slot button, in slot order, then of the Save button.
	void set_ctrls_top_pic(bool flag);

protected:
	// Recalls slot n: stops a running glide, lights LED n and glides to the slot's program
	// over the panel's transition time. A slot that holds no program (no values: the factory
	// bank did not load) is not recalled: nothing is sent and nothing changes.
	void do_load_interpolate(int n) override;
	// The audio object's current program into slot n (every slot takes its extra bytes),
	// the bank to the host, LED n lit.
	void do_store(int n) override;

	// The toolkit as this panel's; throws std::bad_cast for another kind.
	ZomiPreListenerToolkit& use_zomi_toolkit();
};

class ZomiPreListenerNum : public ZomiPreListenerSelBase {
public:
	void set_number(int number) { _number = number; }
	int get_number() const { return _number; }

	// Event 0: recall the slot, or in store mode store into it, back to recall mode and flag
	// it with the Save button; the slot becomes the current preset.
	void send_custom_event(long id, void* data_ptr) override;

private:
	int _number = -1;
};

class ZomiPreListenerMem : public ZomiPreListenerSelBase {
public:
	enum Type {
		Type_RECALL = 0,
		Type_STORE = 1
	};

	// Sets the flip-flop (its control) as a user change, tag 200.
	void set_action_type(Type type);
	// From the flip-flop's value: store from 0.5 on.
	Type get_action_type() const;

	// All is enabled exactly in store mode. Returns the value unchanged.
	double change_num_val_user(double value, int tag) override;
};

class ZomiPreListenerAll : public ZomiPreListenerSelBase {
public:
	explicit ZomiPreListenerAll(int nbr_presets)
	: _nbr_presets(nbr_presets)
	{}

	// Enables or disables the All button and redraws it.
	void show_ci(bool flag);

	// Event 0: after OK in the "Warning" box, the current program into every slot; back to
	// recall mode whatever the answer.
	void send_custom_event(long id, void* data_ptr) override;

private:
	int _nbr_presets;
};

class ZomiPreListenerLoad : public ZomiPreListenerSelBase {
public:
	ZomiPreListenerLoad(sys::FileSelector& selector, BankManager& bank)
	: _selector(selector)
	, _bank(bank)
	{}

	void init(HostGuiInterface& host, BankConverterInterface* converter_ptr);
	void register_load_bank_success_listener(LoadBankSuccessListener& listener) { _success_ptr = &listener; }

	// Event 0: a bank file chosen in the open dialog replaces the panel's bank when it has
	// its shape; an "Error" box with the path and the code otherwise.
	void send_custom_event(long id, void* data_ptr) override;

private:
	sys::FileSelector& _selector;
	BankManager& _bank;
	HostGuiInterface* _host_ptr = nullptr;
	BankConverterInterface* _converter_ptr = nullptr;
	LoadBankSuccessListener* _success_ptr = nullptr;
};

class ZomiPreListenerSave : public ZomiPreListenerSelBase {
public:
	ZomiPreListenerSave(BankManager& bank, sys::FileSelector& selector)
	: _bank(bank)
	, _selector(selector)
	{}

	// Event 0: the panel's bank into the file chosen in the save dialog, an existing file
	// only after OK in the "Conflict" box.
	void send_custom_event(long id, void* data_ptr) override;

private:
	BankManager& _bank;
	sys::FileSelector& _selector;
};

// Builds the text of an error box: the message, the path as given (never read as a format)
// and "\n\nCode " with the code.
std::string zomi_make_error_text(const char* msg_0, const std::string& path, int code);

}  // namespace rizi
