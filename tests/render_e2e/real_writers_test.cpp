// Files as real writers leave them (sox, lame, mpg123, ffmpeg, libsndfile), whole or cut, read from their names and
// streamed through a pipe: what a header does not announce is no missing audio, and what it
// announces and the file lacks is said.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace {

int64_t frames_in(const std::string& path)
{
	render::AudioData d;
	return render::read_audio_file(d, path).empty() ? d.get_nbr_frames() : -1;
}

// Renders the file through program 3 (which keeps these files' levels below full scale) from its
// name and streamed through a pipe, into out.wav beside it: both without a word, to the same
// output, which holds every frame the file holds (and `frames`, unless it is -1).
void expect_whole(const std::string& path, int64_t frames)
{
	const std::string out = (fs::path(path).parent_path() / "out.wav").string();
	const int64_t held = frames_in(path);
	ASSERT_GT(held, 0) << path;
	if (frames >= 0) {
		EXPECT_EQ(held, frames) << path;
	}
	const Result direct = run({path, out, "-q", "-p", "3"});
	EXPECT_EQ(direct.code, 0) << path << ": " << direct.out;
	EXPECT_EQ(direct.out, "") << path;
	// The audio and its format; a float file's PEAK chunk holds the time it was written.
	render::AudioData direct_out;
	ASSERT_EQ(render::read_audio_file(direct_out, out), "") << path;
	EXPECT_EQ(direct_out.get_nbr_frames(), held) << path;
	RunLimits limits;
	limits.stdin_pipe = path;
	const Result piped = run({"-", out, "-q", "-p", "3"}, limits);
	EXPECT_EQ(piped.code, 0) << path << ": " << piped.out;
	EXPECT_EQ(piped.out, "") << path;
	render::AudioData piped_out;
	ASSERT_EQ(render::read_audio_file(piped_out, out), "") << path;
	EXPECT_EQ(piped_out._format, direct_out._format) << path;
	EXPECT_TRUE(piped_out._chn == direct_out._chn) << path;
}

// The fixture's input as 16-bit PCM, which every writer takes.
void write_pcm_source(const std::string& input, const std::string& path)
{
	render::AudioData d;
	ASSERT_EQ(render::read_audio_file(d, input), "");
	ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, path), "");
}

}  // namespace

// A stream's writer cannot know its length and puts a placeholder in the header (sox: 0x7FFFF000
// bytes of audio in a WAV file, 0x7F000000 in an AIFF file). That is no audio missing: each renders
// whole, from its name and streamed, without a word, and the output holds every frame it holds.
TEST_F(RenderE2E, AStreamsPlaceholderLengthIsNoMissingAudio)
{
	const struct {
		const char* name;
		const char* command;  // writes the file on its standard output
		int64_t frames;
	} case_arr[] = {
		{"sox.wav", "sox -V1 -n -r 48000 -c 2 -t wav - synth 3 sine 440", 144000},
		{"sox16.wav", "sox -V1 -n -r 44100 -c 2 -b 16 -t wav - synth 0.25 sine 440", 11025},
		{"sox24m.wav", "sox -V1 -n -r 44100 -c 1 -b 24 -t wav - synth 0.25 sine 440", 11025},
		{"soxf.wav", "sox -V1 -n -r 44100 -c 2 -b 32 -e floating-point -t wav - synth 0.25 sine 440", 11025},
		{"sox.aiff", "sox -V1 -n -r 48000 -c 2 -t aiff - synth 0.25 sine 440", 12000},
		{"sox16m.aiff", "sox -V1 -n -r 22050 -c 1 -b 16 -t aiff - synth 0.25 sine 440", 5512},
	};
	for (const auto& c : case_arr) {
		const std::vector<uint8_t> bytes = output_of(c.command);
		ASSERT_FALSE(bytes.empty()) << c.command;
		write_bytes(p(c.name), bytes);
		expect_whole(p(c.name), c.frames);
	}
}

