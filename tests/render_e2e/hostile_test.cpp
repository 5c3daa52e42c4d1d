// The renderer under input a careless user or an attacker gives it: absurd sample rates, bad
// samples, names that already exist or point elsewhere, endless files, far-future MIDI times,
// odd value texts, and signals in the middle of a render.
#include "RenderRun.h"
#include "support/SmfBytes.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace {

const uint64_t GIB = uint64_t(1) << 30;

// Messages speak the user's words: no names of the code's insides.
bool is_user_text(const std::string& s)
{
	return s.find("::") == std::string::npos && s.find("basic_") == std::string::npos
	       && s.find("std::") == std::string::npos && s.find("()") == std::string::npos;
}

std::vector<std::vector<float>> tone(size_t frames, double f_l, double f_r, double rate)
{
	std::vector<std::vector<float>> c(2, std::vector<float>(frames));
	for (size_t i = 0; i < frames; ++i) {
		c[0][i] = float(0.4 * std::sin(2 * M_PI * f_l * double(i) / rate));
		c[1][i] = float(0.4 * std::sin(2 * M_PI * f_r * double(i) / rate));
	}
	return c;
}

bool all_finite(const render::AudioData& d)
{
	for (const auto& c : d._chn) {
		for (float x : c) {
			if (!std::isfinite(x)) {
				return false;
			}
		}
	}
	return true;
}

std::vector<uint8_t> smf0(uint16_t division, const std::vector<uint8_t>& track)
{
	return testsupport::smf(0, division, {track});
}

// NRPN 3 ("Master Vol") to its lowest value, at delta 0.
void push_master_down(std::vector<uint8_t>& t)
{
	t.insert(t.end(), {0x00, 0xB0, 99, 0, 0x00, 0xB0, 98, 3, 0x00, 0xB0, 6, 0, 0x00, 0xB0, 38, 0});
}

float peak(const std::vector<float>& v, size_t a, size_t b)
{
	float m = 0;
	for (size_t i = a; i < b && i < v.size(); ++i) {
		m = std::max(m, std::fabs(v[i]));
	}
	return m;
}

}  // namespace

// 1. A rate outside 8-384 kHz is refused before anything is sized by it.
TEST_F(RenderE2E, SampleRatesOutsideTheProcessorsRangeAreRefused)
{
	const struct {
		uint32_t rate;
		bool ok;
	} case_arr[] = {{2147483647u, false}, {1000000000u, false}, {384001u, false}, {7999u, false}, {7u, false}, {1u, false}, {8000u, true}, {384000u, true}};
	RunLimits limits;
	limits.address_space = 2 * GIB;
	for (const auto& c : case_arr) {
		write_float_wav(p("r.wav"), c.rate, tone(2000, 100, 150, 44100));
		const Result r = run({p("r.wav"), p("o.wav"), "-q"}, limits);
		if (c.ok) {
			EXPECT_EQ(r.code, 0) << c.rate << ": " << r.out;
			render::AudioData d;
			ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "");
			EXPECT_TRUE(all_finite(d)) << c.rate;
			fs::remove(p("o.wav"));
		} else {
			EXPECT_EQ(r.code, 1) << c.rate << ": " << r.out;
			EXPECT_NE(r.out.find("sample rate of " + std::to_string(c.rate) + " Hz"), std::string::npos)
				<< c.rate << ": " << r.out;
			EXPECT_NE(r.out.find("8000 to 384000 Hz"), std::string::npos) << r.out;
		}
		EXPECT_TRUE(only_expected_files({"in.wav", "r.wav"})) << c.rate;
	}
}

