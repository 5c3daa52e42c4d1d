#include "tools/render/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace render;

TEST(AudioFile, RoundTripAndRefusals)
{
	const fs::path dir = fs::temp_directory_path() / ("vortigan_audio_" + std::to_string(::getpid()));
	fs::create_directories(dir);
	AudioData d;
	d._sample_rate = 48000;
	d._chn.assign(2, std::vector<float>(1000));
	for (int i = 0; i < 1000; ++i) {
		d._chn[0][size_t(i)] = 0.5f * std::sin(0.01f * float(i));
		d._chn[1][size_t(i)] = -d._chn[0][size_t(i)];
	}
	for (const char* fmt : {"wav", "aiff", "flac"}) {
		const std::string p = (dir / (std::string("x.") + fmt)).string();
		ASSERT_EQ(write_audio_file(d, format_from_name(fmt, SF_FORMAT_PCM_24), p), "") << fmt;
		EXPECT_FALSE(fs::exists(p + ".part"));
		AudioData r;
		ASSERT_EQ(read_audio_file(r, p), "") << fmt;
		EXPECT_EQ(r._sample_rate, 48000);
		ASSERT_EQ(r._chn.size(), 2u);
		ASSERT_EQ(r.get_nbr_frames(), 1000);
		EXPECT_NEAR(r._chn[1][100], d._chn[1][100], 1e-6);
		EXPECT_TRUE(is_same_file(p, p));
	}
	EXPECT_EQ(format_from_name("mp9", 0), 0);

	AudioData three;
	three._sample_rate = 44100;
	three._chn.assign(3, std::vector<float>(10));
	const std::string p3 = (dir / "three.wav").string();
	ASSERT_EQ(write_audio_file(three, format_from_name("wav", SF_FORMAT_PCM_16), p3), "");
	AudioData r3;
	EXPECT_NE(read_audio_file(r3, p3), "");

	const std::string junk = (dir / "junk.wav").string();
	std::ofstream(junk) << "not audio";
	EXPECT_NE(read_audio_file(r3, junk), "");
	EXPECT_NE(read_audio_file(r3, (dir / "missing.wav").string()), "");
	EXPECT_NE(write_audio_file(d, format_from_name("wav", 0), (dir / "no/dir/x.wav").string()), "");
	fs::remove_all(dir);
}
