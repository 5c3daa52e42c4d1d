/*
 * Builds its parameters, settings, hidden parameters and morpher in init(), where a non-zero code
 * from one step skips the later ones. Incoming MIDI waits in a queue, and processing cuts each
 * block at the times of the queued events. For each sub-block, tick() turns raised notification
 * flags into applied values and counters, which set the gain and let tests see what arrived. The
 * host and the background container must be set before init() for their parts to be wired, and
 * restore() takes everything down again.
 */
#include "rizi_host/FakeDsp.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/PMorpherBkg.h"
#include "lib/rizi/ProgramSlot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace rizihost {

// The flag and result arrays get their final size here, because init() hands the addresses of the
// flags to the parameters.
FakeDsp::FakeDsp(const Config& cfg)
: rizi::PMorpherDspPart(10000, 30000)
, _cfg(cfg)
, _flag_arr(size_t(cfg.nbr_param))
, _hidden_flag_arr(size_t(cfg.nbr_hidden))
, _nbr_applied_arr(size_t(cfg.nbr_param), 0)
, _applied_val_arr(size_t(cfg.nbr_param), 0.0)
{
	// Reserved up front so that recording sub-block lengths does not allocate while audio is
	// processed.
	_sub_block_list.reserve(4096);
}

FakeDsp::~FakeDsp()
{
	// Audio objects own the host object they were handed.
	delete _host_ptr;
}

int FakeDsp::init()
{
	for (int i = 0; i < _cfg.nbr_param; ++i) {
		const bool discrete_flag =
			std::find(_cfg.discrete.begin(), _cfg.discrete.end(), i) != _cfg.discrete.end();
		const bool fixed_flag =
			std::find(_cfg.not_morphable.begin(), _cfg.not_morphable.end(), i) != _cfg.not_morphable.end();
		basic::SharedPtr<rizi::NormalizedParamInterface> param(
			new testsupport::LinearParam(i, discrete_flag ? 1 : 0, !fixed_flag));
		param->set_notified(&_flag_arr[size_t(i)]);
		param->init(0.5, 0);
		register_param(param);
	}
	int ret_val = init_settings();
	if (ret_val == 0) {
		ret_val = init_hp();
	}
	if (ret_val == 0) {
		for (int i = 0; i < _cfg.nbr_hidden; ++i) {
			// The base of 100 must match the one in the NRPN mapping further down, or hidden
			// parameter k would no longer answer NRPN 100 + k.
			basic::SharedPtr<rizi::NormalizedParamInterface> hp(new testsupport::LinearParam(100 + i, 0, false));
			hp->set_notified(&_hidden_flag_arr[size_t(i)]);
			hp->init(0.0, 0);
			use_hp_dsp_mgr().register_param(hp);
		}
		ret_val = init_morpher();
	}
	if (ret_val == 0) {
		ret_val = use_settings().register_client(*use_metapatch_loader_settings());
	}
	if (ret_val == 0) {
		ret_val = init_prog_change("pbk");
		_midi_queue.add_receiver(use_metapatch_loader_dsp()->use_midi_filter());
	}
	rizi::MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	if (ret_val == 0 && midi_ptr != nullptr) {
		// Parameter i answers NRPN i; hidden parameter k answers NRPN 100 + k.
		midi_ptr->set_persistent_midi_settings(_cfg.plugin_name.c_str());
		midi_ptr->set_default_nrpn_mapping();
		for (int k = 0; k < _cfg.nbr_hidden; ++k) {
			midi_ptr->associate_param(100 + k, 99, 100 + k);
		}
		midi_ptr->declare_hidden_range(100, _cfg.nbr_hidden);
	}
	if (ret_val == 0) {
		_bank.set_nbr_prog(4);
		_bank.reserve_memory(_cfg.nbr_param, 16, 0);
		if (_bkg_ptr != nullptr) {
			_bkg_ptr->push(*use_preset_morpher_bkg());
			_bkg_ptr->push(*use_metapatch_loader_bkg());
		}
		// The configured failure comes after all the parts are set up but before the background
		// thread starts, so a test gets a nearly complete object that reports an error.
		ret_val = _cfg.init_result;
	}
	if (ret_val == 0 && _host_ptr != nullptr) {
		ret_val = _host_ptr->start_bkg_thread();
	}
	_init_flag = (ret_val == 0);
	return ret_val;
}

