// State chunks and the bank hand-over.
//
// Every chunk payload comes from the host's project: outside input. Each announced size is
// checked against the chunk's payload (its size field minus the 56-byte header) before anything
// is read, and the readers get the payload's length.
//
// The hand-over buffer _shared_bank has one writer, the main thread. A bank the audio object
// reports on the audio thread goes to the main thread first (the timer forwards it).

#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include "lib/basic/SerializableInterface.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"

#include <vector>

namespace rizi {

namespace {

// The current program of the audio object under its current name.
void take_snapshot(DspInterface& dsp, ProgramSlot& slot)
{
	slot.set_name(dsp.get_program_name());
	dsp.get_program(slot);
}

// A program image that fills the payload exactly.
bool is_program_image(const unsigned char* data, long size)
{
	long img_size = 0;
	return ProgramSlot::check_image(data, size, img_size) == 0 && img_size == size;
}

}  // namespace

ComponentResult RtasMacProcess::GetChunkSize(OSType chunk_id, int32_t* size)
{
	QLOG_INFO("RtasMacProcess::GetChunkSize begin");
	ComponentResult ret_val = 0;
	if (size == nullptr) {
		return kPlugInLib_BadParam;
	}
	*size = 0;
	const bool served = (chunk_id == CHUNK_QVOC || chunk_id == CHUNK_QVPS || chunk_id == CHUNK_QVBK);
	// An audio object whose start failed has no parameters to take a snapshot of.
	if (served && (_dsp_ptr == nullptr || !is_dsp_ok())) {
		ret_val = kPlugInLib_NotInitialized;
	} else if (chunk_id == CHUNK_QVOC) {
		QLOG_INFO("RtasMacProcess::GetChunkSize chuck is QVOC");
		ProgramSlot slot;
		take_snapshot(*_dsp_ptr, slot);
		const basic::SerializableInterface* ser_ptr = _dsp_ptr->get_serializer();
		*size = int32_t(((ser_ptr != nullptr) ? ser_ptr->get_object_size() : slot.get_object_size())
		                + kSFicPlugInChunkHeaderSize);
	} else if (chunk_id == CHUNK_QVPS) {
		QLOG_INFO("RtasMacProcess::GetChunkSize 'QVPS', Quarnel preset");
		ProgramSlot slot;
		take_snapshot(*_dsp_ptr, slot);
		*size = int32_t(slot.get_object_size() + kSFicPlugInChunkHeaderSize);
	} else if (chunk_id == CHUNK_QVBK) {
		QLOG_INFO("RtasMacProcess::GetChunkSize chuck is QVBK");
		// Measures the waiting bank without taking it: the audio object still gets it.
		const long bank_size = _shared_bank.has_new() ? _last_shared_bank.get_object_size()
		                                              : BankManager().get_object_size();
		*size = int32_t(bank_size + kSFicPlugInChunkHeaderSize);
	} else {
		QLOG_INFO("RtasMacProcess::GetChunkSize chunk is other type, passing to CEffectProcessMIDI");
		ret_val = CEffectProcessMIDI::GetChunkSize(chunk_id, size);
	}
	if (chunk_id == CHUNK_QVOC) {
		_object_chunk_size_answered = (ret_val == 0) ? *size : -1;
	}
	QLOG_INFO("RtasMacProcess::GetChunkSize size = %1%", *size);
	QLOG_INFO("RtasMacProcess::GetChunkSize end with ret_val = %1%", ret_val);
	return ret_val;
}

ComponentResult RtasMacProcess::GetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	QLOG_INFO("RtasMacProcess::GetChunk begin");
	ComponentResult ret_val = 0;
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (chunk_id == CHUNK_QVOC && (_dsp_ptr == nullptr || !is_dsp_ok())) {
		ret_val = kPlugInLib_NotInitialized;
	} else if (chunk_id == CHUNK_QVOC) {
		QLOG_INFO("RtasMacProcess::GetChunk chunk is QVOC");
		// The host allocated its buffer from the size GetChunkSize answered (the size field is
		// ours to fill, not the host's): a state that grew since (changed by another thread),
		// or one never measured, is refused rather than written past that buffer.
		const long room = long(_object_chunk_size_answered) - kSFicPlugInChunkHeaderSize;
		ProgramSlot slot;
		take_snapshot(*_dsp_ptr, slot);
		slot.set_name(_dsp_ptr->get_program_name());
		const basic::SerializableInterface* ser_ptr = _dsp_ptr->get_serializer();
		if (ser_ptr != nullptr) {
			QLOG_INFO("RtasMacProcess::GetChunk use serializer");
			const long n = ser_ptr->get_object_size();
			QLOG_INFO("RtasMacProcess::GetChunk chunk_size = %1%", n);
			if (n > room) {
				return kPlugInLib_BufferTooSmall;
			}
			chunk->fSize = int32_t(n + kSFicPlugInChunkHeaderSize);
			QLOG_INFO("RtasMacProcess::GetChunk ser_ptr->write_to_memory begin");
			ser_ptr->write_to_memory(chunk->fData);
			QLOG_INFO("RtasMacProcess::GetChunk ser_ptr->write_to_memory end");
		} else {
			QLOG_INFO("RtasMacProcess::GetChunk ser_ptr == 0");
			const long n = slot.get_object_size();
			QLOG_INFO("RtasMacProcess::GetChunk chunk_size = %1%", n);
			if (n > room) {
				return kPlugInLib_BufferTooSmall;
			}
			chunk->fSize = int32_t(n + kSFicPlugInChunkHeaderSize);
			QLOG_INFO("RtasMacProcess::GetChunk prog_bank.write_to_memory begin");
			slot.write_to_memory(chunk->fData);
			QLOG_INFO("RtasMacProcess::GetChunk prog_bank.write_to_memory end");
		}
	} else {
		QLOG_INFO("RtasMacProcess::GetChunk chunk is other type, passing to CEffectProcessMIDI");
		ret_val = CEffectProcessMIDI::GetChunk(chunk_id, chunk);
	}
	QLOG_INFO("RtasMacProcess::GetChunk end with ret_val = %1%", ret_val);
	return ret_val;
}

