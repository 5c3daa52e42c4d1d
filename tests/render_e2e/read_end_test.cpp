// A reader read to its end gives nothing more, and no error, however often it is read on, whatever
// the file's format and however it ends: the audio library's word on a read past the end (a stale
// error of its own) is not the reader's.
#include "RenderRun.h"
#include "support/OggBuild.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

TEST_F(RenderE2E, ReadingOnPastTheEndGivesNothingAndNoError)
{
	struct Row {
		const char* what;
		int32_t format;
		int64_t frames;
		const char* name;
		size_t cut = 0;  // bytes cut off its end
		bool chained_flag = false;  // a chained Ogg file: a long stream after it
	};
	const Row row_arr[] = {
		{"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000, "x.wav"},
		{"WAV of whole chunks of the reader's", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, "x.wav"},
		{"WAV cut short", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000, "x.wav", 1001},
		{"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 20000, "x.aiff"},
		{"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 20000, "x.flac"},
		{"FLAC cut inside a frame", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 20000, "x.flac", 500},
		{"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 20000, "x.mp3"},
		{"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 20000, "x.ogg"},
		{"Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 20000, "x.opus"},
		{"chained Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 20000, "x.opus", 0, true},
		{"CAF", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 20000, "x.caf"},
	};
	for (const Row& row : row_arr) {
		SCOPED_TRACE(row.what);
		render::AudioData src = demo_start(1.0);
		src._sample_rate = 48000;  // one every format takes
		for (std::vector<float>& c : src._chn) {
			c.resize(size_t(row.frames));
		}
		ASSERT_EQ(render::write_audio_file(src, row.format, p(row.name)), "");
		std::vector<uint8_t> b = read_bytes(p(row.name));
		if (row.chained_flag) {
			// A long stream of its own serial number after it: libsndfile, which reads the first
			// alone, does not find its end behind the second, and is left with an error of its own.
			render::AudioData more = demo_start(1.0);
			more._sample_rate = 48000;
			for (std::vector<float>& c : more._chn) {
				c.resize(240000, 0.25f);
			}
			ASSERT_EQ(render::write_audio_file(more, row.format, p("more.opus")), "");
			std::vector<oggbuild::Page> second = oggbuild::read_pages(read_bytes(p("more.opus")), 48000);
			for (oggbuild::Page& g : second) {
				g.serial ^= 0x5A5A;
			}
			const std::vector<uint8_t> after = oggbuild::bytes_of(second);
			b.insert(b.end(), after.begin(), after.end());
		}
		b.resize(b.size() - row.cut);
		write_bytes(p(row.name), b);
		render::AudioReader reader;
		ASSERT_EQ(reader.open(p(row.name)), "");
		std::vector<std::vector<float>> buf(size_t(reader.get_nbr_chn()), std::vector<float>(4096));
		std::vector<float*> ptr;
		for (auto& v : buf) {
			ptr.push_back(v.data());
		}
		std::string err;
		int64_t total = 0;
		for (int64_t n = 0; (n = reader.read(ptr.data(), 4096, err)) > 0;) {
			total += n;
		}
		EXPECT_EQ(err, "");
		EXPECT_GT(total, 0);
		for (int k = 0; k < 3; ++k) {
			EXPECT_EQ(reader.read(ptr.data(), 4096, err), 0);
			EXPECT_EQ(err, "");
		}
	}
}

}  // namespace
