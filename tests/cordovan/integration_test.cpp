// The Cordovan audio side in an audio object: MIDI bytes through the host's MIDI input and the
// time-ordered queue into the key manager, the preset morpher moving the parameters, the
// hidden parameters choosing the mode, and nothing allocated while the audio runs.
#include "cordovan/CordTestUtil.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/MidiReceiverAsync2Sync.h"
#include "lib/rizi/PMorpherDspPart.h"
#include "lib/rizi/zomi/ZomiDspPart.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "host/standin_host/TestHost.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Audio object under test. Its MIDI callbacks only put events into _queue; do_process_replacing
// later hands them to _mgr between stretches of samples, and the morpher then moves the registered
// parameters.
class CordDsp : public cordtest::ParamDsp,
				public rizi::PMorpherDspPart,
				public rizi::ZomiDspPart,
				public virtual rizi::MidiReceiverInterface {
public:
	// The base starts with no parameters because init() registers the 100. The bank has 12
	// presets, one for each key.
	CordDsp()
	: cordtest::ParamDsp(0)
	, rizi::PMorpherDspPart(10000, 30000)
	, _bank(cordtest::make_bank(12))
	{}
	// Audio objects own the host object they were handed.
	~CordDsp() override { delete _host_ptr; }

	// The order matters: _mgr.init takes the morpher's command interface and the LED manager, so
	// both parts are set up before it. restore() undoes the steps in reverse.
	int init() override
	{
		cordtest::register_params(*this, 100);
		init_hp();
		init_morpher();
		init_zomi(_mgr, -1, true);
		_mgr.init(*this, *use_preset_morpher_cmd(), _bank, use_led_mgr_dsp());
		_mgr.set_mode(0);
		_mgr.set_activity(true);
		_mgr.set_base_key(0);
		_mgr.set_kbd_loop(true);
		_queue.add_receiver(_mgr);
		// Runs after the defaults above and may override them: a freshly started rig reads as
		// inactive in spite of set_activity(true).
		apply_zomi_state();
		return 0;
	}
	void restore() override
	{
		// Detached first, so that the queue cannot deliver to a manager that has been restored.
		_queue.clear_receivers();
		_mgr.restore();
		restore_zomi();
		restore_morpher();
		restore_hp();
		restore_plugin_internal();
	}
	rizi::HostDspInterface* get_host() const override { return _host_ptr; }
	void set_host(rizi::HostDspInterface& host) override { _host_ptr = &host; }
	void set_sample_freq(float fs) override
	{
		_mgr.set_sample_freq(fs);
		set_sample_freq_morpher(fs);
		set_sample_freq_zomi(fs);
	}
	void set_tempo(float bpm) override
	{
		// The tempo must be stored before the update, which derives the morph time in seconds from
		// it.
		get_time_unit().set_tempo(bpm);
		update_tempo_zomi();
	}
	std::string get_string_property(const char*) const override { return "CordovanTest"; }

	ZomiMidiMgr& use_mgr() { return _mgr; }
	// Sets a Cordovan hidden parameter as the editor or a restored state does.
	void set_hidden(int index, float val_norm) { use_hp_dsp_cmd().set_param(index, val_norm); }

protected:
	void do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool) override
	{
		long pos = 0;
		while (pos < nbr_spl) {
			_queue.process_due_events();
			// Due events are delivered first, then the stretch ends at the next event or after 128
			// samples. With 512 samples to do and an event 100 ahead, the stretches are 100, 128,
			// 128, 128 and 28.
			const long len = _queue.get_nbr_spl_before_next_event(std::min(nbr_spl - pos, 128L));
			// All three advance by the same length, so keys, LEDs and morphs share one clock.
			_mgr.tick(len);
			tick_zomi(int(len));
			tick_morpher(int(len));
			for (int c = 0; c < 2; ++c) {
				std::copy(in_ptr_arr[c] + pos, in_ptr_arr[c] + pos + len, out_ptr_arr[c] + pos);
			}
			// Keeps the queue's position level with pos; otherwise the next stretch would be
			// measured from the wrong place.
			_queue.add_proc_pos(len);
			pos += len;
		}
		_queue.end_block();
	}

	// The stamp is set before the event it dates. The senders below return the queue's result, not
	// the key manager's.
	void do_set_time_stamp(long t) override { _queue.set_time_stamp(t); }
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f) override
	{
		return _queue.send_midi_note_on(c, n, p, p2, v, f);
	}
	int do_send_midi_note_off(int c, int n, float v) override { return _queue.send_midi_note_off(c, n, v); }
	int do_send_midi_cc(int c, int n, int v) override { return _queue.send_midi_cc(c, n, v); }
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override
	{
		return _queue.send_midi_chn_cmd(c, cmd, d1, d2);
	}

