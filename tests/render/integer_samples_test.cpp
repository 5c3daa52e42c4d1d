// Integer files hold the render rounded to nearest, the same numbers in every container and depth.
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/Formats.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace render;

namespace {

// A value to write at a depth of `bits`, and the integer it must come back as. "top" is the
// largest sample of the depth, "bottom" the smallest.
struct Value {
	const char* what;
	double (*x)(double full);  // full: 2^(bits - 1)
	double (*want)(double full, int bits);
};

const Value value_arr[] = {
	{"zero", [](double) { return 0.0; }, [](double, int) { return 0.0; }},
	{"+0.25 LSB", [](double f) { return 0.25 / f; }, [](double, int) { return 0.0; }},
	{"-0.25 LSB", [](double f) { return -0.25 / f; }, [](double, int) { return 0.0; }},
	{"+0.5 LSB", [](double f) { return 0.5 / f; }, [](double, int) { return 1.0; }},
	{"-0.5 LSB", [](double f) { return -0.5 / f; }, [](double, int) { return -1.0; }},
	{"+0.75 LSB", [](double f) { return 0.75 / f; }, [](double, int) { return 1.0; }},
	{"-0.75 LSB", [](double f) { return -0.75 / f; }, [](double, int) { return -1.0; }},
	{"+1.5 LSB", [](double f) { return 1.5 / f; }, [](double, int) { return 2.0; }},
	{"-1.5 LSB", [](double f) { return -1.5 / f; }, [](double, int) { return -2.0; }},
	{"+2.5 LSB", [](double f) { return 2.5 / f; }, [](double, int) { return 3.0; }},
	{"-2.5 LSB", [](double f) { return -2.5 / f; }, [](double, int) { return -3.0; }},
	{"+100.5 LSB", [](double f) { return 100.5 / f; }, [](double, int) { return 101.0; }},
	{"-100.5 LSB", [](double f) { return -100.5 / f; }, [](double, int) { return -101.0; }},
	// A silent render's noise, a denormal: nothing but at 32 bits, where 4e-10 is 0.86 LSB.
	{"+4e-10", [](double) { return 4e-10; }, [](double, int bits) { return bits == 32 ? 1.0 : 0.0; }},
	{"-4e-10", [](double) { return -4e-10; }, [](double, int bits) { return bits == 32 ? -1.0 : 0.0; }},
	{"+denormal", [](double) { return 1e-40; }, [](double, int) { return 0.0; }},
	{"-denormal", [](double) { return -1e-40; }, [](double, int) { return 0.0; }},
	// Full scale: 1.0 is one step beyond the top.
	{"+1.0", [](double) { return 1.0; }, [](double f, int) { return f - 1; }},
	{"-1.0", [](double) { return -1.0; }, [](double f, int) { return -f; }},
	{"top - 0.5 LSB", [](double f) { return (f - 0.5) / f; }, [](double f, int) { return f - 1; }},
	{"top - 1.5 LSB", [](double f) { return (f - 1.5) / f; }, [](double f, int) { return f - 1; }},
	{"bottom + 0.5 LSB", [](double f) { return (0.5 - f) / f; }, [](double f, int) { return -f; }},
	// The largest float below 1: 2^31 - 128 at 32 bits, beyond the top at the others.
	{"+(1 - 2^-24)", [](double) { return 1.0 - std::ldexp(1.0, -24); },
     [](double f, int bits) { return bits == 32 ? f - 128 : f - 1; }},
	{"-(1 - 2^-24)", [](double) { return std::ldexp(1.0, -24) - 1.0; },
     [](double f, int bits) { return bits == 32 ? 128 - f : -f; }},
	{"+1.5", [](double) { return 1.5; }, [](double f, int) { return f - 1; }},
	{"-1.5", [](double) { return -1.5; }, [](double f, int) { return -f; }},
	{"+inf", [](double) { return double(INFINITY); }, [](double f, int) { return f - 1; }},
	{"-inf", [](double) { return -double(INFINITY); }, [](double f, int) { return -f; }},
	{"NaN", [](double) { return double(NAN); }, [](double, int) { return 0.0; }},
};

}  // namespace

