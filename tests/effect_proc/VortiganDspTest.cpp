/*
 * Drives the VortiganDsp processor through the ProcTest fixture and checks both its state and its
 * sound. A test usually calls start(), changes parameters in natural units with set_param(), runs
 * process() over whole vectors, then reads output levels or inner gains and flags. Parameter
 * changes reach the gains and bands while audio is processed, so the checks come after a run and
 * often skip its first part, where ramps and filters settle. Tests that build their own processor
 * call setup_bundle(), init() and set_default_state() in that order, and restore() at the end.
 */
#include "ProcFixture.h"

#include "effect/dsp/DistTypeMap.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/rizi/BkgInterface.h"
#include "lib/rizi/MidiReceiverSyncInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <string>
#include <vector>

using namespace proc_test;

namespace {

std::string param_name(VortiganDsp& dsp, int i)
{
	char buf[128];
	dsp.get_param_ref(i).get_name(buf, sizeof(buf));
	return buf;
}

// Indexes of the program layout used below.
enum {
	// Program indexes: 0 to 12 are global, 13 to 15 the split frequencies, 16 to 31 the feedback
	// parameters at four per band, and 32 to 99 the bands at seventeen each. Shifting one entry
	// moves those after it, and the program values are addressed by these indexes.
	P_BYPASS = 1,
	P_DRY_WET = 2,
	P_MASTER = 3,
	P_TRIM = 4,
	P_TONE_FRQ = 6,
	P_TONE_SHAPE = 7,
	P_SPLIT_0 = 13,
	P_BAND_0 = 32
};
// Bands count from 0 here but from 1 in the displayed names. The type of "B2" is band_param(1,
// K_TYPE) = 32 + 17 + 3 = 52, and the last index used by a band is 32 + 17 * 3 + 16 = 99.
inline int band_param(int band, int k) { return P_BAND_0 + 17 * band + k; }
enum {
	// Offsets inside a band's group of seventeen, to be passed to band_param(). They match the
	// positions in the band name table of the layout test.
	K_GAIN = 2,
	K_TYPE = 3,
	K_GATE_THR = 6,
	K_GATE_AMOUNT = 9,
	K_PAN = 10,
	K_MUTE = 15,
	K_SOLO = 14
};

TEST_F(ProcTest, ParameterLayoutNamesAndDefaults)
{
	start();
	ASSERT_EQ(100, _dsp->get_nbr_param());
	ASSERT_EQ(100, _dsp->get_next_param_id());
	const char* head[16] = {"Tempo", "Bypass", "Dry/Wet mix", "Master Vol", "Input trim", "Stereo link",
	                        "Tone Freq", "Tone Shape", "Pre Disto", "Reserved", "Reserved", "Reserved",
	                        "Reserved", "B1 Upper Freq", "B2 Upper Freq", "B3 Upper Freq"};
	for (int i = 0; i < 16; ++i) {
		EXPECT_EQ(head[i], param_name(*_dsp, i)) << i;
	}
	// A null entry stands for the unused last place of each group, whose parameter is registered
	// under the plain name "Reserved", without the band prefix.
	const char* fb[4] = {" Fdbk Amnt", " Fdbk Freq", " Fdbk Spread", nullptr};
	const char* band[17] = {" Shape", " Body", " Disto Gain", " Disto Type", " Disto Bias",
	                        " Disto Alteration", " Gate Threshold", " Gate Atk Time", " Gate Rls Time",
	                        " Gate Amount", " Pan", " Volume", " Dry/Wet mix", " Mid Side mode",
	                        " Solo", " Mute", nullptr};
	for (int b = 0; b < 4; ++b) {
		const std::string prefix = "B" + std::to_string(b + 1);
		for (int k = 0; k < 4; ++k) {
			// For example b = 2 and k = 1 give index 16 + 8 + 1 = 25, which must read "B3 Fdbk
			// Freq".
			EXPECT_EQ(fb[k] ? prefix + fb[k] : "Reserved", param_name(*_dsp, 16 + 4 * b + k));
		}
		for (int k = 0; k < 17; ++k) {
			EXPECT_EQ(band[k] ? prefix + band[k] : "Reserved", param_name(*_dsp, 32 + 17 * b + k));
		}
	}
	// Normalised defaults after the default state (Gate Amount: 1).
	struct Def {
		int index;
		float norm;
	};
	// Pairs of program index and normalised value, rounded to about four digits, hence the 1e-4
	// tolerance. Index 41 is the gate amount of the first band (32 + 9) and 92 that of the last
	// (32 + 51 + 9); both must be 1.
	const Def defs[] = {{0, 0.3333f}, {1, 0.0f}, {2, 1.0f}, {3, 0.6309f}, {4, 0.5f}, {5, 0.0f}, {6, 0.6610f}, {7, 0.0f}, {8, 0.000145f}, {13, 1.0f}, {15, 1.0f}, {16, 0.0f}, {17, 0.6667f}, {18, 0.5f}, {32, 0.5f}, {33, 0.0f}, {34, 0.25f}, {35, 0.0f}, {36, 0.5f}, {41, 1.0f}, {42, 0.5f}, {43, 0.5187f}, {44, 1.0f}, {86, 0.0f}, {92, 1.0f}, {99, 0.0f}};
	for (const Def& d : defs) {
		EXPECT_NEAR(d.norm, _dsp->get_param_ref(d.index).get_val_norm(), 1e-4f) << d.index;
	}
	// The flag decides what set_program() may change: non-morphable parameters move only through
	// apply_program_full(), as the program test below shows for the master volume.
	EXPECT_FALSE(_dsp->get_param_ref(P_BYPASS).is_morphable());
	EXPECT_FALSE(_dsp->get_param_ref(band_param(3, K_MUTE)).is_morphable());
	EXPECT_TRUE(_dsp->get_param_ref(band_param(1, K_TYPE)).is_morphable());
	// Hidden: Cordovan's five, then the two spectrum switches, on by default.
	ASSERT_EQ(7, _dsp->use_hp_dsp_mgr().get_nbr_param());
	for (int h : {5, 6}) {
		char name[64];
		_dsp->use_hp_dsp_mgr().use_param_ref(h).get_name(name, sizeof(name));
		EXPECT_STREQ("Not Displayed", name);
		EXPECT_EQ(1.0, _dsp->use_hp_dsp_mgr().use_param_ref(h).get_val());
	}
	// Cordovan's key handler first, then the program-change loader.
	EXPECT_EQ(2, _dsp->use_midi_receiver().get_nbr_receivers());
}

TEST_F(ProcTest, GateAmountIsZeroAtRegistrationAndOneAfterTheDefaultState)
{
	setup_bundle();
	VortiganDsp dsp;
	ASSERT_EQ(0, dsp.init());
	// Index 41 is the first band's gate amount. It sits at mid-range, 0.5 normalised, straight
	// after init() and only set_default_state() takes it to 1, so a processor that skips the
	// second call starts with a different gate.
	EXPECT_FLOAT_EQ(0.5f, dsp.get_param_ref(41).get_val_norm());
	for (int i = 13; i < 16; ++i) {
		EXPECT_FLOAT_EQ(1.0f, dsp.get_param_ref(i).get_val_norm());
		EXPECT_EQ(1.0, dsp.use_split_frq_inertia(i - 13).current);
	}
	dsp.set_default_state();
	EXPECT_FLOAT_EQ(1.0f, dsp.get_param_ref(41).get_val_norm());
	dsp.restore();
}

TEST_F(ProcTest, MissingDefaultBankFailsInitAfterEverythingIsRegistered)
{
	setup_bundle_without_bank();
	VortiganDsp dsp;
	// The failure comes late: the 100 program parameters and 7 hidden ones are already registered,
	// but no MIDI receiver is attached yet. restore() is still called after the failed init().
	EXPECT_EQ(-1, dsp.init());
	EXPECT_EQ(100, dsp.get_next_param_id());
	EXPECT_EQ(7, dsp.use_hp_dsp_mgr().get_nbr_param());
	EXPECT_EQ(0, dsp.use_midi_receiver().get_nbr_receivers());
	dsp.restore();
	// Puts the complete bundle back, so that later tests don't find the one without a bank.
	setup_bundle();
}

TEST_F(ProcTest, PropertiesPinsAndConstruction)
{
	// Never initialised, so these are the values set by construction alone. They include raised
	// change flags and a morph mode of -1.
	VortiganDsp fresh;
	EXPECT_EQ("", fresh.get_program_name());
	EXPECT_EQ(44100.0f, fresh.get_sample_freq());
	EXPECT_EQ(1, fresh.get_nbr_active_bands());
	EXPECT_TRUE(fresh.are_all_flags_raised());
	EXPECT_FALSE(fresh.get_oversampling_flag());
	EXPECT_FALSE(fresh.get_rms_flag());
	EXPECT_EQ(1.0f, fresh.get_input_trim_gain());
	EXPECT_EQ(-1, fresh.use_morph_mgr().get_mode());

	start();
	EXPECT_EQ(1.0, _dsp->get_property("can_mono"));
	EXPECT_EQ(0.0, _dsp->get_property("can_scaled_val"));
	EXPECT_EQ(1.23, _dsp->get_property("plugin_version"));
	EXPECT_EQ(1.0, _dsp->get_property("force_chunk_storage"));
	// An unknown name answers 0.0, or an empty string from the string version. Names must match in
	// full: "plugin" isn't taken for "plugin_name".
	EXPECT_EQ(0.0, _dsp->get_property("xyz"));
	EXPECT_EQ("Vortigan", _dsp->get_string_property("plugin_name"));
	EXPECT_EQ("Quarnel", _dsp->get_string_property("manufacturer"));
	EXPECT_EQ("effect", _dsp->get_string_property("plugin_category"));
	EXPECT_EQ("", _dsp->get_string_property("plugin"));
	EXPECT_EQ(1, _dsp->get_nbr_in_pin());
	EXPECT_EQ(1, _dsp->get_nbr_out_pin());
	EXPECT_EQ(8000, _dsp->get_min_sample_freq());
	EXPECT_EQ(384000, _dsp->get_max_sample_freq());
	// The processor has a single input pin, yet index 5 still returns its description: the pin
	// index isn't used to reject the request.
	const rizi::PinProperty& in = _dsp->get_input_pin_prop(5);
	EXPECT_EQ("Input", in.get_name());
	EXPECT_EQ("Right input", in.get_chn_name(1));
	EXPECT_EQ("Left output", _dsp->get_output_pin_prop(0).get_chn_name(0));
	EXPECT_TRUE(_host_ptr->_bkg_started);
	EXPECT_EQ(2, _bkg->get_nbr_jobs());
}

// set_host() hands ownership over: the host must come from new and must not be deleted by the
// caller. The counter shows one deletion when the processor leaves its scope, and a processor
// without a host must be destroyed without trouble.
TEST_F(ProcTest, HostObjectIsDeletedOnceByTheProcessor)
{
	int deleted = 0;
	{
		VortiganDsp dsp;
		FakeHostDsp* host = new FakeHostDsp;
		host->_deleted_count_ptr = &deleted;
		dsp.set_host(*host);
	}
	EXPECT_EQ(1, deleted);
	{
		VortiganDsp dsp;  // no host, no init
	}
	EXPECT_EQ(1, deleted);
}

TEST_F(ProcTest, DefaultStateAndOutputLaws)
{
	start();
	EXPECT_TRUE(_dsp->is_clear_buffers_pending());
	EXPECT_DOUBLE_EQ(120.0, _dsp->get_param_ref(0).get_val());
	EXPECT_DOUBLE_EQ(5000.0, _dsp->get_param_ref(P_TONE_FRQ).get_val());
	// The default is stored as a float, so the expected value is 0.1f widened to double; the
	// double literal 0.1 would differ.
	EXPECT_DOUBLE_EQ(double(0.1f), _dsp->get_param_ref(8).get_val());

	// The laws behind the table: dry = master * sqrt(1 - dry_wet^2), wet = dry_wet * master /
	// trim, level = 0.75 * dry_wet + 0.000001. With dry_wet 0.5 and the rest at 1 that gives
	// 0.866, 0.5 and 0.375001. The level ignores master and trim. The inverse of the master volume
	// is defined as 0 when the master is 0, which avoids a division by zero.
	struct Case {
		double dry_wet;
		double master;
		double trim;
		float dry;
		float wet;
		float level;
		float inv_master;
	};
	const Case cases[] = {
		{0.5, 1.0, 1.0, std::sqrt(0.75f), 0.5f, 0.375001f, 1.0f},
		{1.0, 1.0, 1.0, 0.0f, 1.0f, 0.750001f, 1.0f},
		{0.0, 2.0, 1.0, 2.0f, 0.0f, 0.000001f, 0.5f},
		{1.0, 1.0, 2.0, 0.0f, 0.5f, 0.750001f, 1.0f},
		{1.0, 0.0, 1.0, 0.0f, 0.0f, 0.750001f, 0.0f},
	};
	std::vector<float> in(128, 0.0f), ol, orr;
	for (const Case& c : cases) {
		set_param(P_DRY_WET, c.dry_wet);
		set_param(P_MASTER, c.master);
		set_param(P_TRIM, c.trim);
		process(in, in, ol, orr);
		EXPECT_NEAR(c.dry, _dsp->use_dry_vol_inertia().target, 1e-6f) << c.dry_wet;
		EXPECT_NEAR(c.wet, _dsp->use_band(0).get_master_vol(), 1e-6f) << c.dry_wet;
		EXPECT_NEAR(c.level, _dsp->use_limiter().level, 1e-7f);
		EXPECT_FLOAT_EQ(c.level * c.level, _dsp->use_limiter().threshold);
		EXPECT_EQ(c.inv_master, _dsp->get_inv_master_vol());
	}
}

// A loud signal with the output turned up: whatever Dry/Wet and Master Vol, the wet part of
// the output (the output less the dry part) keeps its RMS at the output limiter's level (the
// left channel drives the limiter).
TEST_F(ProcTest, OutputLimiterHoldsTheWetPartAtItsLevel)
{
	const long n = 16384;
	const std::vector<float> l = make_sine(n, 220.0, 44100.0, 1.0f);
	const std::vector<float> r = make_sine(n, 330.0, 44100.0, 0.9f);
	for (double dry_wet : {1.0, 0.7, 0.35}) {
		for (double master : {1.0, 10.0, 100.0}) {
			SCOPED_TRACE(dry_wet);
			SCOPED_TRACE(master);
			start();
			set_param(P_DRY_WET, dry_wet);
			set_param(P_MASTER, master);
			std::vector<float> ol, orr;
			process(l, r, ol, orr, 512);  // the gains settle
			process(l, r, ol, orr, 512);
			// A zero step means the dry gain has stopped ramping. Only then is it one constant for
			// the whole second run, so that the dry part can be subtracted sample by sample below.
			ASSERT_EQ(0.0, _dsp->use_dry_vol_inertia().step);
			const float dry = float(_dsp->use_dry_vol_inertia().current);
			const float level = _dsp->use_limiter().level;
			std::vector<float> wet_l(static_cast<size_t>(n));
			for (long i = 0; i < n; ++i) {
				wet_l[size_t(i)] = ol[size_t(i)] - l[size_t(i)] * dry;
			}
			double most = 0.0;
			// Takes the loudest of eight windows of 2048 samples, so a short overshoot isn't
			// averaged away over the whole run. The bound allows 10 percent: at dry_wet 0.35 the
			// level is 0.262501 and the limit about 0.289.
			for (long i = 0; i + 2048 <= n; i += 2048) {
				most = std::max(most, rms(wet_l, i, i + 2048));
			}
			EXPECT_LT(most, 1.1 * level);
			stop();
		}
	}
}

TEST_F(ProcTest, BypassOutputIsBitIdenticalToInput)
{
	start();
	set_param(P_BYPASS, 1.0);
	// Selects a distortion type so that any leak from the processed path would break the exact
	// comparison.
	set_param(band_param(0, K_TYPE), 5.0);
	const std::vector<float> l = make_sine(1000, 440.0, 44100.0, 0.7f);
	const std::vector<float> r = make_sine(1000, 660.0, 44100.0, -0.4f);
	std::vector<float> ol, orr;
	process(l, r, ol, orr, 300);
	EXPECT_TRUE(_dsp->get_bypass_flag());
	EXPECT_EQ(l, ol);
	EXPECT_EQ(r, orr);

	// Mono output from a stereo input: a plain sum.
	_host_ptr->_out_stereo = false;
	// The two channels are added without halving, and the comparison is exact, so even a scaling
	// by 0.5 and back in another place would have to keep each sample's bits.
	process(l, r, ol, orr, 128);
	for (size_t i = 0; i < l.size(); ++i) {
		ASSERT_EQ(l[i] + r[i], ol[i]);
	}
}

TEST_F(ProcTest, DryOnlyOutputEqualsInputAfterTheDryRamp)
{
	start();
	set_param(P_DRY_WET, 0.0);
	const std::vector<float> l = make_sine(4096, 300.0, 44100.0, 0.5f);
	const std::vector<float> r = make_sine(4096, 3000.0, 44100.0, 0.5f);
	std::vector<float> ol, orr;
	process(l, r, ol, orr);
	// The dry gain ramps to its new value at first, so the comparison starts after 512 samples.
	for (size_t i = 512; i < l.size(); ++i) {
		ASSERT_NEAR(l[i], ol[i], 1e-5f) << i;
		ASSERT_NEAR(r[i], orr[i], 1e-5f) << i;
	}
}

// Three splits, every band "None": the band sum is flat.
TEST_F(ProcTest, SplitsWithTypeNoneGiveAFlatMagnitude)
{
	start();
	set_param(P_SPLIT_0, 200.0);
	set_param(P_SPLIT_0 + 1, 1000.0);
	set_param(P_SPLIT_0 + 2, 5000.0);
	// The list includes the three split frequencies themselves, where neighbouring bands overlap
	// and a phase mismatch between them would show as a dip or a bump. Only the second half of
	// each run is measured, once the filters have settled.
	for (double f : {60.0, 200.0, 450.0, 1000.0, 2500.0, 5000.0, 9000.0, 15000.0}) {
		const long n = 16384;
		const std::vector<float> x = make_sine(n, f, 44100.0, 0.25f);
		std::vector<float> ol, orr;
		process(x, x, ol, orr);
		EXPECT_EQ(4, _dsp->get_nbr_active_bands());
		const double g = rms(ol, n / 2, n) / rms(x, n / 2, n);
		EXPECT_NEAR(0.0, 20.0 * std::log10(g), 0.3) << f << " Hz";
	}
}

TEST_F(ProcTest, BandMuteRemovesItsBandAndPanSilencesTheRight)
{
	start();
	set_param(P_SPLIT_0, 1000.0);
	set_param(band_param(0, K_MUTE), 1.0);
	const long n = 16384;
	std::vector<float> ol, orr;
	const std::vector<float> lo = make_sine(n, 100.0, 44100.0, 0.25f);
	process(lo, lo, ol, orr);
	// The count follows the split frequencies, not the mutes: one split makes two bands, and
	// muting the lower one only makes is_band_active(0) false.
	EXPECT_EQ(2, _dsp->get_nbr_active_bands());
	EXPECT_FALSE(_dsp->is_band_active(0));
	EXPECT_LT(20.0 * std::log10(rms(ol, n / 2, n) / rms(lo, n / 2, n)), -30.0);
	const std::vector<float> hi = make_sine(n, 8000.0, 44100.0, 0.25f);
	process(hi, hi, ol, orr);
	EXPECT_NEAR(0.0, 20.0 * std::log10(rms(ol, n / 2, n) / rms(hi, n / 2, n)), 0.5);

	// Pan -1 on the upper band: nothing of it on the right.
	set_param(band_param(1, K_PAN), -1.0);
	process(hi, hi, ol, orr);
	EXPECT_NEAR(0.0, 20.0 * std::log10(rms(ol, n / 2, n) / rms(hi, n / 2, n)), 0.5);
	EXPECT_LT(rms(orr, n / 2, n), 1e-4);
}

TEST_F(ProcTest, SoloOfAnInactiveBandDoesNotCount)
{
	start();
	set_param(P_SPLIT_0, 1000.0);
	set_param(band_param(2, K_SOLO), 1.0);
	set_param(band_param(0, K_MUTE), 1.0);
	// The bands take their flags at the end of a tick: the processor sees
	// them from the next sub-block on.
	std::vector<float> in(256, 0.0f), ol, orr;
	// A sub-block holds at most 128 samples, so 256 samples give at least two: the first lets the
	// bands take their flags, the second lets the processor act on them.
	process(in, in, ol, orr);
	EXPECT_EQ(2, _dsp->get_nbr_active_bands());
	EXPECT_FALSE(_dsp->is_band_active(0));
	// If the solo on band 2 counted, band 1 would be silenced. It stays active because band 2 lies
	// beyond the two bands in use.
	EXPECT_TRUE(_dsp->is_band_active(1));
	set_param(band_param(1, K_SOLO), 1.0);
	process(in, in, ol, orr);
	EXPECT_FALSE(_dsp->is_band_active(0));
	EXPECT_TRUE(_dsp->is_band_active(1));
	EXPECT_TRUE(_dsp->is_band_active(2));  // soloed, outside the active bands
}

TEST_F(ProcTest, ToneAndGateShapeTheSignal)
{
	start();
	set_param(P_TONE_FRQ, 2000.0);
	set_param(P_TONE_SHAPE, 0.5);
	const long n = 16384;
	std::vector<float> ol, orr;
	const std::vector<float> hi = make_sine(n, 8000.0, 44100.0, 0.25f);
	process(hi, hi, ol, orr);
	EXPECT_LT(20.0 * std::log10(rms(ol, n / 2, n) / rms(hi, n / 2, n)), -30.0);
	const std::vector<float> lo = make_sine(n, 200.0, 44100.0, 0.25f);
	process(lo, lo, ol, orr);
	EXPECT_NEAR(0.0, 20.0 * std::log10(rms(ol, n / 2, n) / rms(lo, n / 2, n)), 1.0);

	// A gate at half scale closes on a quiet signal and opens on a loud one.
	set_param(P_TONE_SHAPE, 0.0);
	// The two test signals peak at 0.05 and 0.9, well to either side of the 0.3 threshold.
	set_param(band_param(0, K_GATE_THR), 0.3);
	const std::vector<float> quiet = make_sine(n, 200.0, 44100.0, 0.05f);
	process(quiet, quiet, ol, orr);
	EXPECT_LT(rms(ol, n / 2, n), 0.01 * rms(quiet, n / 2, n));
	const std::vector<float> loud = make_sine(n, 200.0, 44100.0, 0.9f);
	process(loud, loud, ol, orr);
	EXPECT_GT(rms(ol, n / 2, n), 0.5 * rms(loud, n / 2, n));
}

TEST_F(ProcTest, TypeChangeCrossFadesOver256Samples)
{
	start();
	std::vector<float> in(4096, 0.1f), ol, orr;
	process(in, in, ol, orr);
	set_param(band_param(0, K_TYPE), 5.0);  // slot 5: type 5
	std::vector<float> blk(64, 0.1f);
	process(blk, blk, ol, orr, 64);
	EXPECT_EQ(5, _dsp->use_band(0).use_disto().get_dist_type());
	// The count holds the samples left in the fade. Blocks of 64 take it through 192, 128 and 64
	// to 0, so the fourth block ends the fade.
	EXPECT_EQ(256 - 64, _dsp->use_band(0).use_disto().get_fade_count());
	process(blk, blk, ol, orr, 64);
	process(blk, blk, ol, orr, 64);
	process(blk, blk, ol, orr, 64);
	EXPECT_EQ(0, _dsp->use_band(0).use_disto().get_fade_count());
}

TEST_F(ProcTest, EveryTypeStaysFiniteAtEveryAllowedRate)
{
	for (float fs : {8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f,
	                 192000.0f, 352800.0f, 384000.0f}) {
		start(fs);
		set_param(P_SPLIT_0, 500.0);
		const std::vector<float> x = make_sine(256, 440.0, fs, 0.8f);
		std::vector<float> ol, orr;
		// The two bands walk the slots in opposite directions, so each run combines different
		// types. A run is 256 samples, the length of one type cross-fade, and the processor isn't
		// restarted between slots, so state left by one type is met by the next.
		for (int slot = 0; slot <= 150; ++slot) {
			set_param(band_param(0, K_TYPE), double(slot));
			set_param(band_param(1, K_TYPE), double(150 - slot));
			process(x, x, ol, orr);
			for (size_t i = 0; i < ol.size(); ++i) {
				ASSERT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i]))
					<< "slot " << slot << " fs " << fs << " i " << i << " " << ol[i] << " " << orr[i];
			}
		}
		stop();
	}
}

