// Audio at every rate the plug-in declares (8 to 384 kHz), every effect type (mono, mono to
// stereo, stereo), blocks of 1 to 4096 frames (also changing from block to block), with
// silence, noise, full scale, DC, denormal-range and very loud input: the output is finite,
// nothing is written past the block or into the input, and the audio thread neither
// allocates nor locks.

#include "ValidationKit.h"

#include "support/CaseName.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using namespace validation;

struct Format {
	const char* _type;
	int32_t _rate;
	int _rate_index;
};

// One case per rate; each runs the three effect types (one process per rate keeps the
// plug-in's start-up cost out of most of the cases).
std::vector<int> all_rate_indexes()
{
	std::vector<int> list;
	for (int r = 0; r < 12; ++r) {
		list.push_back(r);
	}
	return list;
}

class AudioFormats : public PluginTest, public ::testing::WithParamInterface<int> {
protected:
	// An instance at the format's rate playing a factory program (a different one per rate),
	// High Quality on at every other rate.
	rizihost::HostInstance* open_playing(const Format& f)
	{
		rizihost::HostInstance* inst = open(f._type, f._rate);
		if (inst == nullptr) {
			return nullptr;
		}
		const OSType maker = get_maker(*inst);
		Bytes state = save_payload(*inst, "QVOC");
		const std::vector<Bytes> prog_arr = split_bank(find_part(state, "Bank"));
		EXPECT_EQ(12u, prog_arr.size()) << "the state holds no factory bank of twelve programs";
		EXPECT_TRUE(set_high_quality(state, f._rate_index % 2 == 1));
		EXPECT_EQ(0, restore_payload(*inst, "QVOC", state, maker));
		if (!prog_arr.empty()) {
			const size_t p = size_t(f._rate_index) % prog_arr.size();
			EXPECT_EQ(0, restore_payload(*inst, "QVPS", prog_arr[p], maker)) << "factory program " << p;
		}
		return inst;
	}
	void every_signal_at_every_block_size(const Format& f);
	void in_place_buffers_give_the_same_output(const Format& f);
	void blocks_without_input_or_frames(const Format& f);
};

const Signal SIGNAL_ARR[] = {
	Signal::SILENCE,
	Signal::NOISE,
	Signal::FULL_SCALE,
	Signal::SINE,
	Signal::DC,
	Signal::DENORMAL,
	Signal::HUGE,
};

void AudioFormats::every_signal_at_every_block_size(const Format& f)
{
	rizihost::HostInstance* inst = open_playing(f);
	ASSERT_NE(inst, nullptr);
	const uint64_t seed = 1000 + uint64_t(f._rate_index);
	Rng rng(seed);
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 4096);
	// About 30 ms of each signal, at least 6000 frames: the blocks of one frame, one of the
	// largest size, then sizes changing from block to block.
	const int64_t frames_per_signal = std::max<int64_t>(6000, f._rate / 32);
	int64_t pos = 0;
	for (Signal s : SIGNAL_ARR) {
		int64_t done = 0;
		int b = 0;
		while (done < frames_per_signal) {
			int32_t n = 0;
			if (b < 48) {
				n = 1;
			} else if (b == 48) {
				n = 4096;
			} else {
				n = random_block(rng, 4096);
			}
			++b;
			for (int c = 0; c < io.get_nbr_in(); ++c) {
				fill_signal(s, io.in(c), n, pos, c, f._rate, rng);
			}
			RtCounts counts;
			const std::string err = io.render(*inst, n, counts);
			Repro repro;
			repro._type = f._type;
			repro._rate = f._rate;
			repro._block = n;
			repro._seed = seed;
			repro._what = std::string(signal_name(s)) + ", block " + std::to_string(b) + " at frame " + std::to_string(pos);
			ASSERT_EQ("", err) << repro.str();
			ASSERT_LT(io.find_non_finite(n), 0) << "non-finite output " << repro.str();
			if (!counts.is_clean()) {
				expect_rt_clean(counts, repro);
				return;
			}
			pos += n;
			done += n;
		}
	}
	close(inst);
}

