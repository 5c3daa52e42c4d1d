// Automation: every control at its ends and in between, its value read back and its text
// written into a host buffer of any length; then every control automated at random from the
// host while MIDI controllers, NRPNs and Cordovan's keys arrive and the tempo moves. The output
// stays finite and the audio thread neither allocates nor locks; a failure names the control.

#include "ValidationKit.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace validation;

struct AutoCase {
	const char* _type;
	int32_t _rate;
};

// One case per rate; each runs the three effect types.
class Automation : public PluginTest, public ::testing::WithParamInterface<int32_t> {
protected:
	void ends_values_and_texts(const AutoCase ac);
	void random_with_midi(const AutoCase ac);
};

void Automation::ends_values_and_texts(const AutoCase ac)
{
	rizihost::HostInstance* inst = open(ac._type, ac._rate);
	ASSERT_NE(inst, nullptr);
	const uint64_t seed = 6000;
	Rng rng(seed);
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 256);
	const int nbr = inst->get_nbr_controls();
	ASSERT_GT(nbr, 2);
	int64_t pos = 0;
	for (int c = 1; c <= nbr; ++c) {
		const std::string name = control_name(*inst, c);
		const double rnd = rng.unit();
		for (double v : {0.0, 1.0, 0.5, rnd}) {
			Repro repro;
			repro._type = ac._type;
			repro._rate = ac._rate;
			repro._block = 256;
			repro._seed = seed;
			repro._control = c;
			repro._control_name = name;
			repro._what = "value " + std::to_string(v);
			const int32_t value = inst->to_control_value(c, v);
			ASSERT_EQ(0, inst->set_control_value(c, value)) << repro.str();
			EXPECT_EQ(value, inst->get_control_value(c)) << "the control does not read back what the host wrote " << repro.str();
			// The text into a host buffer of several lengths: nothing written past it, always
			// terminated within it.
			for (int32_t len : {1, 2, 5, 31, 64}) {
				char buf[80];
				std::memset(buf, 0x55, sizeof(buf));
				const ComponentResult ret = inst->use_process().HostGetControlText(c, value, buf, len);
				ASSERT_EQ(0, ret) << "text of length " << len << " " << repro.str();
				for (size_t k = size_t(len); k < sizeof(buf); ++k) {
					ASSERT_EQ(0x55, static_cast<unsigned char>(buf[k]))
						<< "the text overran a host buffer of " << len << " bytes " << repro.str();
				}
				ASSERT_NE(nullptr, std::memchr(buf, 0, size_t(len))) << "the text is not terminated within " << len
																	 << " bytes " << repro.str();
			}
			ASSERT_FALSE(inst->get_control_text(c, value).empty()) << "no text " << repro.str();
			for (int ch = 0; ch < io.get_nbr_in(); ++ch) {
				fill_signal(Signal::NOISE, io.in(ch), 256, pos, ch, ac._rate, rng);
			}
			RtCounts counts;
			ASSERT_EQ("", io.render(*inst, 256, counts)) << repro.str();
			ASSERT_LT(io.find_non_finite(256), 0) << "non-finite output " << repro.str();
			if (!counts.is_clean()) {
				expect_rt_clean(counts, repro);
				return;
			}
			pos += 256;
		}
		// Back to the middle, so that no control's end (the bypass, a mute) hides the next.
		inst->set_control(c, c == CONTROL_BYPASS ? 0.0 : 0.5);
	}
	// Control numbers that do not exist are refused.
	for (int c : {0, -1, nbr + 1, 100000}) {
		int32_t v = 0;
		EXPECT_NE(0, inst->use_process().HostSetControlValue(c, 0)) << "control " << c;
		EXPECT_NE(0, inst->use_process().HostGetControlValue(c, &v)) << "control " << c;
		char buf[32];
		EXPECT_NE(0, inst->use_process().HostGetControlText(c, 0, buf, sizeof(buf))) << "control " << c;
	}
	close(inst);
}

