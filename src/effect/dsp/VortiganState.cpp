#include "effect/dsp/VortiganState.h"

#include "effect/dsp/PresetChunk.h"
#include "lib/basic/IffChunk.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/ChunkPluginId.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const long HDR = basic::IffChunk::HEADER_SIZE;

// A program image that fills its chunk exactly and holds only numbers.
bool read_prog_exact(rizi::ProgramSlot& prog, const unsigned char* data, long size)
{
	long img_size = 0;
	if (rizi::ProgramSlot::check_image(data, size, img_size) != 0 || img_size != size) {
		return false;
	}
	if (prog.read_from_memory(data, size) != 0) {
		return false;
	}
	for (int i = 0; i < prog.get_nbr_param(); ++i) {
		if (!std::isfinite(prog[i])) {
			return false;
		}
	}
	return true;
}

bool read_bank_exact(rizi::BankManager& bank, const unsigned char* data, long size)
{
	if (size < rizi::BankManager::get_header_size()) {
		return false;
	}
	const long nbr_prog = rizi::be::read_s32(data);
	const long prog_size = rizi::be::read_s32(data + 4);
	if (nbr_prog < 1 || prog_size < 1
	    || nbr_prog * prog_size != size - rizi::BankManager::get_header_size()) {
		return false;
	}
	if (bank.read_from_memory(data, size) != 0) {
		return false;
	}
	for (int p = 0; p < bank.get_nbr_prog(); ++p) {
		for (int i = 0; i < bank[p].get_nbr_param(); ++i) {
			if (!std::isfinite(bank[p][i])) {
				return false;
			}
		}
	}
	return true;
}

// Program by program, keeping the storage of dst; the flags come along (assignment of a
// program leaves them).
void copy_bank(rizi::BankManager& dst, const rizi::BankManager& src)
{
	dst.set_nbr_prog(src.get_nbr_prog());
	for (int p = 0; p < src.get_nbr_prog(); ++p) {
		dst[p] = src[p];
		dst[p].set_flags(src[p].get_flags());
	}
}

unsigned char* write_chunk_header(unsigned char* pos, const char* id, long size)
{
	basic::IffChunk* chunk_ptr = basic::IffChunk::at(pos);
	chunk_ptr->set_id(id);
	chunk_ptr->set_size(size);
	return chunk_ptr->get_data();
}

// Low 16 bits of the nearest integer, halves upwards; 0 for what is not a number.
int16_t to_s16(double val)
{
	if (!std::isfinite(val) || std::fabs(val) > 1e9) {
		return 0;
	}
	return int16_t(uint16_t(uint32_t(basic::round_int(val)) & 0xFFFFu));
}

}  // namespace

VortiganState::VortiganState(rizi::HPDspPart& dsp, StateOwnerInterface& owner)
: _dsp(dsp)
, _owner(owner)
{
	// A bank of the state's shape from the start: the size never depends on what init loads.
	_bank.set_nbr_prog(StateChunk::NBR_PROG);
	for (int p = 0; p < StateChunk::NBR_PROG; ++p) {
		_bank[p].set_nbr_param(StateChunk::NBR_PARAM);
		_bank[p].set_extra_byte_size(PresetChunk::get_max_size());
		_converter.write_chunk_v0(_bank[p]);
	}
	// Every slot of the hand-over gets storage of that shape, so the audio thread never
	// allocates when it offers a bank; then the reader takes the last one, leaving none new.
	for (int k = 0; k < 3; ++k) {
		_bank_from_audio.use_write_slot() = _bank;
		_bank_from_audio.publish();
		_bank_from_audio.take();
	}
}

bool VortiganState::is_state_shape(const rizi::ProgramSlot& prog)
{
	return prog.get_nbr_param() == StateChunk::NBR_PARAM
	       && prog.get_extra_byte_size() == PresetChunk::get_max_size();
}

bool VortiganState::is_state_shape(const rizi::BankManager& bank)
{
	if (bank.get_nbr_prog() != StateChunk::NBR_PROG) {
		return false;
	}
	for (int p = 0; p < StateChunk::NBR_PROG; ++p) {
		if (!is_state_shape(bank[p])) {
			return false;
		}
	}
	return true;
}

bool VortiganState::set_bank(const rizi::BankManager& bank)
{
	if (!is_state_shape(bank)) {
		return false;
	}
	copy_bank(_bank, bank);
	return true;
}

const rizi::BankManager& VortiganState::use_bank() const
{
	poll_bank_from_audio();
	return _bank;
}

void VortiganState::publish_bank_from_audio(const rizi::BankManager& bank)
{
	if (!is_state_shape(bank)) {
		return;
	}
	copy_bank(_bank_from_audio.use_write_slot(), bank);
	_bank_from_audio.publish();
}

void VortiganState::poll_bank_from_audio() const
{
	// Swapping keeps the storage on both sides: the old copy goes back to the writer.
	_bank_from_audio.read_swap(_bank);
}

long VortiganState::get_object_size() const
{
	poll_bank_from_audio();
	return (HDR + 4) + (HDR + StateChunk::get_prog_size()) + (HDR + _bank.get_object_size())
	       + (HDR + StateChunk::ZOMI_SIZE) + (HDR + StateChunk::MISC_SIZE);
}

