/*
 * Walks a block chunk by chunk, noting where the wanted chunks lie and whether the identity chunk
 * matches this plug-in. The refs point into the caller's block, which must outlive them.
 */
#include "effect/dsp/ChunkScan.h"

#include "effect/dsp/PresetChunk.h"
#include "lib/basic/IffChunk.h"
#include "lib/rizi/ChunkPluginId.h"

#include <cstring>

namespace chunk_scan {

int scan(const unsigned char* block, long len, const char* const ids[], Ref ref_arr[], int nbr_ids)
{
	for (int i = 0; i < nbr_ids; ++i) {
		ref_arr[i] = Ref();
	}
	if (block == nullptr || len < basic::IffChunk::HEADER_SIZE) {
		return Result_NO_PLUGIN;
	}

	int err = Result_OK;
	bool plugin_seen_flag = false;
	bool plugin_ok_flag = false;
	long pos = 0;
	// Fewer trailing bytes than a header end the scan without an error.
	while (err == Result_OK && len - pos >= basic::IffChunk::HEADER_SIZE) {
		const basic::IffChunk* chunk_ptr = basic::IffChunk::at(block + pos);
		const long remain = len - pos - basic::IffChunk::HEADER_SIZE;
		const long size = long(chunk_ptr->get_size());
		// Only even sizes are written; an odd one or one past the end ends the scan.
		if (size > remain || (size & 1) != 0) {
			err = Result_SIZE;
			break;
		}
		if (chunk_ptr->compare_id(rizi::ChunkPluginId::_id_plugin_id)) {
			if (plugin_seen_flag) {
				err = Result_TWICE;
			} else {
				plugin_seen_flag = true;
				plugin_ok_flag = (size == 4 && std::memcmp(chunk_ptr->get_data(), PresetChunk::_id_plugin, 4) == 0);
			}
		} else {
			// Unknown ids are skipped. A chunk of size 0 still gets a non-null pointer, so a
			// repeat of it is caught too.
			for (int i = 0; i < nbr_ids; ++i) {
				if (chunk_ptr->compare_id(ids[i])) {
					if (ref_arr[i].data != nullptr) {
						err = Result_TWICE;
					} else {
						ref_arr[i].data = chunk_ptr->get_data();
						ref_arr[i].size = size;
					}
					break;
				}
			}
		}
		pos += basic::IffChunk::HEADER_SIZE + size;
	}

	if (err != Result_OK) {
		for (int i = 0; i < nbr_ids; ++i) {
			ref_arr[i] = Ref();
		}
		return err;
	}
	// A wanted chunk that is absent is no error: its ref stays null. Refs already found remain set
	// even with Result_NO_PLUGIN, so callers must check the result first.
	return plugin_ok_flag ? Result_OK : Result_NO_PLUGIN;
}

}  // namespace chunk_scan
