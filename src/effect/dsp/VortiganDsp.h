// The effect's audio object: one per plug-in instance. It holds every module
// of the audio path by value (input shaping, band splitter, four band chains,
// feedback lines, low shelves, tone filter, output limiter, meters and
// spectrum collectors), registers the 100 program parameters and the
// spectrum switches, cuts host blocks into sub-blocks of at most 128 samples
// at MIDI event times, applies parameter changes at sub-block starts and runs
// the core signal path.
#pragma once

#include "effect/disto/DistoInputModule.h"
#include "effect/dsp/BandModule.h"
#include "effect/dsp/BandOwnerInterface.h"
#include "effect/dsp/BandSplitter.h"
#include "effect/dsp/FeedbackLine2.h"
#include "effect/dsp/FftDataMgr.h"
#include "effect/dsp/LevelDetector.h"
#include "effect/dsp/PresetConsistency.h"
#include "effect/dsp/ScratchArea.h"
#include "effect/dsp/ToneFilter.h"
#include "effect/dsp/VortiganBankConverter.h"
#include "effect/dsp/VortiganState.h"
#include "lib/basic/AllocAlign.h"
#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/SerializableInterface.h"
#include "lib/dsp/LimiterRms1p.h"
#include "lib/dsp/ParamInertia.h"
#include "lib/dsp/Shelf.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/MetaPLoader.h"
#include "lib/rizi/MidiReceiverAsync2Sync.h"
#include "lib/rizi/MidiReceiverInterface.h"
#include "lib/rizi/NotificationFlag.h"
#include "lib/rizi/NotifierInterface.h"
#include "lib/rizi/PMorpherDspPart.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginInternal.h"
#include "lib/rizi/SettingDspMixin.h"
#include "lib/rizi/zomi/ZomiDspPart.h"

#include <atomic>
#include <string>
#include <vector>

class ParamTempo;
class ParamBypassFlag;
class ParamDryWet;
class ParamMasterVol;
class ParamInputTrim;
class ParamDynLinkFlag;
class ParamToneFrq;
class ParamToneColor;
class ParamDistoAmount;
class ParamBandSplitFrq;
class ZomiMidiMgr;

namespace rizi {
class BkgContainer;
class ParamReserved;
}  // namespace rizi