TEST_F(ProcTest, AudioPathAllocatesNothingWithAutomationAndTypeChanges)
{
	start();
	_dsp->enable_rms(true);
	_dsp->enable_fft_analysis_input(true);
	_dsp->enable_fft_analysis_output(true);
	set_param(P_SPLIT_0, 300.0);
	set_param(P_SPLIT_0 + 1, 2000.0);
	std::vector<float> x = make_sine(512, 440.0, 44100.0, 0.5f);
	std::vector<float> ol(512), orr(512);
	float* out_arr[2] = {ol.data(), orr.data()};
	const float* in_arr[2] = {x.data(), x.data()};
	// Runs before counting starts, since the start-up clear is still pending. The blocks call
	// process_replacing() directly on vectors sized beforehand, which keeps the test's own buffers
	// out of the count.
	_dsp->process_replacing(out_arr, in_arr, 512, false);  // first clear and set-up
	// Declared outside the scope so that the check runs after counting has ended.
	size_t allocs = 0;
	{
		testsupport::AllocScope scope;
		for (int t = 0; t < 112; ++t) {
			set_param(band_param(t % 4, K_TYPE), double(DistTypeMap::convert_type_to_slot(t)));
			set_param(band_param((t + 1) % 4, K_GAIN), 1.0 + double(t % 7));
			set_param(P_DRY_WET, (t % 3) * 0.5);
			set_param(P_TRIM, 0.5 + 0.1 * (t % 5));
			// True for t = 0, 37, 74 and 111, which switches oversampling on, off, on and off in
			// turn.
			if (t % 37 == 0) {
				_dsp->notify_oversampling(t % 2 == 0);
			}
			_dsp->process_replacing(out_arr, in_arr, 512, false);
		}
		allocs = scope.count();
	}
	EXPECT_EQ(0u, allocs);
}