ComponentResult RtasMacProcess::SetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	QLOG_INFO("RtasMacProcess::SetChunk begin");
	ComponentResult ret_val = 0;
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	const unsigned char* data = chunk->fData;
	const long n = long(chunk->fSize) - kSFicPlugInChunkHeaderSize;
	const bool served = (chunk_id == CHUNK_QVOC || chunk_id == CHUNK_QVPS || chunk_id == CHUNK_QVPB);
	if (served && (_dsp_ptr == nullptr || !is_dsp_ok())) {
		ret_val = kPlugInLib_NotInitialized;
	} else if (chunk_id == CHUNK_QVOC && n < 0) {
		// A preset or a bank without a payload reads nothing and succeeds; a state without
		// one cannot be restored and says so.
		ret_val = ERR_CHUNK_SIZE;
	} else if (chunk_id == CHUNK_QVOC) {
		QLOG_INFO("RtasMacProcess::SetChunk chunk is QVOC");
		basic::SerializableInterface* ser_ptr = _dsp_ptr->get_serializer();
		if (ser_ptr != nullptr) {
			QLOG_INFO("RtasMacProcess::SetChunk use serializer");
			// A refused state leaves nothing behind: the state before it goes back whole.
			std::vector<unsigned char> backup(static_cast<size_t>(ser_ptr->get_object_size()));
			ser_ptr->write_to_memory(backup.data());
			QLOG_INFO("RtasMacProcess::SetChunk ser_ptr->read_from_memory called");
			int ret = 0;
			try {
				ret = ser_ptr->read_from_memory(data, n);
			} catch (...) {
				ser_ptr->read_from_memory(backup.data(), long(backup.size()));
				throw;
			}
			if (ret != 0) {
				QLOG_ERROR("RtasMacProcess::SetChunk read_from_memory () failed!");
				ret_val = ERR_CHUNK_REFUSED;
				ser_ptr->read_from_memory(backup.data(), long(backup.size()));
			}
			// The host controls and the editor show what the state applied.
			if (ret == 0) {
				push_all_params(140);
			}
		} else {
			QLOG_INFO("RtasMacProcess::SetChunkser_ptr == 0");
			QLOG_INFO("RtasMacProcess::SetChunk prog_slot.read_from_memory begin");
			ProgramSlot slot;
			const int ret = is_program_image(data, n) ? slot.read_from_memory(data, n) : int(ERR_CHUNK_SIZE);
			QLOG_INFO("RtasMacProcess::SetChunk prog_slot.read_from_memory end");
			if (ret == 0) {
				QLOG_INFO("RtasMacProcess::SetChunk set_program_pi_and_host");
				set_program_pi_and_host(slot, 140, true, true);
			} else {
				ret_val = ERR_CHUNK_SIZE;
			}
		}
	} else if (chunk_id == CHUNK_QVPS) {
		QLOG_INFO("RtasMacProcess::SetChunk 'QVPS', Quarnel preset");
		if (n > 0) {
			ProgramSlot slot;
			if (is_program_image(data, n) && slot.read_from_memory(data, n) == 0) {
				set_program_pi_and_host(slot, 140, true, true);
			} else {
				ret_val = ERR_CHUNK_SIZE;
			}
		}
	} else if (chunk_id == CHUNK_QVPB) {
		QLOG_INFO("RtasMacProcess::SetChunk chunk is QVPB");
		BankManager bank;
		QLOG_INFO("RtasMacProcess::SetChunk chunk_size = %1%", n);
		if (n > 0) {
			// The bank's own reading checks its count and stride against the payload. The audio
			// object converts the bank when it takes it; the editor shows it as it is.
			ret_val = (n > QvpbFileOp::MAX_BANK_IMAGE_SIZE) ? int(QvpbErr_TOO_LARGE) : bank.read_from_memory(data, n);
			if (ret_val == 0) {
				QLOG_INFO("RtasMacProcess::SetChunk update_bank_from_dsp");
				update_bank_from_dsp(bank);
			}
		}
	} else {
		QLOG_INFO("RtasMacProcess::SetChunk chunk is other type, passing to CEffectProcessMIDI");
		ret_val = CEffectProcessMIDI::SetChunk(chunk_id, chunk);
	}
	QLOG_INFO("RtasMacProcess::SetChunk end with ret_val = %1%", ret_val);
	return ret_val;
}