class VortiganDsp : public virtual rizi::DspInterface,
					public virtual rizi::PluginInternal,
					public virtual rizi::HPDspPart,
					public rizi::PMorpherDspPart,
					public rizi::MetaPProgChangeDspPart,
					public rizi::ZomiDspPart,
					public rizi::SettingDspMixin,
					public rizi::MidiReceiverInterface,
					public rizi::NotifierInterface,
					public BandOwnerInterface,
					public basic::SerializableInterface,
					public StateOwnerInterface {
public:
	enum {
		NBR_PARAM = 100,
		NBR_BANDS = 4,
		MAX_SUB_BLOCK = 128,
		EXTRA_BYTE_SIZE = 48,
		// The room every program of the bank keeps, so that a bank taken on the audio thread
		// is copied without allocating.
		BANK_RESERVE_NBR_PARAM = 164,
		BANK_RESERVE_EXTRA_SIZE = EXTRA_BYTE_SIZE + 1024
	};

	VortiganDsp();
	~VortiganDsp() override;
	VortiganDsp(const VortiganDsp&) = delete;
	VortiganDsp& operator=(const VortiganDsp&) = delete;

	// rizi::DspInterface
	int init() override;
	void set_default_state() override;
	void restore() override;
	int get_nbr_in_pin() const override { return 1; }
	const rizi::PinProperty& get_input_pin_prop(int /*pin*/) const override { return _input_pin_prop; }
	int get_nbr_out_pin() const override { return 1; }
	const rizi::PinProperty& get_output_pin_prop(int /*pin*/) const override { return _output_pin_prop; }
	int get_min_sample_freq() const override { return 8000; }
	int get_max_sample_freq() const override { return 384000; }
	void set_sample_freq(float fs) override;
	int get_nbr_param() const override { return NBR_PARAM; }
	rizi::NormalizedParamInterface& get_param_ref(int index) const override;
	void set_program_name(const std::string& name) override { _program_name = name; }
	std::string get_program_name() const override { return _program_name; }
	void send_scalar_msg(int /*msg*/, float /*val*/) override {}
	void update_bank(basic::LockFreeBuffer<rizi::BankManager>& bank_buf) override;
	double get_property(const char* key) const override;
	std::string get_string_property(const char* key) const override;
	void clear_buffers() override;
	void set_tempo(float bpm) override;
	rizi::HostDspInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostDspInterface& host) override;
	rizi::GuiInterface* get_gui() const override { return _gui_ptr; }
	void set_gui(rizi::GuiInterface& gui) override { _gui_ptr = &gui; }
	using rizi::SettingDspMixin::use_settings;

	// BandOwnerInterface
	void register_band_param(const basic::SharedPtr<rizi::NormalizedParamInterface>& param_sptr) override;
	void notify_band_vol(float vol, int band) override;

	// Programs (main thread).
	bool write_chunk_v0(rizi::ProgramSlot& prog) const;
	int load_default_bank();
	void apply_program_full(const rizi::ProgramSlot& prog);
	void apply_program_morphable_only(const rizi::ProgramSlot& prog);
	// The audio thread's bank.
	const rizi::BankManager& use_bank() const { return _bank_mgr; }
	// The bank as the main thread writes it with the state.
	const rizi::BankManager& use_state_bank() const { return _state.use_bank(); }

	// basic::SerializableInterface: the state block (main thread). The host adapter passes
	// the payload length to the sized reader; the unsized one takes the block to be
	// get_object_size() bytes long.
	long get_object_size() const override;
	int write_to_memory(unsigned char* image) const override;
	int read_from_memory(const unsigned char* image) override;
	int read_from_memory(const unsigned char* image, long size) override;

	// StateOwnerInterface
	void apply_state_program(const rizi::ProgramSlot& prog) override { apply_program_full(prog); }
	bool get_state_oversampling_flag() const override { return get_oversampling_flag(); }
	void set_state_oversampling_flag(bool flag) override { notify_oversampling(flag); }
	// Cordovan's key-algorithm manager, from construction to destruction.
	ZomiMidiMgr& use_morph_mgr() const { return *_morph_mgr_ptr; }

	// Audio thread.
	void process_block(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag);
	// Input samples beyond this (+60 dB over full scale) are bounded to it; non-finite ones
	// become 0. Real material never comes near, so it passes untouched.
	static constexpr float INPUT_LIMIT = 1000.0f;
	// Points the sub-block's inputs at a cleaned copy when a sample is out of range.
	void guard_input(const float* in_arr[2], long nbr_spl);
	void tick(long len);
	void process_block_synced(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag);
	void process_block_synced_bypass(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag);
	void process_core_stereo(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag);
	void process_core_mono(float* out_ptr, const float* in_ptr, long nbr_spl, bool mix_flag);
	void process_output_stereo(float** out_ptr_arr, const float* const* wet_ptr_arr, const float* const* dry_ptr_arr,
	                           long nbr_spl, bool mix_flag);
	void process_output_mono(float* out_ptr, const float* wet_ptr, const float* dry_ptr, long nbr_spl, bool mix_flag);
	void add_denormal(float* buf, long nbr_spl) const;
	void scan_output_clipping(const float* buf, long nbr_spl);
	void sync_clear_buffers();
	void update_tone_filter();
	void update_band_splitters();
	void update_solo_flag();
	void update_child_sample_freq();
	void update_disto();

	// Editor side.
	void enable_rms(bool flag);
	const LevelDetector& use_rms_input() const { return _rms_input; }
	const LevelDetector& use_rms_output() const { return _rms_output; }
	const LevelDetector& use_rms_band_level(long band) const { return _band_arr[band].use_rms_level(); }
	const LevelDetector& use_rms_band_dynamic(long band) const { return _band_arr[band].use_rms_dynamic(); }
	const LevelDetector& use_rms_band_limiter(long band) const { return _band_arr[band].use_rms_limiter(); }
	void enable_fft_analysis_input(bool flag) { _fft_mgr_input.set_enabled(flag); }
	void enable_fft_analysis_output(bool flag) { _fft_mgr_output.set_enabled(flag); }
	bool is_enabled_fft_analysis_input() const { return _fft_mgr_input.is_enabled(); }
	bool is_enabled_fft_analysis_output() const { return _fft_mgr_output.is_enabled(); }
	FftDataMgr<4096>& use_fft_mgr_input() { return _fft_mgr_input; }
	FftDataMgr<4096>& use_fft_mgr_output() { return _fft_mgr_output; }
	void enable_output_clipping_detection(bool flag);
	bool is_output_clipping();
	void notify_oversampling(bool flag);
	bool get_oversampling_flag() const { return _oversampling_flag.load(std::memory_order_acquire); }

	// Read access for the editor and tests.
	float get_sample_freq() const { return _sample_freq; }
	int get_nbr_active_bands() const { return _nbr_active_bands; }
	bool is_band_active(int band) const { return _band_active_arr[band]; }
	bool get_bypass_flag() const { return _bypass_flag; }
	bool get_stereo_link_flag() const { return _stereo_link_flag; }
	bool get_rms_flag() const { return _rms_flag.load(std::memory_order_acquire); }
	bool is_clear_buffers_pending() const { return _clear_buffers_flag.load(std::memory_order_acquire); }
	float get_input_trim_gain() const { return _input_trim_gain; }
	float get_inv_input_trim_gain() const { return _inv_input_trim_gain; }
	float get_inv_master_vol() const { return _inv_master_vol; }
	const dsp::ParamInertia& use_dry_vol_inertia() const { return _dry_vol_inertia; }
	const dsp::ParamInertia& use_split_frq_inertia(int i) const { return _split_frq_inertia_arr[i]; }
	const dsp::LimiterRms1p& use_limiter() const { return _limiter; }
	const BandModule& use_band(int band) const { return _band_arr[band]; }
	const BandSplitter& use_band_splitter() const { return _band_splitter; }
	const ToneFilter& use_tone_filter() const { return _tone_filter; }
	FeedbackLine2& use_feedback_line() { return _feedback_line; }
	ParamTempo& use_param_tempo() const { return *_param_tempo_ptr; }
	rizi::MidiReceiverAsync2Sync<64>& use_midi_receiver() { return _midi_receiver; }
	bool are_all_flags_raised() const;