// An MP3 file's length is its encoder's tag's, or else the decoder's guess from the file's size,
// which is no length: both render whole, without a word, to the last frame mpg123 decodes. A
// variable rate, loud then quiet, puts the guess well short of the end; a file cut inside a frame
// ends with the last whole one. MPEG audio in a WAV file (ffmpeg's) is guessed so from its data
// chunk's size, and renders whole likewise.
TEST_F(RenderE2E, AnMp3FilesGuessedLengthIsNoMissingAudio)
{
	write_pcm_source(input, p("src.wav"));
	const std::string sox = "sox -V1 -n -r 44100 -c 2 -b 16 ";
	ASSERT_EQ(std::system((sox + p("loud.wav") + " synth 0.5 whitenoise vol 0.5").c_str()), 0);
	ASSERT_EQ(std::system((sox + p("quiet.wav") + " synth 3.5 sine 440 vol 0.01").c_str()), 0);
	ASSERT_EQ(std::system(("sox " + p("loud.wav") + " " + p("quiet.wav") + " " + p("vbr.wav")).c_str()), 0);
	const struct {
		const char* name;
		std::string command;
	} case_arr[] = {
		// sox writes no tag: 2.0422 s, of which the guess once took 204 frames for missing.
		{"sox.mp3", "sox -V1 -n -r 44100 -c 2 -t mp3 - synth 2.0422 sine 440"},
		{"lame.mp3", "lame --quiet " + p("src.wav") + " -"},
		// Its guess once ended the render at 2.5 s.
		{"vbr.mp3", "lame --quiet -V 0 -t " + p("vbr.wav") + " -"},
		// Cut inside a frame: the frames before it, to the last whole one, are all read.
		{"cut.mp3", "sox -V1 -n -r 44100 -c 2 -t mp3 - synth 2.0422 sine 440 | head -c 20001"},
		// The guess once took 261 frames for missing.
		{"ffmpeg_cbr.wav", "ffmpeg -nostdin -v error -y -i " + p("src.wav") + " -c:a libmp3lame -b:a 192k " + p("cbr.tmp.wav") + " && cat " + p("cbr.tmp.wav")},
		// The guess once ended the render at 2.5 s, without a word.
		{"ffmpeg_vbr.wav", "ffmpeg -nostdin -v error -y -i " + p("vbr.wav") + " -c:a libmp3lame -q:a 0 " + p("vbr.tmp.wav") + " && cat " + p("vbr.tmp.wav")},
	};
	for (const auto& c : case_arr) {
		const std::vector<uint8_t> bytes = output_of(c.command);
		ASSERT_FALSE(bytes.empty()) << c.command;
		write_bytes(p(c.name), bytes);
		// mpg123's 16-bit stereo samples, 4 bytes a frame.
		const int64_t frames = int64_t(output_of("mpg123 -q -s " + p(c.name)).size() / 4);
		ASSERT_GT(frames, 0) << c.name;
		expect_whole(p(c.name), frames);
	}
}

// A W64 file's audio is padded up to 8 bytes, and libsndfile gives the padded size for the one
// its header announces: a whole file of any length renders whole, without a word.
TEST_F(RenderE2E, AW64FileOfAnOddLengthIsWhole)
{
	// An odd length: 8-bit mono audio padded by 5 bytes, 16-bit stereo by 4, 24-bit mono by 7.
	// (The reader's own tests take every depth, channel count and padding.)
	const int64_t frames = 4411;
	const struct {
		int32_t sub;
		int nbr_chn;
	} case_arr[] = {{SF_FORMAT_PCM_U8, 1}, {SF_FORMAT_PCM_16, 2}, {SF_FORMAT_PCM_24, 1}};
	for (const auto& c : case_arr) {
		render::AudioData d;
		d._sample_rate = 44100;
		d._chn.assign(size_t(c.nbr_chn), std::vector<float>(size_t(frames), 0.125f));
		const std::string name = "w" + std::to_string(c.sub) + "_" + std::to_string(c.nbr_chn) + ".w64";
		ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_W64 | c.sub, p(name)), "") << name;
		expect_whole(p(name), frames);
	}
}