void VortiganState::fill_cur_program(rizi::ProgramSlot& prog) const
{
	prog.set_name(_dsp.get_program_name());
	_dsp.get_program(prog);
	// Whatever the processor filled, the image takes exactly the announced size.
	prog.set_nbr_param(StateChunk::NBR_PARAM);
	if (prog.get_extra_byte_size() != PresetChunk::get_max_size()) {
		prog.set_extra_byte_size(PresetChunk::get_max_size());
		_converter.write_chunk_v0(prog);
	}
}

int VortiganState::write_to_memory(unsigned char* image, long size) const
{
	if (image == nullptr || size < get_object_size()) {
		return -1;
	}
	return write_to_memory(image);
}

int VortiganState::write_to_memory(unsigned char* image) const
{
	const long total = get_object_size();
	std::memset(image, 0, size_t(total));
	unsigned char* pos = image;

	unsigned char* data = write_chunk_header(pos, rizi::ChunkPluginId::_id_plugin_id, 4);
	rizi::ChunkPluginId plugin_id;
	plugin_id.set_name(reinterpret_cast<const unsigned char*>(PresetChunk::_id_plugin));
	std::memcpy(data, plugin_id.use_name(), 4);
	pos = data + 4;

	rizi::ProgramSlot prog;
	fill_cur_program(prog);
	data = write_chunk_header(pos, StateChunk::_id_cur_settings, prog.get_object_size());
	prog.write_to_memory(data);
	pos = data + prog.get_object_size();

	const long bank_size = _bank.get_object_size();
	data = write_chunk_header(pos, StateChunk::_id_cur_bank, bank_size);
	_bank.write_to_memory(data);
	pos = data + bank_size;

	data = write_chunk_header(pos, StateChunk::_id_zomi_state, StateChunk::ZOMI_SIZE);
	write_zomi(data);
	pos = data + StateChunk::ZOMI_SIZE;

	data = write_chunk_header(pos, StateChunk::_id_misc_state, StateChunk::MISC_SIZE);
	write_misc(data);
	return 0;
}

double VortiganState::get_hidden_val(int index) const
{
	rizi::HPDspMgr& mgr = _dsp.use_hp_dsp_mgr();
	if (index >= mgr.get_nbr_param()) {
		return 0;
	}
	return mgr.use_param_ref(index).get_val();
}

void VortiganState::write_zomi(unsigned char* data) const
{
	rizi::be::write_f32(data + 0, float(get_hidden_val(HP_SENSIT)));
	rizi::be::write_s16(data + 4, to_s16(get_hidden_val(HP_MIDI_CHN)));
	rizi::be::write_s16(data + 6, to_s16(get_hidden_val(HP_MODE)));
	rizi::be::write_s16(data + 8, to_s16(get_hidden_val(HP_OFFSET)));
	rizi::be::write_f32(data + 12, float(get_hidden_val(HP_TIME)));
}

void VortiganState::write_misc(unsigned char* data) const
{
	rizi::be::write_u32(data + 0, StateChunk::MISC_VERSION);
	rizi::be::write_u32(data + 4, _owner.get_state_oversampling_flag() ? 1 : 0);
	data[12] = (get_hidden_val(HP_SPECTRUM_IN) >= 0.5) ? 1 : 0;
	data[13] = (get_hidden_val(HP_SPECTRUM_OUT) >= 0.5) ? 1 : 0;
}

void VortiganState::set_hidden_norm(int index, float val_norm)
{
	if (index >= _dsp.use_hp_dsp_mgr().get_nbr_param() || !std::isfinite(val_norm)) {
		return;
	}
	val_norm = (val_norm < 0) ? 0.0f : (val_norm > 1) ? 1.0f
	                                                  : val_norm;
	_dsp.use_hp_dsp_cmd().set_param(index, val_norm);
}

void VortiganState::set_hidden_typed(int index, double val)
{
	rizi::HPDspMgr& mgr = _dsp.use_hp_dsp_mgr();
	if (index >= mgr.get_nbr_param() || !std::isfinite(val)) {
		return;
	}
	rizi::NormalizedParamInterface& param = mgr.use_param_ref(index);
	const float val_norm = param.normalize_val(val);
	if (!std::isfinite(val_norm)) {
		return;
	}
	set_hidden_norm(index, val_norm);
	// The normalised form rounds to single precision: keep the saved value itself when it
	// lies in the range, so that a state reads back as it was written.
	if (val_norm >= 0 && val_norm <= 1 && param.get_val() != val) {
		param.set_val(val);
	}
}

void VortiganState::read_zomi(const unsigned char* data)
{
	set_hidden_typed(HP_MIDI_CHN, rizi::be::read_s16(data + 4));
	set_hidden_typed(HP_MODE, rizi::be::read_s16(data + 6));
	set_hidden_typed(HP_SENSIT, rizi::be::read_f32(data + 0));
	set_hidden_typed(HP_OFFSET, rizi::be::read_s16(data + 8));
	set_hidden_typed(HP_TIME, rizi::be::read_f32(data + 12));
}

