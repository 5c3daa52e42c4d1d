// Moves programs between a preset panel's own bank, the audio object and the host. The panel
// wires it once with its bank, the editor's host object, the audio object and its
// interpolator; nothing is owned. Editor thread only.
#pragma once

namespace rizi {

class BankManager;
class DspInterface;
class HostGuiInterface;
class PresetGuiInterpolator;
class ProgramSlot;

class PresetStLdMgr {
public:
	PresetStLdMgr() = default;
	virtual ~PresetStLdMgr() = default;
	PresetStLdMgr(const PresetStLdMgr&) = delete;
	PresetStLdMgr& operator=(const PresetStLdMgr&) = delete;

	void set_bank_man(BankManager& bank) { _bank_ptr = &bank; }
	void set_host(HostGuiInterface& host) { _host_ptr = &host; }
	void set_dsp(DspInterface& dsp) { _dsp_ptr = &dsp; }
	void set_interpolator(PresetGuiInterpolator& interp) { _interp_ptr = &interp; }
	BankManager* use_bank_man() { return _bank_ptr; }
	const BankManager* use_bank_man() const { return _bank_ptr; }
	HostGuiInterface* use_host() { return _host_ptr; }
	const HostGuiInterface* use_host() const { return _host_ptr; }
	DspInterface* use_dsp() { return _dsp_ptr; }
	const DspInterface* use_dsp() const { return _dsp_ptr; }
	PresetGuiInterpolator* use_interpolator() { return _interp_ptr; }
	const PresetGuiInterpolator* use_interpolator() const { return _interp_ptr; }

	// Copies as many programs of bank as the panel's bank holds, then hands the panel's bank
	// to the audio object.
	void store(const BankManager& bank) { do_store(bank); }
	// Stores into slot n; with force_flag every program of the panel's bank takes the
	// program's extra bytes. Then hands the panel's bank to the audio object.
	void store(int n, const ProgramSlot& prog, bool force_flag) { do_store(n, prog, force_flag); }
	void load(int n, ProgramSlot& prog) { do_load(n, prog); }
	// Copies the panel's programs into bank (as many as the panel holds).
	void load(BankManager& bank) { do_load(bank); }
	void set_cur_program(const ProgramSlot& prog) { do_set_cur_program(prog); }
	void get_cur_program(ProgramSlot& prog) { do_get_cur_program(prog); }
	void force_bank_consistancy(BankManager& bank, const ProgramSlot& ref) { do_force_bank_consistancy(bank, ref); }
	// Names slot n (cut to the program's name field), then hands the bank over.
	void set_preset_name(int n, const char* name_0);

protected:
	virtual void do_store(const BankManager& bank);
	virtual void do_store(int n, const ProgramSlot& prog, bool force_flag);
	virtual void do_load(int n, ProgramSlot& prog);
	virtual void do_load(BankManager& bank);
	virtual void do_set_cur_program(const ProgramSlot& prog);
	virtual void do_get_cur_program(ProgramSlot& prog);
	virtual void do_force_bank_consistancy(BankManager& bank, const ProgramSlot& ref);

private:
	BankManager* _bank_ptr = nullptr;
	HostGuiInterface* _host_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
	PresetGuiInterpolator* _interp_ptr = nullptr;
};

}  // namespace rizi
