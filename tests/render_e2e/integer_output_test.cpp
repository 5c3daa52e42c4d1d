// A render written to integer files: the same numbers in WAV, AIFF and FLAC, each the float
// output rounded to nearest, and a silent render written as zeros; a render that clips says so.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

// The file's samples as integers of its depth, interleaved.
std::vector<int32_t> read_ints(const std::string& path, int bits)
{
	SF_INFO info{};
	SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
	EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
	if (file == nullptr) {
		return {};
	}
	std::vector<int32_t> v(size_t(info.frames) * size_t(info.channels));
	EXPECT_EQ(sf_readf_int(file, v.data(), info.frames), info.frames) << path;
	sf_close(file);
	for (int32_t& x : v) {
		x >>= 32 - bits;
	}
	return v;
}

}  // namespace

TEST_F(RenderE2E, IntegerFilesHoldTheRenderRoundedToNearestInEveryContainer)
{
	render::AudioData in;
	ASSERT_EQ(render::read_audio_file(in, input), "");
	for (const int bits : {16, 24}) {
		SCOPED_TRACE(std::to_string(bits) + " bits");
		const int32_t sub = (bits == 16) ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
		ASSERT_EQ(render::write_audio_file(in, SF_FORMAT_WAV | sub, p("int.wav")), "");
		// The same samples as floats, for the float render the integers come from.
		render::AudioData same;
		ASSERT_EQ(render::read_audio_file(same, p("int.wav")), "");
		write_float_wav(p("float.wav"), uint32_t(same._sample_rate), same._chn);
		const struct {
			const char* what;
			std::vector<std::string> set;
		} case_arr[] = {
			{"Panel Grit", {"-p", "Panel Grit"}},
			// Faint noise of about 4e-10 (-188 dBFS) comes out, far below an LSB.
			{"silent", {"--set", "Master Vol=-oo"}},
		};
		for (const auto& c : case_arr) {
			SCOPED_TRACE(c.what);
			std::vector<std::vector<int32_t>> got;
			for (const char* out : {"out.wav", "out.aiff", "out.flac"}) {
				std::vector<std::string> args = {p("int.wav"), p(out), "-q"};
				args.insert(args.end(), c.set.begin(), c.set.end());
				const Result r = run(args);
				ASSERT_EQ(r.code, 0) << r.out;
				got.push_back(read_ints(p(out), bits));
				ASSERT_EQ(got.back().size(), 2 * in._chn[0].size()) << out;
			}
			EXPECT_TRUE(got[1] == got[0]) << "AIFF differs from WAV";
			EXPECT_TRUE(got[2] == got[0]) << "FLAC differs from WAV";
			std::vector<std::string> args = {p("float.wav"), p("out_float.wav"), "-q"};
			args.insert(args.end(), c.set.begin(), c.set.end());
			const Result r = run(args);
			ASSERT_EQ(r.code, 0) << r.out;
			render::AudioData f;
			ASSERT_EQ(render::read_audio_file(f, p("out_float.wav")), "");
			const double full = std::ldexp(1.0, bits - 1);
			size_t wrong = 0;
			size_t nonzero = 0;
			for (size_t i = 0; i < got[0].size(); ++i) {
				const double x = double(f._chn[i % 2][i / 2]) * full;
				const double want = std::min(std::max(std::round(x), -full), full - 1);
				wrong += (double(got[0][i]) != want) ? 1 : 0;
				nonzero += (got[0][i] != 0) ? 1 : 0;
			}
			EXPECT_EQ(wrong, 0u) << "of " << got[0].size();
			if (c.set[0] == "--set") {
				EXPECT_EQ(nonzero, 0u);
			} else {
				EXPECT_GT(nonzero, got[0].size() / 2);
			}
		}
	}
}