int VortiganState::read_from_memory(const unsigned char* image, long size)
{
	StateChunkPreformated& sc = _state_chunk;
	int ret_val = sc.parse_chunk(basic::IffChunk::at(image), size);
	if (ret_val != 0) {
		sc.clear();
		return ret_val;
	}

	// Check every chunk before anything changes.
	if (sc.use_settings_data() == nullptr) {
		sc.clear();
		return ERR_NO_SETT;
	}
	rizi::ProgramSlot prog;
	if (!read_prog_exact(prog, sc.use_settings_data(), sc.get_settings_size())) {
		sc.clear();
		return ERR_NO_SETT;
	}
	rizi::BankManager bank;
	const bool bank_flag = (sc.use_bank_data() != nullptr);
	if (bank_flag && !read_bank_exact(bank, sc.use_bank_data(), sc.get_bank_size())) {
		sc.clear();
		return ERR_NO_BANK;
	}
	const unsigned char* zomi_ptr = sc.use_cordovan_state();
	if (zomi_ptr != nullptr) {
		if (sc.get_cordovan_size() != StateChunk::ZOMI_SIZE
		    || !std::isfinite(rizi::be::read_f32(zomi_ptr + 0))
		    || !std::isfinite(rizi::be::read_f32(zomi_ptr + 12))) {
			sc.clear();
			return ERR_NO_ZOMI;
		}
	}
	const unsigned char* misc_ptr = sc.use_misc_state();
	uint32_t misc_version = 0;
	if (misc_ptr != nullptr) {
		if (sc.get_misc_size() < 4) {
			sc.clear();
			return ERR_NO_MISC;
		}
		misc_version = rizi::be::read_u32(misc_ptr);
		if (misc_version <= StateChunk::MISC_VERSION && sc.get_misc_size() != StateChunk::MISC_SIZE) {
			sc.clear();
			return ERR_NO_MISC;
		}
	}
	sc.clear();

	// The current program: a refused one throws before the name changes.
	rizi::ProgramSlot conv_prog(prog);
	if (!_converter.convert_prog(conv_prog)) {
		throw std::runtime_error("VortiganDsp::apply_program_full () : wrong preset version.");
	}
	_dsp.set_program_name(prog.get_name());
	_owner.apply_state_program(conv_prog);

	if (!bank_flag) {
		return ERR_NO_BANK;
	}
	// Only a bank that the converter accepts and that keeps the state's shape is adopted; it
	// reaches the audio thread through the host's hand-over buffer.
	if (!_converter.convert_bank(bank) || !is_state_shape(bank)) {
		return ERR_BANK_REFUSED;
	}
	poll_bank_from_audio();
	copy_bank(_bank, bank);
	rizi::HostDspInterface* host_ptr = _dsp.get_host();
	if (host_ptr != nullptr) {
		host_ptr->update_bank(_bank);
	}

	if (misc_ptr != nullptr && misc_version > StateChunk::MISC_VERSION) {
		return ERR_MISC_VERSION;
	}
	if (zomi_ptr == nullptr) {
		return ERR_NO_ZOMI;
	}
	read_zomi(zomi_ptr);

	if (misc_ptr == nullptr) {
		return ERR_NO_MISC;
	}
	_owner.set_state_oversampling_flag(rizi::be::read_u32(misc_ptr + 4) != 0);
	set_hidden_norm(HP_SPECTRUM_IN, (misc_ptr[12] != 0) ? 1.0f : 0.0f);
	set_hidden_norm(HP_SPECTRUM_OUT, (misc_ptr[13] != 0) ? 1.0f : 0.0f);
	return 0;
}

void VortiganState::apply_program(rizi::DspInterface& dsp, const rizi::ProgramSlot& prog,
                                  bool morphable_only_flag, const char* fnc_name)
{
	// The program is read in place, converted value by value: no copy, so a program handed
	// over on the audio thread allocates nothing.
	const VortiganBankConverter converter;
	const VortiganBankConverter::Layout layout = converter.classify_prog(prog);
	if (layout == VortiganBankConverter::Layout_REFUSED) {
		throw std::runtime_error(std::string(fnc_name) + " : wrong preset version.");
	}
	int nbr_param = dsp.get_nbr_param();
	if (nbr_param > prog.get_nbr_param()) {
		nbr_param = prog.get_nbr_param();
	}
	for (int index = 0; index < nbr_param; ++index) {
		rizi::NormalizedParamInterface& param = dsp.get_param_ref(index);
		if (morphable_only_flag && !param.is_morphable()) {
			continue;
		}
		float val = prog[index];
		if (layout == VortiganBankConverter::Layout_OLDER) {
			val = converter.convert_old_val(index, val);
		}
		if (!std::isfinite(val)) {
			continue;
		}
		val = (val < 0) ? 0.0f : (val > 1) ? 1.0f
		                                   : val;
		// A parameter that holds no number never equals, so it is always rewritten.
		if (val == param.get_val_norm()) {
			continue;
		}
		param.write_val_norm(val);
	}
}
