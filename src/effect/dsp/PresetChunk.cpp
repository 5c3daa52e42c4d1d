/*
 * Builds the version-0 extra bytes of a program and locates the version and misc chunks in such
 * bytes. Writing fills a caller's buffer front to back; parsing stores pointers into the scanned
 * bytes, so these must stay alive while the accessors are used.
 */
#include "effect/dsp/PresetChunk.h"

#include "effect/dsp/ChunkScan.h"
#include "lib/basic/IffChunk.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/ChunkPluginId.h"

#include <cstring>

const char PresetChunk::_id_plugin[5] = "PDT2";
const char PresetChunk::_id_version[5] = "VERS";
const char PresetChunk::_id_misc[5] = "MISC";

// dst needs room for get_max_size() bytes. Each size is set before moving on, since the next
// chunk's place follows from it.
void PresetChunk::write_v0(unsigned char* dst)
{
	basic::IffChunk* chunk_ptr = basic::IffChunk::at(dst);
	chunk_ptr->set_id(rizi::ChunkPluginId::_id_plugin_id);
	chunk_ptr->set_size(4);
	std::memcpy(chunk_ptr->get_data(), _id_plugin, 4);

	chunk_ptr = chunk_ptr->jump_to_next(1);
	chunk_ptr->set_id(_id_version);
	chunk_ptr->set_size(4);
	rizi::be::write_u32(chunk_ptr->get_data(), VERSION_CUR);

	chunk_ptr = chunk_ptr->jump_to_next(1);
	chunk_ptr->set_id(_id_misc);
	chunk_ptr->set_size(MISC_SIZE);
	std::memset(chunk_ptr->get_data(), 0, MISC_SIZE);
}

// ids and ref_arr share one order, which the copies below rely on. The fields are overwritten
// whatever the result, so check the return value before using them.
int PresetChunkPreformated::parse_chunk(const basic::IffChunk* chunk_ptr, long len)
{
	static const char* const ids[2] = {PresetChunk::_id_version, PresetChunk::_id_misc};
	chunk_scan::Ref ref_arr[2];
	const int ret_val =
		chunk_scan::scan(reinterpret_cast<const unsigned char*>(chunk_ptr), len, ids, ref_arr, 2);
	_version_ptr = ref_arr[0].data;
	_version_size = ref_arr[0].size;
	_misc_ptr = ref_arr[1].data;
	_misc_size = ref_arr[1].size;
	return ret_val;
}

void PresetChunkPreformated::clear()
{
	_version_ptr = nullptr;
	_version_size = 0;
	_misc_ptr = nullptr;
	_misc_size = 0;
}