// A receiver that notes where in the block each event is dispatched.
class EventLog : public rizi::MidiReceiverSyncInterface {
public:
	// Keeps a reference only, so the processor must outlive the log.
	explicit EventLog(VortiganDsp& dsp)
	: _dsp(dsp)
	{
		// Room reserved up front, so noting an event doesn't allocate during audio processing in
		// these tests.
		_pos_list.reserve(64);
	}
	std::vector<long> _pos_list;

protected:
	int do_send_midi_cc(int, int, int) override
	{
		// The processing position at the moment of dispatch is the start of the sub-block about to
		// run, which is what the tests compare with the time stamps.
		_pos_list.push_back(_dsp.use_midi_receiver().get_proc_pos());
		return RESULT_CONSUMED;
	}

private:
	VortiganDsp& _dsp;
};

TEST_F(ProcTest, SubBlocksAreCutAtEventTimes)
{
	start();
	EventLog log(*_dsp);
	// Removes the processor's own receivers, so that they can't consume the events before the log
	// sees them.
	_dsp->use_midi_receiver().clear_receivers();
	_dsp->use_midi_receiver().add_receiver(log);
	rizi::MidiReceiverInterface& rcv = *_dsp;
	std::vector<float> in(300, 0.0f), ol, orr;

	// A time stamp applies to the message sent after it. The two events at 50 share one cut: the
	// block of 128 runs as 0 to 50 and 50 to 128, with both dispatched in between.
	for (long t : {0L, 50L, 50L}) {
		rcv.set_time_stamp(t);
		rcv.send_midi_cc(0, 1, 2);
	}
	process(std::vector<float>(128, 0.0f), std::vector<float>(128, 0.0f), ol, orr, 128);
	EXPECT_EQ((std::vector<long>{0, 50, 50}), log._pos_list);

	// Without events: 128, 128, 44, each a sub-block start.
	log._pos_list.clear();
	for (long t : {0L, 128L, 256L}) {
		rcv.set_time_stamp(t);
		rcv.send_midi_cc(0, 1, 2);
	}
	process(in, in, ol, orr, 300);
	EXPECT_EQ((std::vector<long>{0, 128, 256}), log._pos_list);

	// Stamped past the block: dispatched after the last sub-block.
	log._pos_list.clear();
	rcv.set_time_stamp(1000);
	rcv.send_midi_cc(0, 1, 2);
	process(std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f), ol, orr, 256);
	// The position equals the block length, 256: the late event isn't kept for a following block.
	// Afterwards the queue is empty and the position is back at 0.
	EXPECT_EQ((std::vector<long>{256}), log._pos_list);
	EXPECT_TRUE(_dsp->use_midi_receiver().is_queue_empty());
	EXPECT_EQ(0, _dsp->use_midi_receiver().get_proc_pos());

	// RPN and system exclusive are taken and have no effect.
	EXPECT_EQ(0, rcv.send_midi_rpn(0, 1, 2));
	EXPECT_EQ(0, rcv.send_midi_sys_ex(0, nullptr));
	EXPECT_TRUE(_dsp->use_midi_receiver().is_queue_empty());
	// The log is a local object and is destroyed before the fixture's processor, so its
	// registration must be dropped first.
	_dsp->use_midi_receiver().clear_receivers();
}