void FakeDsp::restore()
{
	// The thread stops first, since the tasks pushed in init() belong to the morpher and the
	// loader restored below.
	if (_host_ptr != nullptr) {
		_host_ptr->stop_bkg_thread();
	}
	if (_bkg_ptr != nullptr) {
		_bkg_ptr->restore();
	}
	// The queue lets go of the loader's MIDI filter before the loader is restored.
	_midi_queue.clear_receivers();
	restore_prog_change();
	restore_morpher();
	restore_hp();
	restore_settings();
	restore_plugin_internal();
	_init_flag = false;
}

void FakeDsp::set_sample_freq(float fs)
{
	set_sample_freq_morpher(fs);
}

void FakeDsp::update_bank(basic::LockFreeBuffer<rizi::BankManager>& bank_buf)
{
	if (bank_buf.take()) {
		// Programs are assigned into the reserved storage.
		const rizi::BankManager& src = bank_buf.use_read_slot();
		// The smaller count limits the copy: 6 incoming programs against the 4 set in init() store
		// programs 0 to 3.
		const int nbr = std::min(src.get_nbr_prog(), _bank.get_nbr_prog());
		for (int i = 0; i < nbr; ++i) {
			_bank.store(i, src[i]);
		}
		++_nbr_bank_takes;
	}
}

double FakeDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "plugin_version") == 0) {
		return 1.23;
	}
	if (std::strcmp(key, "can_mono") == 0) {
		return 1;
	}
	return 0;
}

std::string FakeDsp::get_string_property(const char* key) const
{
	if (std::strcmp(key, "plugin_name") == 0) {
		return _cfg.plugin_name;
	}
	if (std::strcmp(key, "manufacturer") == 0) {
		return "Quarnel";
	}
	if (std::strcmp(key, "plugin_category") == 0) {
		return "effect";
	}
	return std::string();
}

void FakeDsp::do_set_bkg(rizi::BkgInterface& bkg)
{
	// A cast to a reference throws std::bad_cast when the object is not a BkgContainer, so a wrong
	// type never becomes a null pointer.
	_bkg_ptr = &dynamic_cast<rizi::BkgContainer&>(bkg);
}

rizi::BkgInterface* FakeDsp::do_get_bkg() const
{
	return _bkg_ptr;
}

void FakeDsp::do_set_program(const rizi::ProgramSlot& prog)
{
	// A program with 3 values on 8 parameters writes the first 3 and leaves the others as they
	// are.
	const int nbr = std::min(prog.get_nbr_param(), get_nbr_param());
	for (int i = 0; i < nbr; ++i) {
		get_param_ref(i).write_val_norm(prog[i]);
	}
	++_nbr_programs_set;
}

void FakeDsp::do_get_program(rizi::ProgramSlot& prog)
{
	get_program_parameters(prog);
	prog.set_name(_prog_name);
}

void FakeDsp::tick(long nbr_spl)
{
	tick_morpher(int(nbr_spl));
	for (size_t i = 0; i < _flag_arr.size(); ++i) {
		if (_flag_arr[i]()) {
			// Reset before the value is read, so a change arriving in between raises the flag
			// again and is picked up by the next tick.
			_flag_arr[i].reset();
			++_nbr_applied_arr[i];
			_applied_val_arr[i] = get_param_ref(int(i)).get_val();
		}
	}
	// Without parameters the gain is 1; otherwise it is the last applied value of parameter 0, not
	// a value still waiting behind its flag.
	_gain = float(_applied_val_arr.empty() ? 1.0 : _applied_val_arr[0]);
}

void FakeDsp::do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool)
{
	use_metapatch_loader_dsp()->post_load_check();
	_sub_block_list.clear();
	long pos = 0;
	// Due events are handled before the length is chosen, so each takes effect from its own sample
	// on. Where no event cuts it, a block of 300 splits into 128, 128 and 44.
	while (pos < nbr_spl) {
		_midi_queue.process_due_events();
		const long len = _midi_queue.get_nbr_spl_before_next_event(std::min(nbr_spl - pos, 128L));
		tick(len);
		for (int c = 0; c < 2; ++c) {
			for (long k = 0; k < len; ++k) {
				out_ptr_arr[c][pos + k] = in_ptr_arr[c][pos + k] * _gain;
			}
		}
		// Recording stops at the reserved capacity, so the list does not reallocate here.
		if (_sub_block_list.size() < _sub_block_list.capacity()) {
			_sub_block_list.push_back(len);
		}
		// The queue position moves in step with pos, as the next event distance is measured from
		// it.
		_midi_queue.add_proc_pos(len);
		pos += len;
	}
	_midi_queue.end_block();
	++_nbr_blocks;
}

void FakeDsp::do_process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag)
{
	do_process_replacing(out_ptr_arr, in_ptr_arr, nbr_spl, bypass_flag);
}

}  // namespace rizihost