private:
	rizi::HostDspInterface* _host_ptr = nullptr;
	// Declared before _mgr, so the bank outlives the manager that init() passes it to.
	rizi::BankManager _bank;
	ZomiMidiMgr _mgr;
	rizi::MidiReceiverAsync2Sync<64> _queue;
};

// Runs a CordDsp in the test host from construction to destruction. The host is declared after dsp
// and bkg, so it is destroyed while both still exist.
struct Rig {
	Rig()
	{
		host.attach(dsp, nullptr, &bkg);
		host.enable_midi();
		init_code = host.start(44100);
		// 4096 samples is the upper limit for n in block().
		for (auto* v : {&in_l, &in_r, &out_l, &out_r}) {
			v->assign(4096, 0.0f);
		}
	}
	~Rig() { host.stop(); }
	void block(long n = 512)
	{
		float* out[2] = {out_l.data(), out_r.data()};
		const float* in[2] = {in_l.data(), in_r.data()};
		host.process(out, in, n);
	}
	void blocks(int nbr, long n = 512)
	{
		for (int i = 0; i < nbr; ++i) {
			block(n);
		}
	}
	void note(int note, int velo, long offset = 0) { host.push_midi_bytes(0x90, note, velo, offset); }
	void note_off(int note, long offset = 0) { host.push_midi_bytes(0x80, note, 0, offset); }
	std::vector<float> values() const
	{
		std::vector<float> v;
		for (int i = 0; i < 100; ++i) {
			v.push_back(dsp.get_value(i));
		}
		return v;
	}
	static bool is_morphable(int i)
	{
		const auto& fixed = cordtest::effect_not_morphable();
		return std::find(fixed.begin(), fixed.end(), i) == fixed.end();
	}

	CordDsp dsp;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	int init_code = -1;
	std::vector<float> in_l, in_r, out_l, out_r;
};

TEST(CordAudio, StartsSwitchedOffAsTheOctaveParameterSays)
{
	Rig rig;
	ASSERT_EQ(rig.init_code, 0);
	EXPECT_FALSE(rig.dsp.use_mgr().get_activity());
	EXPECT_EQ(rig.dsp.use_mgr().get_mode(), 0);
	// Note 63 is key 3 (63 mod 12). With the manager off it must leave the parameters at the 0.5
	// that register_params gave them.
	rig.note(63, 127);
	rig.blocks(10);
	for (float v : rig.values()) {
		EXPECT_EQ(v, 0.5f);
	}
}

TEST(CordAudio, NoteStreamMorphsToThePressedKeysPreset)
{
	Rig rig;
	rig.dsp.set_hidden(2, 0.0f);  // all octaves
	rig.block();
	ASSERT_TRUE(rig.dsp.use_mgr().get_activity());
	// 2 beats at 120 bpm: 1 s; velocity 127 at full sensitivity: 1/128 s.
	EXPECT_FLOAT_EQ(rig.dsp.use_mgr().get_max_morph_time(), 1.0f);
	// 1/128 s is about 345 samples at 44100 Hz, so the 11 blocks (5632 samples) that follow leave
	// ample time for the morph to end on preset 3.
	rig.note(63, 127, 100);
	rig.block();
	rig.blocks(10);
	const std::vector<float> v = rig.values();
	for (int i = 0; i < 100; ++i) {
		if (Rig::is_morphable(i)) {
			EXPECT_NEAR(v[size_t(i)], cordtest::preset_val(3, i), 1e-6) << i;
		} else {
			EXPECT_EQ(v[size_t(i)], 0.5f) << i;
		}
	}
	// The LED of key 3 is lit once the editor has switched the LEDs on.
	rig.dsp.use_led_mgr().activate(true);
	rig.block();  // the reset of the first mode switch darkens all
	EXPECT_EQ(rig.dsp.use_led_mgr().get_key_led_value(0), 0.0f);
	rig.note_off(63);
	// Note 65 is key 5. Velocity 64 halves the 1 s maximum, so the morph takes about 22050
	// samples; 200 blocks give 102400.
	rig.note(65, 64);
	rig.blocks(200);
	EXPECT_EQ(rig.dsp.use_led_mgr().get_key_led_value(5), 1.0f);
	EXPECT_NEAR(rig.values()[0], cordtest::preset_val(5, 0), 1e-6);
}