TEST_F(ProcTest, TempoFoldsByOctavesAndIgnoresNonsense)
{
	start();
	struct Case {
		float in;
		double out;
	};
	// Tempos are doubled or halved until they lie within 60 to 240, both ends included: 59 becomes
	// 118, 240 stays, and 500 goes through 250 to 125.
	const Case cases[] = {{30.0f, 60.0}, {59.0f, 118.0}, {240.0f, 240.0}, {480.0f, 240.0}, {500.0f, 125.0}};
	for (const Case& c : cases) {
		_dsp->set_tempo(c.in);
		EXPECT_DOUBLE_EQ(c.out, _dsp->get_time_unit().get_tempo()) << c.in;
		EXPECT_DOUBLE_EQ(c.out, _dsp->use_param_tempo().get_val()) << c.in;
	}
	// Rejected tempos leave the last good one, the 125 from the final case above. Folding zero or
	// infinity by octaves could never reach the range.
	for (float bad : {0.0f, -10.0f, INFINITY, NAN}) {
		_dsp->set_tempo(bad);
		EXPECT_DOUBLE_EQ(125.0, _dsp->get_time_unit().get_tempo());
	}
	EXPECT_TRUE(_dsp->use_param_tempo().can_host_do_tempo());
}

// The host's tempo reaches the tempo parameter on the main thread at once, with no audio
// running (the adapter's timer tells the editor right after, and the editor shows the
// parameter); the audio blocks that follow keep it.
TEST_F(ProcTest, TheHostTempoReachesTheParameterAtOnce)
{
	start();
	const ParamTempo& tempo = _dsp->use_param_tempo();
	for (float bpm : {90.0f, 100.0f, 45.0f}) {
		_dsp->set_tempo(bpm);
		// One doubling is enough for these inputs: 45 becomes 90, and the other two already lie in
		// range.
		const double folded = (bpm < 60.0f) ? 2.0 * bpm : bpm;
		EXPECT_DOUBLE_EQ(folded, tempo.get_val()) << bpm;
		EXPECT_FLOAT_EQ(tempo.normalize_val(folded), tempo.get_val_norm()) << bpm;
		EXPECT_DOUBLE_EQ(folded, _dsp->get_time_unit().get_tempo()) << bpm;
	}
	std::vector<float> in(64, 0.0f), ol, orr;
	process(in, in, ol, orr, 64);
	process(in, in, ol, orr, 64);
	EXPECT_DOUBLE_EQ(90.0, tempo.get_val());
	EXPECT_DOUBLE_EQ(90.0, _dsp->get_time_unit().get_tempo());
}