// 2. A NaN, an infinity or a 1e30 in a float file is taken as 0 or the +60 dB bound: the
// render is that of the cleaned file, bit for bit, and finite.
TEST_F(RenderE2E, BadSamplesInAFileCostAtMostAClick)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	std::vector<std::vector<float>> bad = demo._chn;
	std::vector<std::vector<float>> clean = demo._chn;
	bad[0][1000] = std::numeric_limits<float>::quiet_NaN();
	clean[0][1000] = 0.0f;
	bad[1][2000] = 1e30f;
	clean[1][2000] = 1000.0f;
	bad[0][3000] = -std::numeric_limits<float>::infinity();
	clean[0][3000] = 0.0f;
	write_float_wav(p("bad.wav"), 44100, bad);
	write_float_wav(p("clean.wav"), 44100, clean);
	for (const char* prog : {"0", "6", "8", "11"}) {
		ASSERT_EQ(run({p("bad.wav"), p("ob.wav"), "-q", "-p", prog}).code, 0);
		ASSERT_EQ(run({p("clean.wav"), p("oc.wav"), "-q", "-p", prog}).code, 0);
		render::AudioData ob;
		render::AudioData oc;
		ASSERT_EQ(render::read_audio_file(ob, p("ob.wav")), "");
		ASSERT_EQ(render::read_audio_file(oc, p("oc.wav")), "");
		EXPECT_TRUE(all_finite(ob)) << "program " << prog;
		EXPECT_TRUE(ob._chn == oc._chn) << "program " << prog;
	}
}