// Banks -----------------------------------------------------------------------------------

void RtasMacProcess::write_shared_bank(const BankManager& bank)
{
	_last_shared_bank = bank;
	_shared_bank.write(bank);
}

void RtasMacProcess::update_bank_from_dsp(const BankManager& bank)
{
	if (bank.get_nbr_prog() < 1) {
		return;  // the audio object and the bank writer need a program
	}
	if (is_audio_thread()) {
		// The editor and the hand-over buffer are the main thread's: the timer forwards it.
		_bank_from_audio.write(bank);
		return;
	}
	QLOG_INFO("RtasMacProcess::update_bank_from_dsp called");
	if (_gui_ptr != nullptr) {
		_gui_ptr->update_bank(bank);
	}
	write_shared_bank(bank);
}

void RtasMacProcess::update_bank_from_gui(const BankManager& bank)
{
	QLOG_INFO("RtasMacProcess::update_bank_from_gui called");
	if (bank.get_nbr_prog() < 1) {
		return;
	}
	write_shared_bank(bank);
}

int RtasMacProcess::load_bank_from_rsc(const char* name, BankManager& bank)
{
	QLOG_INFO("RtasMacProcess::load_bank_from_rsc begin");
	int ret_val = 0;
	void* data = nullptr;
	int32_t size = 0;
	try {
		sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", (name != nullptr) ? name : "");
	} catch (...) {
		data = nullptr;
	}
	if (data == nullptr || size <= 0) {
		QLOG_ERROR("*** RtasMacProcess::load_bank_from_rsc get_resource failed");
		ret_val = -1;
	} else {
		ret_val = QvpbFileOp::load_bank_mem(data, size, bank, nullptr, false);
	}
	QLOG_INFO("RtasMacProcess::load_bank_from_rsc end with ret_val = %1%", ret_val);
	return ret_val;
}

}  // namespace rizi
