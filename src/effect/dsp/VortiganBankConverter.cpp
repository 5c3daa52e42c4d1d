#include "effect/dsp/VortiganBankConverter.h"

#include "effect/dsp/PresetChunk.h"
#include "lib/basic/IffChunk.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/ProgramSlot.h"

#include <cstdint>

const int VortiganBankConverter::_disto_type_index_arr[4] = {35, 52, 69, 86};

bool VortiganBankConverter::convert_bank(rizi::BankManager& bank)
{
	if (bank.get_nbr_prog() != NBR_PROG) {
		return false;
	}
	bool usable_flag = false;
	for (int i = 0; i < NBR_PROG; ++i) {
		if (convert_prog(bank[i])) {
			usable_flag = true;
		}
	}
	return usable_flag;
}

VortiganBankConverter::Layout VortiganBankConverter::classify_prog(const rizi::ProgramSlot& prog) const
{
	if (prog.get_nbr_param() != NBR_PARAM) {
		return Layout_REFUSED;
	}
	const long extra_size = prog.get_extra_byte_size();
	if (extra_size == 0) {
		return Layout_OLDER;
	}
	// A scanner of our own per call, over the bytes that are there: conversions on two
	// threads never share it, and short extra bytes are never read past.
	PresetChunkPreformated scanner;
	const int ret_val = scanner.parse_chunk(basic::IffChunk::at(prog.use_extra_byte_buf()), extra_size);
	if (ret_val != 0 || scanner.use_version() == nullptr || scanner.get_version_size() != 4) {
		return Layout_REFUSED;
	}
	const uint32_t version = rizi::be::read_u32(scanner.use_version());
	if (version == PresetChunk::VERSION_CUR) {
		return Layout_CURRENT;
	}
	return (version == PresetChunk::VERSION_OLD) ? Layout_OLDER : Layout_REFUSED;
}

float VortiganBankConverter::convert_old_val(int index, float val) const
{
	for (int band = 0; band < 4; ++band) {
		if (index == _disto_type_index_arr[band]) {
			return convert_dist_type_val(val);
		}
	}
	return val;
}

bool VortiganBankConverter::convert_prog(rizi::ProgramSlot& prog)
{
	const Layout layout = classify_prog(prog);
	if (layout != Layout_OLDER) {
		return (layout == Layout_CURRENT);
	}
	prog.set_extra_byte_size(PresetChunk::get_max_size());
	write_chunk_v0(prog);
	for (int band = 0; band < 4; ++band) {
		float& val = prog[_disto_type_index_arr[band]];
		val = convert_dist_type_val(val);
	}
	return true;
}

bool VortiganBankConverter::write_chunk_v0(rizi::ProgramSlot& prog) const
{
	if (prog.get_extra_byte_size() < PresetChunk::get_max_size()) {
		return false;
	}
	PresetChunk::write_v0(prog.use_extra_byte_buf());
	return true;
}

int VortiganBankConverter::convert_dist_type_beta_v0(int type) const
{
	if (type < 1) {
		return 0;
	}
	const int pos = type - 1;
	return pos % NBR_OLD_ALGO + (pos / NBR_OLD_ALGO) * SLOTS_PER_FAMILY + 1;
}

float VortiganBankConverter::convert_dist_type_val(float val) const
{
	// Values outside 0..1 (or not numbers) come only from damaged programs: take the
	// nearest end of the range rather than an integer overflow.
	if (!(val >= 0.0f)) {
		val = 0.0f;
	} else if (val > 1.0f) {
		val = 1.0f;
	}
	const float steps = val * float(NBR_OLD_STEPS);
	const int slot = convert_dist_type_beta_v0(basic::round_int(steps));
	return float(double(slot) / 150.0);
}
