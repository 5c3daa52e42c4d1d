// The processor's state block (see StateChunk.h) and the application of programs.
//
// The bytes come from the host's project file: every size and count is checked against the
// bytes that remain, only the shapes this processor writes are accepted, and a damaged block
// is refused before anything changes. Reading returns:
//    0  everything applied
//   -4  fewer than 8 bytes, no identity chunk, or another plug-in's         nothing applied
//   -3  an identity, "Sett", "Bank", "Zomi" or "Misc" chunk twice           nothing applied
//   -1  a size field that leaves the block; no usable "Sett" chunk          nothing applied
//   -2  a damaged "Bank" chunk                                               nothing applied
//   -5  a damaged "Zomi" chunk                                               nothing applied
//   -6  a damaged "Misc" chunk                                               nothing applied
//   -2  no "Bank" chunk                                  the current program applied
//   -3  the bank converter refuses the bank              the current program applied
//   -4  a "Misc" version above 1                         program and bank applied
//   -5  no "Zomi" chunk                                  program and bank applied
//   -6  no "Misc" chunk                                  program, bank, preset-morphing settings
// A current program that the converter refuses throws "VortiganDsp::apply_program_full () :
// wrong preset version." with nothing changed.
//
// Banks and threads: the audio thread owns the processor's bank. The main thread keeps its
// own copy for writing the state; a bank read from a state reaches the audio thread only
// through the host's hand-over buffer, and a bank the audio thread takes is offered back to
// the main thread through a lock-free buffer. The copy always has the shape of the state
// (12 programs of 100 values and 48 extra bytes), so the block is always get_object_size()
// bytes long.
#pragma once

#include "effect/dsp/StateChunk.h"
#include "effect/dsp/VortiganBankConverter.h"
#include "lib/basic/LockFreeBuffer.h"
#include "lib/rizi/BankManager.h"

namespace rizi {
class HPDspPart;
class DspInterface;
class ProgramSlot;
}  // namespace rizi

// What the state needs of the processor beyond the framework's contracts.
class StateOwnerInterface {
public:
	virtual ~StateOwnerInterface() = default;

	// Applies every value of a program (main thread); may throw std::runtime_error.
	virtual void apply_state_program(const rizi::ProgramSlot& prog) = 0;
	virtual bool get_state_oversampling_flag() const = 0;
	// Takes the flag and has the audio thread apply it at its next sub-block.
	virtual void set_state_oversampling_flag(bool flag) = 0;
};

class VortiganState {
public:
	// Hidden parameter indexes.
	enum {
		HP_MODE = 0,
		HP_MIDI_CHN = 1,
		HP_OFFSET = 2,
		HP_SENSIT = 3,
		HP_TIME = 4,
		HP_SPECTRUM_IN = 5,
		HP_SPECTRUM_OUT = 6
	};
	enum {
		ERR_SCAN_SIZE = -1,
		ERR_NO_SETT = -1,
		ERR_NO_BANK = -2,
		ERR_BANK_REFUSED = -3,
		ERR_MISC_VERSION = -4,
		ERR_NO_ZOMI = -5,
		ERR_NO_MISC = -6
	};

	// dsp is the processor (parameters, program name and program, host, hidden parameters).
	VortiganState(rizi::HPDspPart& dsp, StateOwnerInterface& owner);
	VortiganState(const VortiganState&) = delete;
	VortiganState& operator=(const VortiganState&) = delete;

	// Main thread. The size is that of the block write_to_memory writes next.
	long get_object_size() const;
	// Writes get_object_size() bytes; padding bytes are zero. Returns 0.
	int write_to_memory(unsigned char* image) const;
	// As above into a buffer of size bytes: -1 and nothing written when it is too small.
	int write_to_memory(unsigned char* image, long size) const;
	int read_from_memory(const unsigned char* image, long size);

	// Main thread: the bank written with the state. A bank of another shape is refused.
	bool set_bank(const rizi::BankManager& bank);
	const rizi::BankManager& use_bank() const;

	// Audio thread: offers the bank it now plays to the main thread; no allocation once the
	// buffer's slots have held a bank of the state's shape.
	void publish_bank_from_audio(const rizi::BankManager& bank);

	VortiganBankConverter& use_converter() { return _converter; }

	// 12 programs of 100 values and 48 extra bytes.
	static bool is_state_shape(const rizi::BankManager& bank);
	static bool is_state_shape(const rizi::ProgramSlot& prog);

	// Converts a copy of prog and applies its values to the processor's parameters: all of
	// them, or the morphable ones only. fnc_name names the caller in the error text. Values
	// that are not numbers leave their parameter alone; others are kept to 0..1.
	static void apply_program(rizi::DspInterface& dsp, const rizi::ProgramSlot& prog,
	                          bool morphable_only_flag, const char* fnc_name);

private:
	void poll_bank_from_audio() const;
	void fill_cur_program(rizi::ProgramSlot& prog) const;
	void write_zomi(unsigned char* data) const;
	void write_misc(unsigned char* data) const;
	void read_zomi(const unsigned char* data);
	double get_hidden_val(int index) const;
	void set_hidden_typed(int index, double val);
	void set_hidden_norm(int index, float val_norm);

	rizi::HPDspPart& _dsp;
	StateOwnerInterface& _owner;
	VortiganBankConverter _converter;
	mutable StateChunkPreformated _state_chunk;
	mutable rizi::BankManager _bank;
	mutable basic::LockFreeBuffer<rizi::BankManager> _bank_from_audio{false};
};