// 3. The temporary output is a new file under an unpredictable name: it never replaces a file
// of the old fixed name "<out>.part", nor writes through a link there.
TEST_F(RenderE2E, TemporaryFilesNeverTouchExistingNames)
{
	// The input itself named like the old temporary file.
	fs::copy_file(input, p("o.wav.part"));
	const std::vector<uint8_t> original = read_bytes(p("o.wav.part"));
	Result r = run({p("o.wav.part"), p("o.wav"), "-q"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(read_bytes(p("o.wav.part")), original);
	EXPECT_TRUE(only_expected_files({"in.wav", "o.wav.part", "o.wav"}));

	// Links at the old names of the audio and the state temporaries, and an output that is a
	// link: the file they point to stays as it was.
	write_bytes(p("victim"), {'k', 'e', 'e', 'p'});
	fs::create_symlink(p("victim"), p("o2.wav.part"));
	fs::create_symlink(p("victim"), p("s.state.part"));
	fs::create_symlink(p("victim"), p("o3.wav"));
	r = run({input, p("o2.wav"), "-q", "--save-state", p("s.state")});
	EXPECT_EQ(r.code, 0) << r.out;
	r = run({input, p("o3.wav"), "-q"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(read_bytes(p("victim")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
	EXPECT_TRUE(fs::is_symlink(p("o2.wav.part")));
	EXPECT_TRUE(fs::is_symlink(p("s.state.part")));
	EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p("o3.wav"))));
	EXPECT_TRUE(only_expected_files({"in.wav", "o.wav.part", "o.wav", "victim", "o2.wav.part", "s.state.part",
	                                 "o2.wav", "s.state", "o3.wav"}));

	// Finished files get the permissions of any new file (umask 022), not the temporary's.
	struct stat st;
	ASSERT_EQ(::stat(p("o2.wav").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);
	ASSERT_EQ(::stat(p("s.state").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// 3b. An output or a state named "-", or a link to something that is not a regular file (the
// terminal, a pipe, /dev/null), is refused before any audio is processed; the link stays.
TEST_F(RenderE2E, OutputsThatAreNotFilesAreRefusedAndKept)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::create_symlink("/proc/self/fd/1", p("to_fd1"));
	fs::create_symlink(p("fifo"), p("to_fifo"));
	fs::create_symlink("/dev/null", p("to_null"));
	const struct {
		std::vector<std::string> args;
		const char* message;
	} case_arr[] = {
		{{input, p("to_fd1"), "-q"}, "is a link to"},
		{{input, p("to_fifo"), "-q"}, "is a link to"},
		{{input, p("to_null"), "-q"}, "is a link to"},
		{{input, p("o.wav"), "-q", "--save-state", p("to_fd1")}, "is a link to"},
		{{input, p("o.wav"), "-q", "--save-state", p("to_null")}, "is a link to"},
		{{"--list-params", "--save-state", p("to_fd1")}, "is a link to"},
		{{input, "-", "-q"}, "cannot be standard output"},
		{{input, p("o.wav"), "-q", "--save-state", "-"}, "cannot be standard output"},
	};
	RunLimits in_dir;
	in_dir.cwd = dir.string();
	for (const auto& c : case_arr) {
		const Result r = run(c.args, in_dir);
		EXPECT_EQ(r.code, 1) << r.out;
		EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
		EXPECT_EQ(r.out.find("RIFF"), std::string::npos);
		EXPECT_TRUE(is_user_text(r.out)) << r.out;
		EXPECT_TRUE(fs::is_symlink(p("to_fd1")));
		EXPECT_TRUE(fs::is_symlink(p("to_fifo")));
		EXPECT_TRUE(fs::is_symlink(p("to_null")));
		EXPECT_TRUE(only_expected_files({"in.wav", "fifo", "to_fd1", "to_fifo", "to_null"})) << r.out;
	}
	// "./-" is a file like any other.
	const Result r = run({input, "./-", "-q"}, in_dir);
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_TRUE(fs::is_regular_file(p("-")));
}

// 3c. A render over existing files keeps their permissions: a private output stays private.
TEST_F(RenderE2E, ARenderKeepsThePermissionsOfTheFilesItReplaces)
{
	write_bytes(p("o.wav"), {'o', 'l', 'd'});
	write_bytes(p("s.state"), {'o', 'l', 'd'});
	ASSERT_EQ(::chmod(p("o.wav").c_str(), 0600), 0);
	ASSERT_EQ(::chmod(p("s.state").c_str(), 0640), 0);
	const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state")});
	ASSERT_EQ(r.code, 0) << r.out;
	struct stat st;
	ASSERT_EQ(::stat(p("o.wav").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_GT(st.st_size, 1000);
	ASSERT_EQ(::stat(p("s.state").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	EXPECT_GT(st.st_size, 3);
}

// 3d. An input that ends before its header says renders what it holds, with a warning that
// names the file and the frames missing, in every container whose header gives its length.
TEST_F(RenderE2E, AnInputShorterThanItsHeaderIsReported)
{
	const size_t frames = 22050;
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	const struct {
		const char* name;
		int32_t format;  // 0: a float WAV written byte by byte
		int nbr_chn;
		size_t held;  // frames left by the cut
		size_t lost = 0;  // of those, frames libsndfile does not read
	} case_arr[] = {
		{"short.wav", 0, 2, 10000},
		{"short.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 10000},
		{"short16x.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 10000},
		{"short24x.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 10000},
		{"short24xm.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1, 10000},
		{"shortfx.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 10000},
		{"short.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, 10000},
		{"shortf.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2, 10000},
		{"short.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 10000},
		{"short.au", SF_FORMAT_AU | SF_FORMAT_PCM_24, 2, 10000},
		// libsndfile takes a CAF file cut by more than the chunks before its audio (some 4 KiB
		// as it writes them) for a malformed one, and reads a cut one's audio 8 bytes short.
		{"short.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, frames - 500, 2},
		{"shortf.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 1, frames - 700, 2},
	};
	for (const auto& c : case_arr) {
		std::vector<std::vector<float>> chn = tone(frames, 220, 330, 44100);
		chn.resize(size_t(c.nbr_chn));
		int sample_size = 4;
		if (c.format == 0) {
			write_float_wav(p(c.name), 44100, chn);
		} else {
			render::AudioData d;
			d._sample_rate = 44100;
			d._chn = chn;
			ASSERT_EQ(render::write_audio_file(d, c.format, p(c.name)), "") << c.name;
			const int32_t sub = c.format & SF_FORMAT_SUBMASK;
			sample_size = sub == SF_FORMAT_PCM_16 ? 2 : sub == SF_FORMAT_PCM_24 ? 3
			                                                                    : 4;
		}
		const uintmax_t missing_bytes = (frames - c.held) * size_t(c.nbr_chn) * size_t(sample_size);
		fs::resize_file(p(c.name), fs::file_size(p(c.name)) - missing_bytes);
		const std::string out = std::string("o_") + c.name + ".wav";
		const Result r = run({p(c.name), p(out), "-q"});
		EXPECT_EQ(r.code, 0) << c.name << ": " << r.out;
		const std::vector<std::string> lines = lines_of(r.out);
		if (lines.size() != 1u) {
			ADD_FAILURE() << c.name << " is not warned about: " << r.out;
			continue;
		}
		EXPECT_NE(lines[0].find("warning"), std::string::npos) << r.out;
		EXPECT_NE(lines[0].find(p(c.name)), std::string::npos) << r.out;
		const size_t read = c.held - c.lost;
		EXPECT_NE(lines[0].find(std::to_string(frames - read) + " of its " + std::to_string(frames) + " frames"),
		          std::string::npos)
			<< r.out;
		render::AudioData o;
		ASSERT_EQ(render::read_audio_file(o, p(out)), "") << c.name;
		EXPECT_EQ(o.get_nbr_frames(), int64_t(read)) << c.name;
		// The same file whole announces what it holds: no warning.
		fs::remove(p(c.name));
		if (c.format != 0) {
			render::AudioData d;
			d._sample_rate = 44100;
			d._chn = chn;
			ASSERT_EQ(render::write_audio_file(d, c.format, p(c.name)), "") << c.name;
			render::AudioReader reader;
			ASSERT_EQ(reader.open(p(c.name)), "") << c.name;
			EXPECT_EQ(reader.get_nbr_frames(), int64_t(frames)) << c.name;
			reader.close();
			fs::remove(p(c.name));
		}
		fs::remove(p(out));
	}
	// A whole file renders without a word.
	const Result whole = run({input, p("o.wav"), "-q"});
	EXPECT_EQ(whole.code, 0);
	EXPECT_EQ(whole.out, "");
}

// A FLAC file cut inside a frame renders the frames before the cut, with the same warning, and
// they are the whole file's first frames.
TEST_F(RenderE2E, AFlacCutInsideAFrameIsReportedAsShort)
{
	const size_t frames = 44100;
	render::AudioData d;
	d._sample_rate = 44100;
	d._chn = tone(frames, 220, 330, 44100);
	ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, p("whole.flac")), "");
	ASSERT_EQ(run({p("whole.flac"), p("whole.wav"), "-q"}).code, 0);
	render::AudioData whole;
	ASSERT_EQ(render::read_audio_file(whole, p("whole.wav")), "");
	const std::vector<uint8_t> bytes = read_bytes(p("whole.flac"));
	int64_t last_held = 0;
	for (const size_t percent : {20, 50, 77, 99}) {
		const std::string where = std::to_string(percent) + "%";
		write_bytes(p("cut.flac"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * percent / 100));
		const Result r = run({p("cut.flac"), p("cut.wav"), "-q"});
		ASSERT_EQ(r.code, 0) << where << ": " << r.out;
		render::AudioData o;
		ASSERT_EQ(render::read_audio_file(o, p("cut.wav")), "") << where;
		const int64_t held = o.get_nbr_frames();
		EXPECT_GT(held, last_held) << where;
		EXPECT_LT(held, int64_t(frames)) << where;
		last_held = held;
		const std::vector<std::string> lines = lines_of(r.out);
		ASSERT_EQ(lines.size(), 1u) << where << ": " << r.out;
		EXPECT_NE(lines[0].find("warning"), std::string::npos) << r.out;
		EXPECT_NE(lines[0].find(p("cut.flac")), std::string::npos) << r.out;
		EXPECT_NE(lines[0].find(std::to_string(int64_t(frames) - held) + " of its " + std::to_string(frames) + " frames"),
		          std::string::npos)
			<< where << ": " << r.out;
		for (size_t c = 0; c < o._chn.size(); ++c) {
			EXPECT_TRUE(std::equal(o._chn[c].begin(), o._chn[c].end(), whole._chn[c].begin())) << where;
		}
	}
}

// 4. The state is never written over a file the render reads or writes, and only once the
// render has succeeded.
TEST_F(RenderE2E, StateFileNeverReplacesInputsNorOutlivesAFailedRender)
{
	const std::vector<uint8_t> original = read_bytes(input);
	fs::create_symlink(input, p("link.wav"));
	fs::create_hard_link(input, p("hard.wav"));
	write_bytes(p("m.mid"), smf0(96, {0x00, 0xFF, 0x2F, 0x00}));
	const struct {
		std::vector<std::string> args;
		const char* message;
	} case_arr[] = {
		{{input, p("o.wav"), "-q", "--save-state", input}, "would overwrite the input"},
		{{input, p("o.wav"), "-q", "--save-state", p("link.wav")}, "would overwrite the input"},
		{{input, p("o.wav"), "-q", "--save-state", p("hard.wav")}, "would overwrite the input"},
		{{input, p("o.wav"), "-q", "--save-state", p("o.wav")}, "is also the output"},
		{{input, p("o.wav"), "-q", "--save-state", p("./o.wav")}, "is also the output"},
		{{input, p("o.wav"), "-q", "--midi", p("m.mid"), "--save-state", p("m.mid")}, "is also the MIDI file"},
		{{input, p("m.mid"), "-q", "--midi", p("m.mid")}, "is also the MIDI file"},
	};
	for (const auto& c : case_arr) {
		const Result r = run(c.args);
		EXPECT_EQ(r.code, 1) << r.out;
		EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
		EXPECT_EQ(read_bytes(input), original);
		EXPECT_TRUE(only_expected_files({"in.wav", "link.wav", "hard.wav", "m.mid"})) << c.message;
	}
	// A render that fails part way (here the file-size limit stops the output) leaves neither
	// output nor state, and ends by its own error, not by the signal.
	RunLimits small;
	small.file_size = 64 * 1024;
	const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state")}, small);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.code, 1) << r.out;
	EXPECT_NE(r.out.find("o.wav"), std::string::npos) << r.out;
	EXPECT_TRUE(only_expected_files({"in.wav", "link.wav", "hard.wav", "m.mid"}));

	// Saving over the state just loaded is fine: it is read first.
	ASSERT_EQ(run({"--list-params", "-p", "3", "--save-state", p("s.state")}).code, 0);
	const Result again = run({input, p("o.wav"), "-q", "--load-state", p("s.state"), "--save-state", p("s.state")});
	EXPECT_EQ(again.code, 0) << again.out;
}

// 5. Only regular files of a bounded size are read as state or MIDI file, and only regular
// files as preset bank: a device, a pipe or a folder is refused at once instead of being read
// or waited on forever.
TEST_F(RenderE2E, EndlessAndHugeInputsAreRefusedAtOnce)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::create_directory(p("folder"));
	{
		std::ofstream(p("huge")) << "x";
	}
	fs::resize_file(p("huge"), 64 * 1024 * 1024);  // sparse: no disk used
	const struct {
		const char* option;
		std::string path;
		const char* message;
	} case_arr[] = {
		{"--load-state", "/dev/zero", "is not a regular file"},
		{"--midi", "/dev/zero", "is not a regular file"},
		{"--load-state", p("fifo"), "is not a regular file"},
		{"--midi", p("fifo"), "is not a regular file"},
		{"--load-state", p("folder"), "is not a regular file"},
		{"--midi", p("folder"), "is not a regular file"},
		{"--load-state", p("huge"), "is too large"},
		{"--midi", p("huge"), "is too large"},
		{"--bank", "/dev/zero", "not a regular file"},
		{"--bank", p("fifo"), "not a regular file"},
		{"--bank", p("folder"), "not a regular file"},
	};
	RunLimits limits;
	limits.address_space = 2 * GIB;
	limits.timeout_s = 20;
	for (const auto& c : case_arr) {
		const Result r = run({input, p("o.wav"), "-q", c.option, c.path}, limits);
		EXPECT_FALSE(r.timed_out) << c.option << " " << c.path;
		EXPECT_EQ(r.code, 1) << r.out;
		EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
		EXPECT_TRUE(is_user_text(r.out)) << r.out;
		EXPECT_TRUE(only_expected_files({"in.wav", "fifo", "folder", "huge"})) << c.option << " " << c.path;
	}
}

// 7. An event beyond the range of a sample count is never played, let alone at the start.
TEST_F(RenderE2E, FarFutureMidiEventsNeverFire)
{
	// One tick per quarter at 16.8 s per quarter: 50000 maximal deltas put the event some
	// 1e19 samples ahead.
	std::vector<uint8_t> t = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
	for (int i = 0; i < 50000; ++i) {
		t.insert(t.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
	}
	push_master_down(t);
	t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
	write_bytes(p("far.mid"), smf0(1, t));
	const Result r = run({input, p("o.wav"), "-q", "--midi", p("far.mid")});
	ASSERT_EQ(r.code, 0) << r.out;
	render::AudioData d;
	ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "");
	EXPECT_GT(peak(d._chn[0], 4096, d._chn[0].size()), 0.01f);
}

// 8. A value text must read completely as a finite value of its parameter.
TEST_F(RenderE2E, ValueTextsMustReadCompletelyAndFinitely)
{
	const char* const refused_arr[] = {"Master Vol=nan", "Master Vol=inf", "Master Vol=-inf", "Master Vol=12abc",
	                                   "Master Vol=1e400", "Master Vol=", "B1 Disto Gain=6 dBx", "Bypass=moon", "B1 Disto Type=3x Valvee",
	                                   "B1 Pan=L 30 x", "Dry/Wet mix=30/nan", "Tempo=nan BPM", "B1 Shape=nan"};
	for (const char* s : refused_arr) {
		const Result r = run({"--list-params", "--set", s});
		EXPECT_EQ(r.code, 1) << s << ": " << r.out;
		const std::string name = std::string(s).substr(0, std::string(s).find('='));
		EXPECT_NE(r.out.find("parameter \"" + name + "\" does not take the value"), std::string::npos)
			<< s << ": " << r.out;
	}
	const struct {
		const char* set;
		const char* line;
	} taken_arr[] = {
		{"Master Vol=-6", "Master Vol               -6.0 dB"},
		{"Master Vol=-6 dB", "Master Vol               -6.0 dB"},
		{"Master Vol=-6DB", "Master Vol               -6.0 dB"},
		{"Master Vol=-oo", "Master Vol               -oo dB"},
		{"B1 Shape=40 Phat", "B1 Shape                 Phat 40 %"},
		{"Dry/Wet mix=30/70", "Dry/Wet mix              30/70 %"},
		{"B1 Disto Type=3x Soft Clip", "B1 Disto Type            3x Soft Clip"},
		{"B1 Pan=L 30", "B1 Pan                   L 30 %"},
		{"Bypass=On", "Bypass                   On"},
		{"Tone Freq=3000 Hz", "Tone Freq                3000 Hz"},
	};
	for (const auto& c : taken_arr) {
		const Result r = run({"--list-params", "--set", c.set});
		EXPECT_EQ(r.code, 0) << c.set << ": " << r.out;
		EXPECT_NE(r.out.find(c.line), std::string::npos) << c.set << ": " << r.out;
	}
}

// 9. Messages say what is wrong with which file, in the user's words, and a missing output
// folder is found before any audio is processed.
TEST_F(RenderE2E, MessagesNameTheFileAndTheFault)
{
	ASSERT_EQ(run({"--list-params", "--save-state", p("s.state")}).code, 0);
	std::vector<uint8_t> st = read_bytes(p("s.state"));
	const uint8_t vers[4] = {'V', 'E', 'R', 'S'};
	const auto it = std::search(st.begin(), st.end(), vers, vers + 4);
	ASSERT_NE(it, st.end());
	it[11] = 7;  // the current program's layout version
	write_bytes(p("new.state"), st);
	// A bank is taken when some of its programs are usable: here all but the first.
	std::vector<uint8_t> bank = read_bytes(VORTIGAN_FACTORY_BANK);
	const auto bit = std::search(bank.begin(), bank.end(), vers, vers + 4);
	ASSERT_NE(bit, bank.end());
	bit[11] = 7;
	write_bytes(p("new.pbk"), bank);
	fs::create_directory(p("folder"));
	const struct {
		std::vector<std::string> args;
		const char* message;
	} case_arr[] = {
		{{input, p("o.wav"), "--load-state", p("new.state")}, "its program is of a version this Vortigan cannot read"},
		{{input, p("o.wav"), "--load-state", p("folder")}, "is not a regular file"},
		{{input, p("no/such/folder/o.wav")}, "does not exist"},
		{{input, p("folder")}, "is a folder"},
		{{input, p("o.wav"), "--bank", p("folder")}, "preset-bank file"},
		{{input, p("o.wav"), "--load-state", p("missing.state")}, "No such file"},
		{{input, p("o.wav"), "--bank", p("new.pbk"), "-p", "3"}, "program 0 \"Clean Slate\" of preset-bank file"},
	};
	for (const auto& c : case_arr) {
		const Result r = run(c.args);
		EXPECT_EQ(r.code, 1) << r.out;
		EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
		EXPECT_TRUE(is_user_text(r.out)) << r.out;
	}
	EXPECT_TRUE(only_expected_files({"in.wav", "s.state", "new.state", "new.pbk", "folder"}));
}

// 10. High Quality from the command line, shown by --list-params and kept in the state.
TEST_F(RenderE2E, HighQualityFromTheCommandLine)
{
	const Result off = run({"--list-params", "-p", "6"});
	const Result on = run({"--list-params", "-p", "6", "--hq", "--save-state", p("hq.state")});
	ASSERT_EQ(off.code, 0) << off.out;
	ASSERT_EQ(on.code, 0) << on.out;
	EXPECT_NE(off.out.find("High Quality (4x oversampling, --hq): Off"), std::string::npos) << off.out;
	EXPECT_NE(on.out.find("High Quality (4x oversampling, --hq): On"), std::string::npos) << on.out;
	const Result back = run({"--list-params", "--load-state", p("hq.state")});
	EXPECT_NE(back.out.find("High Quality (4x oversampling, --hq): On"), std::string::npos) << back.out;

	ASSERT_EQ(run({input, p("lo.wav"), "-q", "-p", "6"}).code, 0);
	ASSERT_EQ(run({input, p("hi.wav"), "-q", "-p", "6", "--hq"}).code, 0);
	ASSERT_EQ(run({input, p("st.wav"), "-q", "--load-state", p("hq.state")}).code, 0);
	render::AudioData lo, hi, st;
	ASSERT_EQ(render::read_audio_file(lo, p("lo.wav")), "");
	ASSERT_EQ(render::read_audio_file(hi, p("hi.wav")), "");
	ASSERT_EQ(render::read_audio_file(st, p("st.wav")), "");
	EXPECT_FALSE(lo._chn == hi._chn);
	EXPECT_TRUE(hi._chn == st._chn);
}

// 11. A render ended by SIGTERM or SIGINT removes its temporary file and ends by that signal.
TEST_F(RenderE2E, ASignalLeavesNoTemporaryFile)
{
	// Twenty seconds of audio through the slowest program in High Quality: the signal comes
	// long before the end.
	write_float_wav(p("long.wav"), 44100, tone(20 * 44100, 110, 165, 44100));
	for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
		const int ifd = inotify_init1(IN_CLOEXEC);
		ASSERT_GE(ifd, 0);
		ASSERT_GE(inotify_add_watch(ifd, dir.c_str(), IN_CREATE), 0);
		Running running = start({p("long.wav"), p("o.wav"), "-q", "-p", "6", "--hq"});
		// The temporary file's creation is the cue: the render is under way.
		struct pollfd pfd = {ifd, POLLIN, 0};
		const bool created_flag = (poll(&pfd, 1, 30000) == 1);
		::kill(running.pid, created_flag ? sig : SIGKILL);
		const Result r = finish(running);
		::close(ifd);
		ASSERT_TRUE(created_flag) << "no file appeared while rendering";
		EXPECT_EQ(r.signal, sig) << r.out;
		EXPECT_TRUE(only_expected_files({"in.wav", "long.wav"})) << "signal " << sig;
	}
}

// The renderer streams: ten minutes of audio render within an address space far smaller than
// the file's samples held in memory would need.
TEST_F(RenderE2E, LongFilesRenderInBoundedMemory)
{
	render::AudioData d;
	d._sample_rate = 8000;
	d._chn.assign(1, std::vector<float>(size_t(600 * 8000)));
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		d._chn[0][i] = float(0.5 * std::sin(0.05 * double(i)));
	}
	ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, p("long.wav")), "");
	d._chn.clear();
	RunLimits limits;
	limits.address_space = 64 * 1024 * 1024;
	const Result r = run({p("long.wav"), p("o.wav"), "-q", "-p", "3"}, limits);
	EXPECT_EQ(r.code, 0) << r.out;
	render::AudioReader out;
	ASSERT_EQ(out.open(p("o.wav")), "");
	EXPECT_EQ(out.get_nbr_frames(), 600 * 8000);
}

namespace {

// A disk that fills up under the output is told in the renderer's words, as its other errors
// are, whether the header, the audio or, for FLAC, the last frames written as the file closes
// find it full; nothing is left behind.
TEST_F(RenderE2E, AFullDiskIsToldInTheRenderersWords)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	for (std::vector<float>& chn : demo._chn) {
		chn.resize(882);
	}
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_FLOAT, p("short.wav")), "");
	const struct {
		std::string in;
		const char* out;
		int room;  // bytes the disk takes
		const char* says;
	} case_arr[] = {
		{input, "o.wav", 8192, "error while writing"},
		{input, "o.flac", 8192, "error while writing"},
		{input, "o.wav", 16, "cannot write audio file"},
		{input, "o.flac", 16, "error while writing"},
		{p("short.wav"), "o.flac", 200, "error while writing"},
	};
	for (const auto& c : case_arr) {
		const std::string where = std::string(c.out) + " in " + std::to_string(c.room) + " bytes";
		RunLimits limits;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_FULL_DISK_PLANT, "VORTIGAN_TEST_FULL_DIR=" + dir.string(),
		              "VORTIGAN_TEST_FULL_AT=" + std::to_string(c.room)};
		const Result r = run({c.in, p(c.out), "-q"}, limits);
		EXPECT_EQ(r.code, 1) << where << ": " << r.out;
		EXPECT_EQ(r.out, "vortigan-render: " + std::string(c.says) + " \"" + p(c.out) + "\": No space left on device\n") << where;
		EXPECT_TRUE(only_expected_files({"in.wav", "short.wav"})) << where;
	}
}

}  // namespace