// What a header announces and the file lacks is still said, for files of real writers: a sox WAV
// file written to a file (a length of its own), a lame MP3 file whose tag gives its length, a
// W64 file of an odd length and sox's of an even one, whose sizes are rounded up to 8 bytes, and
// MPEG audio in a WAV file (ffmpeg's), against the whole frames its fact chunk's samples lie in,
// as its decoder gives them: the undamaged file's length.
TEST_F(RenderE2E, ACutFileOfARealWriterIsReportedAsShort)
{
	write_pcm_source(input, p("src.wav"));
	ASSERT_EQ(std::system(("sox -V1 -n -r 44100 -c 2 -b 16 " + p("sox.wav") + " synth 1 sine 440").c_str()), 0);
	ASSERT_EQ(std::system(("sox -V1 " + p("sox.wav") + " " + p("sox.w64")).c_str()), 0);
	ASSERT_EQ(std::system(("lame --quiet " + p("src.wav") + " " + p("lame.mp3")).c_str()), 0);
	ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i " + p("src.wav") + " -c:a libmp3lame " + p("ffmpeg_mp3.wav")).c_str()), 0);
	const std::vector<uint8_t> mp3_wav = read_bytes(p("ffmpeg_mp3.wav"));
	const std::string fact_id = "fact";
	const auto fact = std::search(mp3_wav.begin(), mp3_wav.end(), fact_id.begin(), fact_id.end());
	ASSERT_LT(fact + 12, mp3_wav.end());
	const int64_t fact_frames = int64_t(fact[8]) | int64_t(fact[9]) << 8 | int64_t(fact[10]) << 16 | int64_t(fact[11]) << 24;
	const int64_t mp3_wav_frames = frames_in(p("ffmpeg_mp3.wav"));
	ASSERT_EQ(mp3_wav_frames, (fact_frames + 1151) / 1152 * 1152);
	render::AudioData d;
	d._sample_rate = 44100;
	d._chn.assign(1, std::vector<float>(44101, 0.125f));
	ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_W64 | SF_FORMAT_PCM_U8, p("odd.w64")), "");
	const struct {
		const char* name;
		size_t cut;  // bytes cut from its end
		int64_t announced;  // the frames the warning names
	} case_arr[] = {
		{"sox.wav", 4 * 10000, 44100},
		{"lame.mp3", 8000, frames_in(p("src.wav"))},
		// Its 44101 bytes of audio are 44104 in its data chunk's size, padded to 8 bytes, and exact
		// in the size of the file its riff chunk gives.
		{"odd.w64", 1000, 44101},
		// Of an even size: the frames its data chunk's size holds.
		{"sox.w64", 5000, 44100},
		{"ffmpeg_mp3.wav", 3000, mp3_wav_frames},
	};
	for (const auto& c : case_arr) {
		const std::vector<uint8_t> whole = read_bytes(p(c.name));
		ASSERT_GT(whole.size(), c.cut) << c.name;
		const std::string cut = std::string("cut_") + c.name;
		write_bytes(p(cut), std::vector<uint8_t>(whole.begin(), whole.end() - long(c.cut)));
		const int64_t held = frames_in(p(cut));
		ASSERT_GT(held, 0) << c.name;
		ASSERT_LT(held, c.announced) << c.name;
		const Result r = run({p(cut), p("o.wav"), "-q"});
		EXPECT_EQ(r.code, 0) << c.name << ": " << r.out;
		const std::string said = "is shorter than its header says: " + std::to_string(c.announced - held) + " of its "
		                         + std::to_string(c.announced) + " frames are missing";
		EXPECT_NE(r.out.find(said), std::string::npos) << c.name << ": " << r.out;
		EXPECT_EQ(frames_in(p("o.wav")), held) << c.name;
	}
}