TEST_F(ProcTest, EmptyBlockReturnsAtOnceAndClearWaitsForTheNextBlock)
{
	start();
	std::vector<float> in(128, 0.0f), ol, orr;
	process(in, in, ol, orr);
	EXPECT_FALSE(_dsp->is_clear_buffers_pending());
	_dsp->clear_buffers();
	float* out_arr[2] = {ol.data(), orr.data()};
	const float* in_arr[2] = {in.data(), in.data()};
	// A block of length 0 returns before the pending clear is handled, so the request must survive
	// it and be served by the next real block.
	_dsp->process_replacing(out_arr, in_arr, 0, false);
	EXPECT_TRUE(_dsp->is_clear_buffers_pending());
	process(in, in, ol, orr);
	EXPECT_FALSE(_dsp->is_clear_buffers_pending());
}

TEST_F(ProcTest, ProgramImageAndBankHandOver)
{
	start();
	rizi::ProgramSlot prog;
	prog.set_name("Mine");
	_dsp->get_program(prog);
	EXPECT_EQ(100, prog.get_nbr_param());
	// The extra bytes carry tagged chunks, with tags at offsets 0, 12 and 24. The image needs 48
	// bytes, so the 47-byte slot below is refused with false.
	EXPECT_EQ(48, prog.get_extra_byte_size());
	EXPECT_EQ(0, std::memcmp(prog.use_extra_byte_buf(), "PIID", 4));
	EXPECT_EQ(0, std::memcmp(prog.use_extra_byte_buf() + 12, "VERS", 4));
	EXPECT_EQ(0, std::memcmp(prog.use_extra_byte_buf() + 24, "MISC", 4));
	EXPECT_EQ(std::string("Mine"), prog.get_name());
	EXPECT_FLOAT_EQ(_dsp->get_param_ref(43).get_val_norm(), prog[43]);
	rizi::ProgramSlot small;
	small.set_extra_byte_size(47);
	EXPECT_FALSE(_dsp->write_chunk_v0(small));

	// Morphable-only application leaves the master volume alone.
	prog[P_MASTER] = 0.1f;
	prog[band_param(0, K_PAN)] = 0.0f;
	_dsp->set_program(prog);
	EXPECT_NE(0.1f, _dsp->get_param_ref(P_MASTER).get_val_norm());
	EXPECT_DOUBLE_EQ(-1.0, _dsp->get_param_ref(band_param(0, K_PAN)).get_val());
	_dsp->apply_program_full(prog);
	EXPECT_FLOAT_EQ(0.1f, _dsp->get_param_ref(P_MASTER).get_val_norm());
	rizi::ProgramSlot short_prog;
	// Ten values can't fill 100 parameters, so full application throws.
	short_prog.set_nbr_param(10);
	EXPECT_THROW(_dsp->apply_program_full(short_prog), std::runtime_error);

	// A buffer with nothing new copies nothing.
	ASSERT_EQ(12, _dsp->use_bank().get_nbr_prog());
	basic::LockFreeBuffer<rizi::BankManager> buf(false);
	// Nothing has been written to the buffer yet, so the bank in use must keep its first program.
	_dsp->update_bank(buf);
	EXPECT_EQ(std::string("Init 1"), _dsp->use_bank()[0].get_name());
	rizi::BankManager bank = _dsp->use_bank();
	bank[0].set_name("Handed over");
	buf.write(bank);
	_dsp->update_bank(buf);
	EXPECT_EQ(std::string("Handed over"), _dsp->use_bank()[0].get_name());

	// The host's bank chunk takes banks of any shape. Taking one never allocates on the audio
	// thread: programs larger than the room each program keeps stay as they were.
	rizi::BankManager odd(3);
	odd[0] = bank[0];
	odd[0].set_name("Fits");
	odd[1].set_nbr_param(2000);
	odd[1].set_name("Too many values");
	odd[2] = bank[2];
	odd[2].set_extra_byte_size(5000);
	odd[2].set_name("Too many extra bytes");
	buf.write(odd);
	{
		testsupport::AllocScope scope;
		_dsp->update_bank(buf);
		EXPECT_EQ(0u, scope.count());
	}
	EXPECT_EQ(std::string("Fits"), _dsp->use_bank()[0].get_name());
	// A refused program keeps its old name too, and the bank stays at twelve programs although
	// only three were offered.
	EXPECT_EQ(std::string("Init 2"), _dsp->use_bank()[1].get_name());
	EXPECT_EQ(std::string("Init 3"), _dsp->use_bank()[2].get_name());
	EXPECT_EQ(12, _dsp->use_bank().get_nbr_prog());
}