protected:
	void do_set_bkg(rizi::BkgInterface& bkg) override;
	rizi::BkgInterface* do_get_bkg() const override;
	basic::SerializableInterface* do_get_serializer() const override
	{
		return const_cast<VortiganDsp*>(this);
	}
	rizi::BankConverterInterface* do_get_converter() const override { return &_bank_converter; }
	void do_set_program(const rizi::ProgramSlot& prog) override { apply_program_morphable_only(prog); }
	void do_get_program(rizi::ProgramSlot& prog) override;
	void do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag) override;
	void do_process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag) override;

	// rizi::MidiReceiverInterface: into the time-sorted queue.
	void do_set_time_stamp(long time_stamp) override { _midi_receiver.set_time_stamp(time_stamp); }
	int do_send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo, bool flag) override;
	int do_send_midi_note_off(int chn, int note, float velo) override;
	int do_send_midi_velo(int chn, int note, float val) override;
	int do_send_midi_pitch_bend(int chn, float bend) override;
	int do_send_midi_program_change(int chn, long prog) override;
	int do_send_midi_cc(int chn, int ctrl, int val) override;
	int do_send_midi_chn_cmd(int chn, int cmd, int data1, int data2) override;

private:
	typedef std::vector<ScratchArea, basic::AllocAlign<ScratchArea, 64>> ScratchStorage;

	void allocate_objects();
	void deallocate_objects();
	template <class P>
	P* create_param(basic::SharedPtr<rizi::NormalizedParamInterface>& sptr);
	// The steps of init(), in the order it takes them; each int one returns 0 or the first error.
	int init_modules();
	void init_global_params();
	int init_bands();
	void init_host_links();
	int init_services();
	void init_hidden_params();
	void apply_program(const rizi::ProgramSlot& prog, bool morphable_only_flag, const char* fnc_name);
	static void put_at_rest(dsp::ParamInertia& inertia, float val);
	static void settle(dsp::ParamInertia& inertia);
	float* scr(int index) const { return (*_scratch_ptr)[index].data(); }

	std::string _program_name;
	rizi::HostDspInterface* _host_ptr;
	rizi::GuiInterface* _gui_ptr;
	rizi::PinProperty _input_pin_prop;
	rizi::PinProperty _output_pin_prop;
	rizi::MidiReceiverAsync2Sync<64> _midi_receiver;
	rizi::BankManager _bank_mgr;
	PresetConsistency _preset_consistency;
	// Keeps no state: shared by the main thread and the audio thread.
	mutable VortiganBankConverter _bank_converter;
	VortiganState _state;
	ZomiMidiMgr* _morph_mgr_ptr;
	rizi::BkgContainer* _bkg_ptr;
	ParamTempo* _param_tempo_ptr;
	ParamBypassFlag* _param_bypass_ptr;
	ParamDryWet* _param_dry_wet_ptr;
	ParamMasterVol* _param_master_vol_ptr;
	ParamInputTrim* _param_input_trim_ptr;
	ParamDynLinkFlag* _param_dyn_link_ptr;
	ParamToneFrq* _param_tone_frq_ptr;
	ParamToneColor* _param_tone_color_ptr;
	ParamDistoAmount* _param_disto_amount_ptr;
	rizi::ParamReserved* _param_reserved_ptr_arr[4];
	ParamBandSplitFrq* _param_split_frq_ptr_arr[3];
	dsp::ParamInertia _split_frq_inertia_arr[3];
	dsp::ParamInertia _dry_vol_inertia;
	rizi::NotificationFlag _flag_tempo;
	rizi::NotificationFlag _flag_stereo_link;
	rizi::NotificationFlag _flag_split_frq;
	rizi::NotificationFlag _flag_tone;
	rizi::NotificationFlag _flag_master_vol;
	rizi::NotificationFlag _flag_disto_amount;
	rizi::NotificationFlag _flag_misc;
	rizi::NotificationFlag _flag_reserved;
	ScratchStorage _scratch_storage;
	ScratchArea* _scratch_ptr;
	FeedbackLine2 _feedback_line;
	BandModule _band_arr[NBR_BANDS];
	std::atomic<bool> _clear_buffers_flag;
	std::atomic<bool> _output_clipping_detection_flag;
	std::atomic<bool> _output_clipping_flag;
	std::atomic<bool> _output_clipping_read_flag;
	std::atomic<bool> _rms_flag;
	float _sample_freq;
	int _nbr_active_bands;
	dsp::Shelf _low_shelf_arr[2];
	DistoInputModule _disto_input;
	BandSplitter _band_splitter;
	ToneFilter _tone_filter;
	dsp::LimiterRms1p _limiter;
	LevelDetector _rms_input;
	LevelDetector _rms_output;
	FftDataMgr<4096> _fft_mgr_input;
	FftDataMgr<4096> _fft_mgr_output;
	bool _oversampling_cur_flag;
	std::atomic<bool> _oversampling_flag;
	bool _stereo_link_flag;
	bool _bypass_flag;
	float _inv_master_vol;
	float _input_trim_gain;
	float _inv_input_trim_gain;
	bool _band_active_arr[NBR_BANDS];
	// The cleaned input of one sub-block, when guard_input needs it.
	alignas(16) float _safe_input_arr[2][MAX_SUB_BLOCK];
};
