// A panel's program moves without the timed interpolation: store into and load from a bank,
// read and set the audio object's current program, and one interpolation step between two
// programs sent to the host at the preset priority (140). The interpolation rule is the
// derived class's. Editor thread only; nothing is owned.
#pragma once

namespace rizi {

class BankManager;
class DspInterface;
class HostGuiInterface;
class ProgramSlot;

class ProgStLdInterface {
public:
	static constexpr int PRIORITY = 140;

	ProgStLdInterface() = default;
	virtual ~ProgStLdInterface() = default;
	ProgStLdInterface(const ProgStLdInterface&) = delete;
	ProgStLdInterface& operator=(const ProgStLdInterface&) = delete;

	void set_bank_man(BankManager& bank) { _bank_ptr = &bank; }
	void set_host(HostGuiInterface& host) { _host_ptr = &host; }
	void set_dsp(DspInterface& dsp) { _dsp_ptr = &dsp; }
	BankManager* use_bank_man() { return _bank_ptr; }
	const BankManager* use_bank_man() const { return _bank_ptr; }
	DspInterface* use_dsp() const { return _dsp_ptr; }

	// Into slot n, then the bank goes to the audio object.
	void store(int n, const ProgramSlot& prog);
	void load(int n, ProgramSlot& prog) const;
	// Sends the program between from and to at ratio (0: from, 1: to), named after to.
	void interpolate(const ProgramSlot& from, const ProgramSlot& to, double ratio);
	void get_cur_program(ProgramSlot& prog) const;
	void set_cur_program(const ProgramSlot& prog);

protected:
	// dst arrives holding the audio object's current program.
	virtual void do_interpolate(ProgramSlot& dst, const ProgramSlot& from, const ProgramSlot& to, double ratio) = 0;

private:
	BankManager* _bank_ptr = nullptr;
	HostGuiInterface* _host_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
};

// Continuous morphable parameters move linearly, stepped morphable ones jump to the target,
// the others keep their value; the extra bytes are the target's.
class ProgStLdDefault : public ProgStLdInterface {
protected:
	void do_interpolate(ProgramSlot& dst, const ProgramSlot& from, const ProgramSlot& to, double ratio) override;
};

}  // namespace rizi