// Every container and linear PCM depth an output may have: by its name (WAV, AIFF, FLAC), or as
// the input's format (the others, 8-bit unsigned and 32-bit ones too).
TEST(IntegerSamples, RoundedToNearestWithHalvesAwayFromZeroInEveryContainerAndDepth)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_int_samples_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const struct {
		const char* name;
		int32_t format;
		int bits;
	} format_arr[] = {
		{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8},
		{"16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
		{"24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
		{"32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32},
		{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8},
		{"u8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, 8},
		{"16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16},
		{"24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24},
		{"32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 32},
		{"s8.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 8},
		{"16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
		{"24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24},
		{"u8.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_U8, 8},
		{"16.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 16},
		{"24.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 24},
		{"32.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_32, 32},
		{"s8.au", SF_FORMAT_AU | SF_FORMAT_PCM_S8, 8},
		{"16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 16},
	};
	for (const auto& f : format_arr) {
		SCOPED_TRACE(f.name);
		const double full = std::ldexp(1.0, f.bits - 1);
		AudioData d;
		d._sample_rate = 44100;
		d._chn.assign(1, std::vector<float>());
		// Each value twice (an even length: libsndfile counts the pad byte of an 8-bit mono AIFF file
		// of an odd length as a frame, which only the writer tells it otherwise).
		for (const Value& v : value_arr) {
			d._chn[0].insert(d._chn[0].end(), 2, float(v.x(full)));
		}
		const std::string path = (dir / f.name).string();
		ASSERT_EQ(write_audio_file(d, f.format, path), "");
		SF_INFO info{};
		SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
		ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
		EXPECT_EQ(info.format, f.format);
		std::vector<int32_t> back(2 * std::size(value_arr) + 1);
		const sf_count_t got = sf_readf_int(file, back.data(), sf_count_t(back.size()));
		sf_close(file);
		ASSERT_EQ(got, sf_count_t(2 * std::size(value_arr)));
		for (size_t i = 0; i < back.size() - 1; ++i) {
			const Value& v = value_arr[i / 2];
			// libsndfile gives every depth's integers in the top bits of 32.
			const int64_t sample = int64_t(back[i]) >> (32 - f.bits);
			EXPECT_EQ(double(sample), v.want(full, f.bits)) << v.what;
			EXPECT_EQ(int64_t(back[i]), sample * (int64_t(1) << (32 - f.bits))) << v.what;
		}
	}
	fs::remove_all(dir);
}

// The writer counts the samples whose integer the depth's range changed, over every chunk it
// writes: of the values above, +1.0 (one step beyond the top), top - 0.5 LSB, +1.5, -1.5, +inf
// and -inf, and the largest float below 1, which fits at 32 bits only, where top - 1.5 LSB is
// the float 1.0 instead. -1.0 is the bottom itself, and NaN is written as 0. A float file holds
// every value as it is. The warning tells the count.
TEST(IntegerSamples, TheSamplesClippedAreCountedOverTheWholeFile)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_int_clipped_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const struct {
		const char* name;
		int32_t format;
		int bits;  // 0: float
		int64_t clipped;  // of value_arr
	} format_arr[] = {
		{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, 7},
		{"16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, 7},
		{"24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, 7},
		{"32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32, 7},
		{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0},
		{"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 16, 7},
		{"alaw.au", SF_FORMAT_AU | SF_FORMAT_ALAW, 16, 7},
	};
	// More frames than the writer holds before it writes a chunk.
	const int64_t reps = 1000;
	for (const auto& f : format_arr) {
		SCOPED_TRACE(f.name);
		const double full = std::ldexp(1.0, (f.bits > 0 ? f.bits : 24) - 1);
		std::vector<float> values;
		for (const Value& v : value_arr) {
			values.push_back(float(v.x(full)));
		}
		const std::vector<float> silence(values.size(), 0.0f);
		const float* chn[2] = {values.data(), silence.data()};
		const std::string path = (dir / f.name).string();
		AudioWriter writer;
		ASSERT_EQ(writer.open(path, f.format, 44100, 2), "");
		for (int64_t r = 0; r < reps; ++r) {
			ASSERT_EQ(writer.write(chn, int64_t(values.size())), "");
		}
		ASSERT_EQ(writer.finish(), "");
		EXPECT_EQ(writer.get_nbr_samples(), reps * 2 * int64_t(values.size()));
		EXPECT_EQ(writer.get_nbr_clipped(), reps * f.clipped);
		const std::string want = (f.clipped == 0) ? std::string()
		                                          : "the output file \"" + path + "\" is clipped: " + std::to_string(reps * f.clipped) + " of its "
		                                                + std::to_string(reps * 2 * int64_t(values.size()))
		                                                + " samples reached full scale and were cut there; lower Master Vol or the input's level";
		EXPECT_EQ(clipping_warning(writer), want);
	}
	// One sample of exactly 1.0 is clipped too: written one step below full scale.
	AudioData d;
	d._sample_rate = 44100;
	d._chn.assign(1, std::vector<float>{0.5f, 1.0f, -1.0f});
	AudioWriter writer;
	const std::string path = (dir / "one.wav").string();
	ASSERT_EQ(writer.open(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1), "");
	const float* one[1] = {d._chn[0].data()};
	ASSERT_EQ(writer.write(one, 3), "");
	ASSERT_EQ(writer.finish(), "");
	EXPECT_EQ(clipping_warning(writer), "the output file \"" + path
	                                        + "\" is clipped: 1 of its 3 samples reached full scale and was cut there; "
	                                          "lower Master Vol or the input's level");
	fs::remove_all(dir);
}

// u-law and A-law files clip what lies beyond full scale to their loudest code of the same sign,
// as integer files do, rather than wrap it into a code of another size or sign.
TEST(IntegerSamples, CompandedSamplesClipRatherThanWrap)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_companded_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const std::vector<float> values = {1.0f, -1.0f, 1.5f, -1.5f, 4.0f, -4.0f, 1e6f, -1e6f, 0.5f, -0.5f};
	for (const int32_t format : {SF_FORMAT_WAV | SF_FORMAT_ULAW, SF_FORMAT_WAV | SF_FORMAT_ALAW, SF_FORMAT_AU | SF_FORMAT_ULAW}) {
		SCOPED_TRACE(format);
		AudioData d;
		d._sample_rate = 8000;
		d._chn.assign(1, values);
		const std::string path = (dir / "c.snd").string();
		ASSERT_EQ(write_audio_file(d, format, path), "");
		AudioData back;
		ASSERT_EQ(read_audio_file(back, path), "");
		ASSERT_EQ(back._chn.size(), 1u);
		ASSERT_EQ(back._chn[0].size(), values.size());
		for (size_t i = 0; i < values.size(); ++i) {
			const float want = std::max(-1.0f, std::min(1.0f, values[i]));
			// The codes' own steps near full scale are some 3 %.
			EXPECT_NEAR(back._chn[0][i], want, 0.04) << values[i];
		}
	}
	fs::remove_all(dir);
}

// Every codec libsndfile writes is written from integers clipped as linear PCM is, so a ramp
// past full scale keeps its sign, and the writer counts the samples beyond it; libsndfile's float
// path would wrap them to the other sign. Where its encoder cannot be made right, the output is
// linear PCM of the codec's depth in the same container.
TEST(IntegerSamples, CodecSamplesClipRatherThanWrapAndAreCounted)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_codecs_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	const struct {
		const char* name;  // the output, named as its input
		int32_t source;  // the input's format
		int32_t written;
	} codec_arr[] = {
		{"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, SF_FORMAT_WAV | SF_FORMAT_ULAW},
		{"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, SF_FORMAT_WAV | SF_FORMAT_ALAW},
		{"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
		{"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
		{"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, SF_FORMAT_WAV | SF_FORMAT_GSM610},
		{"nms16.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16, SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16},
		{"nms24.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_24, SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_24},
		{"nms32.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_32, SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_32},
		{"dpcm8.xi", SF_FORMAT_XI | SF_FORMAT_DPCM_8, SF_FORMAT_XI | SF_FORMAT_DPCM_8},
		{"dpcm16.xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16, SF_FORMAT_XI | SF_FORMAT_DPCM_16},
		{"dwvw16.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, SF_FORMAT_AIFF | SF_FORMAT_DWVW_16},
		{"dwvw24.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_24, SF_FORMAT_AIFF | SF_FORMAT_DWVW_24},
		// Written as 16-bit PCM: G.721 and G.723 wrap loud audio whatever it is written from, and
		// 12-bit DWVW does not read back.
		{"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
		{"g723_24.au", SF_FORMAT_AU | SF_FORMAT_G723_24, SF_FORMAT_AU | SF_FORMAT_PCM_16},
		{"g723_40.au", SF_FORMAT_AU | SF_FORMAT_G723_40, SF_FORMAT_AU | SF_FORMAT_PCM_16},
		{"dwvw12.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_12, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
		// MP3 in WAV, which libsndfile reads and does not write: 24-bit, as WAV holds no MP3.
		{"mp3.wav", SF_FORMAT_WAV | SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
	};
	// A 250 Hz tone whose level ramps from 0 to 1.5 in one second (GSM takes no steady level),
	// in steps of 1/64: 1.0 and above, and below -1.0, are beyond full scale.
	std::vector<float> ramp(8000);
	int64_t beyond = 0;
	for (size_t i = 0; i < ramp.size(); ++i) {
		const double level = 1.5 * double(i) / double(ramp.size());
		ramp[i] = float(std::round(64.0 * level * std::sin(2.0 * M_PI * 250.0 * double(i) / 8000.0)) / 64.0);
		beyond += (ramp[i] >= 1.0f || ramp[i] < -1.0f) ? 1 : 0;
	}
	ASSERT_GT(beyond, 1000);
	for (const auto& c : codec_arr) {
		SCOPED_TRACE(c.name);
		const std::string path = (dir / c.name).string();
		const int32_t format = format_for_output(path, std::string(), c.source);
		EXPECT_EQ(format, c.written);
		AudioWriter writer;
		ASSERT_EQ(writer.open(path, format, 8000, 1), "");
		const float* chn[1] = {ramp.data()};
		ASSERT_EQ(writer.write(chn, int64_t(ramp.size())), "");
		ASSERT_EQ(writer.finish(), "");
		ASSERT_EQ(writer.commit(), "");
		EXPECT_EQ(writer.get_nbr_clipped(), beyond);
		AudioData back;
		ASSERT_EQ(read_audio_file(back, path), "");
		EXPECT_EQ(back._format, c.written);
		ASSERT_GE(back.get_nbr_frames(), int64_t(ramp.size()));
		int64_t wrong_sign = 0;
		for (size_t i = 0; i < ramp.size(); ++i) {
			if (std::fabs(ramp[i]) >= 0.5f && (back._chn[0][i] > 0.0f) != (ramp[i] > 0.0f)) {
				++wrong_sign;
			}
		}
		EXPECT_EQ(wrong_sign, 0);
	}
	fs::remove_all(dir);
}
