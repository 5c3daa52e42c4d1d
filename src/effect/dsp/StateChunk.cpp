#include "effect/dsp/StateChunk.h"

#include "effect/dsp/ChunkScan.h"
#include "effect/dsp/PresetChunk.h"
#include "lib/basic/IffChunk.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/ProgramSlot.h"

const char StateChunk::_id_cur_settings[5] = "Sett";
const char StateChunk::_id_cur_bank[5] = "Bank";
const char StateChunk::_id_zomi_state[5] = "Zomi";
const char StateChunk::_id_misc_state[5] = "Misc";

long StateChunk::get_prog_size()
{
	return rizi::ProgramSlot::get_object_size_from_param(NBR_PARAM, PresetChunk::get_max_size());
}

long StateChunk::get_bank_size()
{
	return rizi::BankManager::get_header_size() + NBR_PROG * get_prog_size();
}

long StateChunk::get_max_size()
{
	const long hdr = basic::IffChunk::HEADER_SIZE;
	return (hdr + 4) + (hdr + get_prog_size()) + (hdr + get_bank_size()) + (hdr + ZOMI_SIZE)
	       + (hdr + MISC_SIZE);
}

int StateChunkPreformated::parse_chunk(const basic::IffChunk* chunk_ptr, long len)
{
	static const char* const ids[4] = {
		StateChunk::_id_cur_settings, StateChunk::_id_cur_bank, StateChunk::_id_zomi_state,
		StateChunk::_id_misc_state};
	chunk_scan::Ref ref_arr[4];
	const int ret_val =
		chunk_scan::scan(reinterpret_cast<const unsigned char*>(chunk_ptr), len, ids, ref_arr, 4);
	for (int i = 0; i < 4; ++i) {
		_ref_arr[i] = ref_arr[i].data;
		_size_arr[i] = ref_arr[i].size;
	}
	return ret_val;
}

void StateChunkPreformated::clear()
{
	for (int i = 0; i < 4; ++i) {
		_ref_arr[i] = nullptr;
		_size_arr[i] = 0;
	}
}