// Writers that write their header into a stream before the audio, and cannot go back to it, leave
// sizes that announce no audio. mpg123's WAV (a RIFF that ends at the data chunk's head), ffmpeg's
// RF64 (ds64 sizes of 0) and CAF (a data chunk of size -1) render whole, as the audio the writer
// puts in a file; sox's CAF (a data chunk of no audio, then a second header) and W64 (a data chunk
// smaller than its own head, then a second header) are refused, in the same words from their names
// and through a pipe.
TEST_F(RenderE2E, AStreamWritersHeaderOfNoAudioIsReadOrRefused)
{
	write_pcm_source(input, p("src.wav"));
	ASSERT_EQ(std::system(("lame --quiet " + p("src.wav") + " " + p("src.mp3")).c_str()), 0);
	// mpg123 puts its file's header right.
	ASSERT_EQ(std::system(("mpg123 -q -w " + p("mpg123_file.wav") + " " + p("src.mp3")).c_str()), 0);
	const std::string ffmpeg = "ffmpeg -nostdin -v error -i " + p("src.wav");
	const struct {
		const char* name;
		std::string command;  // writes the file on its standard output
		const char* audio;  // the file of its audio, or nullptr: it is refused
		const char* said;  // refused: the start of what follows the file's name
	} case_arr[] = {
		{"mpg123.wav", "mpg123 -q -w - " + p("src.mp3"), "mpg123_file.wav", nullptr},
		{"ffmpeg_rf64.wav", ffmpeg + " -rf64 always -f wav -", "src.wav", nullptr},
		{"ffmpeg.caf", ffmpeg + " -f caf -", "src.wav", nullptr},
		{"sox.caf", "sox -V1 " + p("src.wav") + " -t caf -", nullptr, "its header announces no audio, yet "},
		{"sox.w64", "sox -V1 " + p("src.wav") + " -t w64 -", nullptr, "its header is malformed: its data chunk's size ("},
		{"sox24.w64", "sox -V1 " + p("src.wav") + " -b 24 -t w64 -", nullptr, "its header is malformed: its data chunk's size ("},
	};
	for (const auto& c : case_arr) {
		const std::vector<uint8_t> bytes = output_of(c.command);
		ASSERT_FALSE(bytes.empty()) << c.command;
		write_bytes(p(c.name), bytes);
		if (c.audio != nullptr) {
			const Result r = run({p(c.audio), p("audio_out.wav"), "-q", "-p", "3"});
			ASSERT_EQ(r.code, 0) << c.name << ": " << r.out;
			expect_whole(p(c.name), frames_in(p(c.audio)));
			render::AudioData want;
			render::AudioData got;
			ASSERT_EQ(render::read_audio_file(want, p("audio_out.wav")), "") << c.name;
			ASSERT_EQ(render::read_audio_file(got, p("out.wav")), "") << c.name;
			EXPECT_TRUE(got._chn == want._chn) << c.name << ": the outputs differ";
			continue;
		}
		const Result direct = run({p(c.name), p("o.wav"), "-q"});
		EXPECT_EQ(direct.code, 1) << c.name << ": " << direct.out;
		const std::string said = "vortigan-render: cannot read audio file \"" + p(c.name) + "\": " + c.said;
		EXPECT_EQ(direct.out.rfind(said, 0), 0u) << c.name << ": " << direct.out;
		RunLimits limits;
		limits.stdin_pipe = p(c.name);
		const Result piped = run({"-", p("o.wav"), "-q"}, limits);
		EXPECT_EQ(piped.code, 1) << c.name << ": " << piped.out;
		std::string piped_said = direct.out;
		piped_said.replace(said.find(p(c.name)), p(c.name).size(), "-");
		EXPECT_EQ(piped.out, piped_said) << c.name;
		EXPECT_FALSE(fs::exists(p("o.wav"))) << c.name;
	}
}