void Automation::random_with_midi(const AutoCase ac)
{
	rizihost::HostInstance* inst = open(ac._type, ac._rate);
	ASSERT_NE(inst, nullptr);
	Bytes state = save_payload(*inst, "QVOC");
	ASSERT_TRUE(set_cordovan_all_keys(state));
	ASSERT_EQ(0, restore_payload(*inst, "QVOC", state, get_maker(*inst)));
	const uint64_t seed = 7000 + uint64_t(ac._rate);
	Rng rng(seed);
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 1024);
	const int nbr = inst->get_nbr_controls();
	int64_t pos = 0;
	for (int blk = 0; blk < 400; ++blk) {
		const int32_t n = random_block(rng, 1024);
		Repro repro;
		repro._type = ac._type;
		repro._rate = ac._rate;
		repro._block = n;
		repro._seed = seed;
		repro._what = "block " + std::to_string(blk);
		// A few controls per block, the bypass rarely; the last one written is named.
		const int nbr_moves = rng.below(12);
		for (int k = 0; k < nbr_moves; ++k) {
			int c = 1 + rng.below(nbr);
			if (c == CONTROL_BYPASS && !rng.chance(0.1)) {
				c = 2 + rng.below(nbr - 1);
			}
			const double v = rng.chance(0.2) ? double(rng.below(2)) : rng.unit();
			repro._control = c;
			repro._control_name = control_name(*inst, c);
			ASSERT_EQ(0, inst->set_control(c, v)) << repro.str();
		}
		if (rng.chance(0.05)) {
			_host.set_tempo(rng.range(20.0, 400.0));
		}
		std::vector<DirectMidiPacket> midi;
		add_random_midi(midi, rng, rng.below(8), n);
		RtCounts counts;
		_host.deliver_counted(*inst, midi.data(), int32_t(midi.size()), counts);
		for (int ch = 0; ch < io.get_nbr_in(); ++ch) {
			fill_signal(rng.chance(0.5) ? Signal::NOISE : Signal::SINE, io.in(ch), n, pos, ch, ac._rate, rng);
		}
		ASSERT_EQ("", io.render(*inst, n, counts)) << repro.str();
		ASSERT_LT(io.find_non_finite(n), 0) << "non-finite output " << repro.str();
		if (!counts.is_clean()) {
			expect_rt_clean(counts, repro);
			return;
		}
		if (blk % 16 == 0) {
			tick();
		}
		pos += n;
	}
	// Whatever MIDI and automation did, every control still reads a value with a text, and the
	// state saves and restores.
	for (int c = 1; c <= nbr; ++c) {
		EXPECT_FALSE(inst->get_control_text(c).empty()) << "control " << c << " \"" << control_name(*inst, c) << "\"";
	}
	const Bytes after = save_payload(*inst, "QVOC");
	ASSERT_FALSE(after.empty());
	EXPECT_EQ(0, restore_payload(*inst, "QVOC", after, get_maker(*inst)));
	close(inst);
}

TEST_P(Automation, EveryControlAtItsEndsWithItsValueAndText)
{
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		ends_values_and_texts(AutoCase{type, GetParam()});
	}
}

TEST_P(Automation, EveryControlAtRandomWithMidiAndCordovanKeys)
{
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		random_with_midi(AutoCase{type, GetParam()});
	}
}

// Packets a broken MIDI driver or host could hand over: lengths outside 0..4, time stamps
// before the block, far after it and at the extremes, running status without a status byte,
// lone data bytes, system messages; thousands of them in one block.
TEST_P(Automation, MalformedMidiPacketsAreHarmless)
{
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		rizihost::HostInstance* inst = open(type, GetParam());
		ASSERT_NE(inst, nullptr);
		const uint64_t seed = 7500;
		Rng rng(seed);
		AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 512);
		const int32_t length_arr[] = {-2147483647 - 1, -1, 0, 1, 2, 3, 4, 5, 12, 2147483647};
		const int32_t time_arr[] = {-2147483647 - 1, -1, 0, 511, 512, 100000, 2147483647};
		int64_t pos = 0;
		for (int blk = 0; blk < 24; ++blk) {
			std::vector<DirectMidiPacket> midi;
			const int count = (blk % 8 == 7) ? 3000 : 40;
			for (int k = 0; k < count; ++k) {
				DirectMidiPacket p = rizihost::HostInstance::make_packet(0, {rng.below(256), rng.below(256), rng.below(256), rng.below(256)});
				p.mLength = length_arr[rng.below(10)];
				p.mTimestamp = rng.chance(0.5) ? time_arr[rng.below(7)] : rng.below(512);
				midi.push_back(p);
			}
			RtCounts counts;
			// In slices of at most 64 packets, as the host's deliveries come.
			for (size_t at = 0; at < midi.size(); at += 64) {
				_host.deliver_counted(*inst, midi.data() + at, int32_t(std::min<size_t>(64, midi.size() - at)), counts);
			}
			for (int ch = 0; ch < io.get_nbr_in(); ++ch) {
				fill_signal(Signal::NOISE, io.in(ch), 512, pos, ch, GetParam(), rng);
			}
			Repro repro;
			repro._type = type;
			repro._rate = GetParam();
			repro._block = 512;
			repro._seed = seed;
			repro._what = std::to_string(count) + " malformed packets before block " + std::to_string(blk);
			ASSERT_EQ("", io.render(*inst, 512, counts)) << repro.str();
			ASSERT_LT(io.find_non_finite(512), 0) << "non-finite output " << repro.str();
			if (!counts.is_clean()) {
				expect_rt_clean(counts, repro);
				return;
			}
			if (blk % 8 == 0) {
				tick();
			}
			pos += 512;
		}
		const Bytes state = save_payload(*inst, "QVOC");
		ASSERT_FALSE(state.empty());
		EXPECT_EQ(0, restore_payload(*inst, "QVOC", state, get_maker(*inst)));
		close(inst);
	}
}

INSTANTIATE_TEST_SUITE_P(Validation, Automation, ::testing::Values(8000, 44100, 192000),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return "rate_" + std::to_string(info.param); });

}  // namespace