TEST_F(ProcTest, MetersClippingAndSpectrumFeeds)
{
	start();
	_dsp->enable_rms(true);
	_dsp->enable_fft_analysis_input(true);
	EXPECT_TRUE(_dsp->is_enabled_fft_analysis_input());
	const std::vector<float> x = make_sine(8192, 440.0, 44100.0, 0.5f);
	std::vector<float> ol, orr;
	process(x, x, ol, orr);
	// A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
	EXPECT_NEAR(0.5 / std::sqrt(2.0), _dsp->use_rms_input().get_cur_level(), 0.05);
	EXPECT_GT(_dsp->use_rms_output().get_cur_level(), 0.2f);
	EXPECT_GT(_dsp->use_rms_band_level(0).get_cur_level(), 0.2f);

	// The sample at -1.0 shows that the magnitude counts and that full scale itself is clipping.
	const float clip[3] = {0.2f, -1.0f, 0.1f};
	_dsp->scan_output_clipping(clip, 3);
	EXPECT_FALSE(_dsp->is_output_clipping());  // detection off
	_dsp->enable_output_clipping_detection(true);
	_dsp->scan_output_clipping(clip, 3);
	EXPECT_TRUE(_dsp->is_output_clipping());
	const float ok[2] = {0.2f, 0.3f};
	_dsp->scan_output_clipping(ok, 2);
	// The flag isn't held: a scan without clipping clears the previous result.
	EXPECT_FALSE(_dsp->is_output_clipping());

	std::vector<float> four = {0.0f, 0.0f, 0.0f, 0.0f};
	_dsp->add_denormal(four.data(), 4);
	// Only the first two samples are changed, by opposite amounts that cancel in the sum. Buffers
	// of three samples are treated as well, while one of two is left alone.
	EXPECT_EQ((std::vector<float>{1e-10f, -1e-10f, 0.0f, 0.0f}), four);
	std::vector<float> three = {0.0f, 0.0f, 0.0f};
	_dsp->add_denormal(three.data(), 3);
	EXPECT_EQ(1e-10f, three[0]);
	EXPECT_EQ(-1e-10f, three[1]);
	EXPECT_EQ(0.0f, three[2]);
	std::vector<float> two = {0.0f, 0.0f};
	_dsp->add_denormal(two.data(), 2);
	EXPECT_EQ(0.0f, two[0]);
}

