// Brings programs and banks of the effect to the current program layout, and refuses what
// is not the effect's.
//
// A program is current when its extra bytes name this plug-in and carry version 0. A program
// without extra bytes, or of version 0xFFFFFFFF, is of the older layout, in which a band's
// "Disto Type" was one of 82 steps (none, then three families of 27 algorithms): it gains the
// version-0 extra bytes and its four types are renumbered into the current selector, which
// gives each family 50 slots.
//
// The converter keeps no state, so the main thread and the audio thread may use it at once.
#pragma once

#include "lib/rizi/BankConverterInterface.h"

class VortiganBankConverter : public rizi::BankConverterInterface {
public:
	enum {
		NBR_PARAM = 100,
		NBR_PROG = 12,
		NBR_OLD_STEPS = 81,  // the older type steps: 0 (none) to 81
		NBR_OLD_ALGO = 27,
		SLOTS_PER_FAMILY = 50
	};
	// Parameter indexes of the four bands' "Disto Type".
	static const int _disto_type_index_arr[4];

	VortiganBankConverter() = default;
	~VortiganBankConverter() override = default;

	// A bank of exactly 12 programs, of which at least one is usable. Every program is
	// converted in place where it can be; refused ones stay as they were.
	bool convert_bank(rizi::BankManager& bank) override;
	// true when the program is usable, possibly after its conversion in place.
	bool convert_prog(rizi::ProgramSlot& prog) override;

	enum Layout { Layout_REFUSED,
		          Layout_CURRENT,
		          Layout_OLDER };
	// What convert_prog would do with the program, without changing it.
	Layout classify_prog(const rizi::ProgramSlot& prog) const;
	// Value index of an older-layout program as the current layout has it.
	float convert_old_val(int index, float val) const;

	// Writes the 48 version-0 bytes at the start of the extra bytes; false, and nothing
	// written, when the program has fewer.
	bool write_chunk_v0(rizi::ProgramSlot& prog) const;
	// Selector slot of an older type number (0 below 1).
	int convert_dist_type_beta_v0(int type) const;
	// The renumbered normalised "Disto Type" of an older normalised one.
	float convert_dist_type_val(float val) const;
};