// A render beyond full scale (Master Vol raised: the output limiter holds the level, not the
// peaks) says once, at the end and with -q as well, how many samples its integer file clipped:
// those of the float render of the same input whose rounded value lies beyond the depth's range.
// The float file holds them as they are, and nothing is said.
TEST_F(RenderE2E, AnIntegerOutputThatClipsSaysHowManySamplesOnce)
{
	render::AudioData in;
	ASSERT_EQ(render::read_audio_file(in, input), "");
	const std::vector<std::string> loud = {"-p", "Panel Clean", "--set", "Master Vol=+12 dB"};
	const struct {
		const char* in;
		const char* out;
		int32_t format;
		int bits;
		bool quiet;
	} case_arr[] = {
		{"in24.wav", "loud.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, true},
		{"in16.flac", "loud.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, false},
	};
	RunLimits limits;
	limits.cwd = dir.string();
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.out);
		ASSERT_EQ(render::write_audio_file(in, c.format, p(c.in)), "");
		render::AudioData same;
		ASSERT_EQ(render::read_audio_file(same, p(c.in)), "");
		write_float_wav(p("in_float.wav"), uint32_t(same._sample_rate), same._chn);
		std::vector<std::string> args = {"in_float.wav", "loud_float.wav", "-q"};
		args.insert(args.end(), loud.begin(), loud.end());
		Result r = run(args, limits);
		ASSERT_EQ(r.code, 0) << r.out;
		EXPECT_EQ(r.out, "");
		render::AudioData f;
		ASSERT_EQ(render::read_audio_file(f, p("loud_float.wav")), "");
		const double full = std::ldexp(1.0, c.bits - 1);
		int64_t beyond = 0;
		for (const std::vector<float>& chn : f._chn) {
			for (const float x : chn) {
				const double v = std::round(double(x) * full);
				beyond += (v > full - 1 || v < -full) ? 1 : 0;
			}
		}
		ASSERT_GT(beyond, 0);

		args = {c.in, c.out};
		if (c.quiet) {
			args.push_back("-q");
		}
		args.insert(args.end(), loud.begin(), loud.end());
		r = run(args, limits);
		ASSERT_EQ(r.code, 0) << r.out;
		const std::string want = std::string("vortigan-render: warning: the output file \"") + c.out + "\" is clipped: "
		                         + std::to_string(beyond) + " of its " + std::to_string(2 * same.get_nbr_frames())
		                         + " samples reached full scale and were cut there; lower Master Vol or the input's level";
		const std::vector<std::string> lines = lines_of(r.out);
		EXPECT_EQ(std::count(lines.begin(), lines.end(), want), 1) << r.out;
		EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("clipped") != std::string::npos; }), 1) << r.out;
		if (c.quiet) {
			EXPECT_EQ(r.out, want + "\n");
		}
		// With standard error closed, standard output and error, or all three, the texts reach no
		// file the render opens in their place: the output is the same file.
		const std::vector<uint8_t> normal = read_bytes(p(c.out));
		for (const std::vector<int>& closed : {std::vector<int>{2}, std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}}) {
			const std::string where = "closed: " + std::to_string(closed.size());
			RunLimits shut = limits;
			shut.closed_fds = closed;
			std::filesystem::remove(p(c.out));
			r = run(args, shut);
			EXPECT_EQ(r.code, 0) << where;
			EXPECT_EQ(r.out, "") << where;
			EXPECT_TRUE(read_bytes(p(c.out)) == normal) << where;
		}
	}
}

// An SDS output is filled up with silence to whole messages, which is all libsndfile reads back, and
// a warning says how many frames, with -q too; a render that ends on a whole message says nothing.
TEST_F(RenderE2E, AnSdsOutputFilledUpWithSilenceSaysHowMany)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	render::AudioData in;
	in._sample_rate = demo._sample_rate;
	in._chn = {std::vector<float>(demo._chn[0].begin(), demo._chn[0].begin() + 1000)};
	ASSERT_EQ(render::write_audio_file(in, SF_FORMAT_SDS | SF_FORMAT_PCM_16, p("in.sds")), "");
	render::AudioData same;
	ASSERT_EQ(render::read_audio_file(same, p("in.sds")), "");
	ASSERT_EQ(same.get_nbr_frames(), 1000);  // 25 messages of 40 frames
	RunLimits limits;
	limits.cwd = dir.string();
	for (const char* tail : {"0", "0.001"}) {
		SCOPED_TRACE(std::string("--tail ") + tail);
		const Result r = run({"in.sds", "o", "-q", "--tail", tail}, limits);
		ASSERT_EQ(r.code, 0) << r.out;
		const int64_t frames = 1000 + std::llround(std::stod(tail) * same._sample_rate);
		const int64_t padded = (frames + 39) / 40 * 40 - frames;
		EXPECT_EQ(r.out, padded == 0 ? std::string() : "vortigan-render: warning: the output file \"o\" ends with " + std::to_string(padded) + " frames of silence after the audio: libsndfile reads an SDS file only in whole messages (of 40 frames here), two at the least\n");
		render::AudioData out;
		ASSERT_EQ(render::read_audio_file(out, p("o")), "");
		EXPECT_EQ(out._format, SF_FORMAT_SDS | SF_FORMAT_PCM_16);
		EXPECT_EQ(out.get_nbr_frames(), frames + padded);
	}
}