TEST_F(ProcTest, MonoPathAndOversampling)
{
	start();
	_host_ptr->_in_stereo = false;
	_host_ptr->_out_stereo = false;
	set_param(P_DRY_WET, 0.0);
	const std::vector<float> x = make_sine(4096, 300.0, 44100.0, 0.5f);
	std::vector<float> ol, orr;
	process(x, x, ol, orr);
	for (size_t i = 512; i < x.size(); ++i) {
		ASSERT_NEAR(x[i], ol[i], 1e-5f);
		ASSERT_EQ(0.0f, orr[i]);  // a mono output never writes the second channel
	}
	_host_ptr->_out_stereo = true;
	// Without the clear, the left chain would keep state from the mono run that the right chain
	// lacks, and the exact channel comparison below would fail.
	_dsp->clear_buffers();  // the right chain has not run so far
	set_param(P_DRY_WET, 1.0);
	set_param(band_param(0, K_TYPE), 60.0);
	_dsp->notify_oversampling(true);
	process(x, x, ol, orr);
	EXPECT_TRUE(_dsp->use_band(0).get_oversampling_flag());
	EXPECT_FLOAT_EQ(4.0f * 44100.0f, _dsp->use_band(0).use_disto().get_sample_freq());
	EXPECT_EQ(ol, orr);  // right input follows the left when unconnected
	// Guards against two silent channels passing the equality check.
	EXPECT_GT(rms(ol, 2048, 4096), 0.05);
}

}  // namespace

namespace {

// The smallest job that implements BkgInterface without being a container, used only to be
// refused.
class LoneJob : public rizi::BkgInterface {
protected:
	void do_process() override {}
	rizi::DspInterface* do_get_dsp() const override { return nullptr; }
	void do_set_dsp(rizi::DspInterface&) override {}
};

TEST_F(ProcTest, BackgroundJobMustBeAContainer)
{
	start();
	LoneJob job;
	// The refusal is an exception from a failed reference cast, and it must come before the stored
	// job is replaced: the fixture's container is still in place afterwards.
	EXPECT_THROW(_dsp->set_bkg(job), std::bad_cast);
	EXPECT_EQ(_bkg.get(), _dsp->get_bkg());
}

}  // namespace

namespace {

// The key handler follows its hidden parameters from the start: the octave parameter's default
// ("No MIDI control") leaves it inactive until the user switches it on.
TEST_F(ProcTest, KeyHandlerStartsAsItsParametersSay)
{
	start();
	// Checked straight after start(), with no parameter changed and no block processed, so the
	// start-up sequence alone must bring the handler in line.
	EXPECT_FALSE(_dsp->use_morph_mgr().get_activity());
}

}  // namespace