TEST(CordAudio, TempoChangeReappliesTheMorphTime)
{
	Rig rig;
	// The 2 beats last 2 s at 60 bpm, against 1 s at 120.
	rig.dsp.set_tempo(60);
	rig.block();
	EXPECT_FLOAT_EQ(rig.dsp.use_mgr().get_max_morph_time(), 2.0f);
}

// Builds a new rig for each call, so that two runs start from the same state and can be compared
// exactly.
std::vector<float> mutate_run()
{
	Rig rig;
	rig.dsp.set_hidden(2, 0.0f);
	rig.dsp.set_hidden(0, 5.0f / 6.0f);  // "Mutate"
	rig.block();
	EXPECT_EQ(rig.dsp.use_mgr().get_mode(), 5);
	rig.note(8, 127);  // key 8: the whole program at full amount
	rig.blocks(20);
	rig.note_off(8);
	rig.note(5, 127);  // a second, smaller mutation of the same source
	rig.blocks(20);
	return rig.values();
}

TEST(CordAudio, MutateKeyChangesTheSoundReproducibly)
{
	const std::vector<float> a = mutate_run();
	const std::vector<float> b = mutate_run();
	EXPECT_EQ(a, b);
	int changed = 0;
	// 0.5 is the untouched start value, so exact comparison finds the parameters that moved. The
	// 12 not-morphable ones must stay there; more than 20 of the other 88 must have changed.
	for (int i = 0; i < 100; ++i) {
		changed += (a[size_t(i)] != 0.5f) ? 1 : 0;
		if (!Rig::is_morphable(i)) {
			EXPECT_EQ(a[size_t(i)], 0.5f) << i;
		}
	}
	EXPECT_GT(changed, 20);
}

// Every mode, key presses and releases, mode switches, LED ticks, mutations and morphs:
// nothing on the audio side allocates.
TEST(CordAudio, AudioSideAllocatesNothing)
{
	Rig rig;
	rig.dsp.set_hidden(2, 0.0f);
	rig.dsp.use_led_mgr().activate(true);
	rig.blocks(4);
	float* out[2] = {rig.out_l.data(), rig.out_r.data()};
	const float* in[2] = {rig.in_l.data(), rig.in_r.data()};
	for (int mode = 0; mode < 7; ++mode) {
		// Seven modes spread over 0..1 in steps of 1/6, so mode 5 is 5/6.
		rig.dsp.set_hidden(0, float(mode) / 6.0f);
		rig.dsp.use_led_mgr().reset_async(mode);
		for (int rep = 0; rep < 3; ++rep) {
			for (int key = 0; key < 12; ++key) {
				rizi::MidiReceiverInterface& rcv = rig.dsp;
				// The largest stamp is 11 * 10 + 5 = 115, inside the 256 samples processed below.
				rcv.set_time_stamp(key * 10);
				rcv.send_midi_note_on(0, 60 + key, 0, 0, 1.5f, true);
				rcv.set_time_stamp(key * 10 + 5);
				rcv.send_midi_note_off(0, 60 + key, 0);
				// The last key sends all-notes-off (123), so the reset path is measured too; the
				// others send controller 7.
				rcv.send_midi_chn_cmd(0, 11, (key == 11) ? 123 : 7, 0);
				// Opened after the events are queued, so the count covers process_replacing alone.
				testsupport::AllocScope scope;
				rig.dsp.process_replacing(out, in, 256, false);
				EXPECT_EQ(scope.count(), 0u) << "mode " << mode << " key " << key;
			}
		}
		// Idle work runs outside the counted scope and may allocate.
		rig.host.idle();
	}
}

}  // namespace