void AudioFormats::in_place_buffers_give_the_same_output(const Format& f)
{
	rizihost::HostInstance* a = open_playing(f);
	rizihost::HostInstance* b = open_playing(f);
	ASSERT_TRUE(a != nullptr && b != nullptr);
	const uint64_t seed = 2000 + uint64_t(f._rate_index);
	Rng rng(seed);
	AudioIo io_a(a->get_nbr_inputs(), a->get_nbr_outputs(), 4096);
	AudioIo io_b(b->get_nbr_inputs(), b->get_nbr_outputs(), 4096);
	int64_t pos = 0;
	for (int blk = 0; blk < 24; ++blk) {
		const int32_t n = random_block(rng, 1024);
		Rng sig_rng(seed * 7919 + uint64_t(blk));
		for (int c = 0; c < io_a.get_nbr_in(); ++c) {
			fill_signal(Signal::NOISE, io_a.in(c), n, pos, c, f._rate, sig_rng);
			std::memcpy(io_b.in(c), io_a.in(c), sizeof(float) * size_t(n));
		}
		RtCounts counts;
		Repro repro;
		repro._type = f._type;
		repro._rate = f._rate;
		repro._block = n;
		repro._seed = seed;
		repro._what = "block " + std::to_string(blk);
		ASSERT_EQ("", io_a.render(*a, n, counts)) << repro.str();
		ASSERT_EQ("", io_b.render_in_place(*b, n, counts)) << "in place " << repro.str();
		for (int c = 0; c < io_a.get_nbr_out(); ++c) {
			ASSERT_EQ(0, std::memcmp(io_a.out(c), io_b.out(c), sizeof(float) * size_t(n)))
				<< "output " << c << " differs when the host's output buffers are its input buffers " << repro.str();
		}
		expect_rt_clean(counts, repro);
		pos += n;
	}
	close(a);
	close(b);
}

void AudioFormats::blocks_without_input_or_frames(const Format& f)
{
	rizihost::HostInstance* inst = open_playing(f);
	ASSERT_NE(inst, nullptr);
	std::vector<float> l(4096 + 16, -7.0f), r(4096 + 16, -7.0f);
	float* out[2] = {l.data(), r.data()};
	for (int32_t n : {0, 1, 4096, 333}) {
		std::fill(l.begin(), l.end(), -7.0f);
		std::fill(r.begin(), r.end(), -7.0f);
		RtCounts counts;
		ComponentResult ret = 0;
		{
			RtScope scope;
			ret = inst->render(nullptr, out, n);
			counts = scope.get();
		}
		Repro repro;
		repro._type = f._type;
		repro._rate = f._rate;
		repro._block = n;
		repro._what = "no input buffers";
		EXPECT_EQ(0, ret) << repro.str();
		for (int c = 0; c < inst->get_nbr_outputs(); ++c) {
			for (int32_t i = 0; i < n; ++i) {
				ASSERT_TRUE(std::isfinite(out[c][i])) << "output " << c << " frame " << i << " " << repro.str();
			}
			EXPECT_EQ(-7.0f, out[c][n]) << "written past the block " << repro.str();
		}
		expect_rt_clean(counts, repro);
	}
	close(inst);
}

TEST_P(AudioFormats, EverySignalAtEveryBlockSize)
{
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		every_signal_at_every_block_size(Format{type, RATE_ARR[GetParam()], GetParam()});
	}
}

INSTANTIATE_TEST_SUITE_P(Validation, AudioFormats, ::testing::ValuesIn(all_rate_indexes()),
                         [](const ::testing::TestParamInfo<int>& info) { return "rate_" + std::to_string(RATE_ARR[info.param]); });

// How the host hands its buffers over does not depend on the rate: four rates, the lowest, the
// highest and two common ones.
class AudioBuffers : public AudioFormats {};

TEST_P(AudioBuffers, InPlaceBuffersGiveTheSameOutputAndEmptyBlocksWork)
{
	for (const char* type : TYPE_ARR) {
		SCOPED_TRACE(type);
		in_place_buffers_give_the_same_output(Format{type, RATE_ARR[GetParam()], GetParam()});
		blocks_without_input_or_frames(Format{type, RATE_ARR[GetParam()], GetParam()});
	}
}

INSTANTIATE_TEST_SUITE_P(Validation, AudioBuffers, ::testing::Values(0, 5, 8, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "rate_" + std::to_string(RATE_ARR[info.param]); });

}  // namespace
