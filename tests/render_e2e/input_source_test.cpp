// An input is read as itself however it comes (by its name, through a pipe, as a file on standard
// input) and whatever stands beside it: the renderer reads no file the user did not name.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace {

std::string named_as_given(std::string out, const std::string& path, const std::string& shown)
{
	for (size_t at = out.find(path); at != std::string::npos; at = out.find(path, at + shown.size())) {
		out.replace(at, path.size(), shown);
	}
	return out;
}

}  // namespace

// libsndfile takes a file it does not know the format of for the data of a Sound Designer II file
// and reads its resource fork from a file beside it: "._name" (AppleDouble, as a Mac leaves on the
// disks it writes) or ".AppleDouble/name"; for bytes without a name (a stream's), from "._" or
// ".AppleDouble" in the working folder. Whatever stands there (a file of junk, a folder, a pipe
// nobody writes), an input renders or is refused as it does alone, at once: bytes that are no
// audio file are "Format not recognised.", and an MP3 file without a tag, which libsndfile knows
// only after it has looked for a resource fork, renders.
TEST_F(RenderE2E, NoFileBesideAnInputIsRead)
{
	fs::create_directory(p("work"));
	const std::string work = p("work");
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	for (auto& c : demo._chn) {
		c.resize(c.size() / 2);
	}
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("work/x.mp3")), "");
	write_bytes(p("zeros.bin"), std::vector<uint8_t>(5000, 0));
	write_bytes(p("work/x.bin"), std::vector<uint8_t>(5000, 0));
	// An AppleDouble file's head, then nothing a resource fork holds.
	std::vector<uint8_t> apple_double = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
	apple_double.resize(4096, 0);
	const struct {
		const char* what;
		std::function<void(const std::string& name)> place;  // beside the input of that name ("" for a stream)
	} beside_arr[] = {
		{"an AppleDouble file", [&](const std::string& name) { write_bytes(work + "/._" + name, apple_double); }},
		{"a folder", [&](const std::string& name) { fs::create_directory(work + "/._" + name); }},
		{"a pipe", [&](const std::string& name) { ASSERT_EQ(::mkfifo((work + "/._" + name).c_str(), 0600), 0); }},
		{"an .AppleDouble folder",
	     [&](const std::string& name) {
			 fs::create_directory(work + "/.AppleDouble");
			 if (!name.empty()) {
				 write_bytes(work + "/.AppleDouble/" + name, apple_double);
			 }
		 }},
	};
	const struct {
		const char* what;
		std::string arg;  // the input as given
		std::string piped;  // a file fed to standard input through a pipe
		std::string beside;  // the name a resource fork is looked for by
		bool renders_flag;
	} input_arr[] = {
		{"a stream of zeros", "-", p("zeros.bin"), "", false},
		{"a WAV stream", "-", input, "", true},
		{"a file of zeros", "x.bin", "", "x.bin", false},
		{"an MP3 file without a tag", "x.mp3", "", "x.mp3", true},
	};
	for (const auto& in : input_arr) {
		RunLimits limits;
		limits.cwd = work;
		limits.stdin_pipe = in.piped;
		limits.timeout_s = 20;
		const Result alone = run({in.arg, p("alone.wav"), "-q"}, limits);
		if (in.renders_flag) {
			EXPECT_EQ(alone.code, 0) << in.what << ": " << alone.out;
		} else {
			const std::string says = "vortigan-render: cannot read audio file \"" + in.arg + "\": Format not recognised.\n";
			EXPECT_EQ(alone.out, in.arg == "-" ? as_standard_input_says(says) : says) << in.what;
		}
		for (const auto& b : beside_arr) {
			const std::string where = std::string(in.what) + " beside " + b.what;
			b.place(in.beside);
			const Result r = run({in.arg, p("o.wav"), "-q"}, limits);
			EXPECT_FALSE(r.timed_out) << where;
			EXPECT_EQ(r.signal, 0) << where;
			EXPECT_EQ(r.code, alone.code) << where << ": " << r.out;
			EXPECT_EQ(named_as_given(r.out, p("o.wav"), p("alone.wav")), alone.out) << where;
			if (alone.code == 0) {
				render::AudioData got;
				render::AudioData want;
				EXPECT_EQ(render::read_audio_file(got, p("o.wav")), "") << where;
				EXPECT_EQ(render::read_audio_file(want, p("alone.wav")), "") << where;
				EXPECT_TRUE(got._chn == want._chn) << where;
			}
			fs::remove(p("o.wav"));
			fs::remove_all(work + "/._" + in.beside);
			fs::remove_all(work + "/.AppleDouble");
		}
		fs::remove(p("alone.wav"));
	}
	EXPECT_TRUE(only_expected_files({"in.wav", "zeros.bin", "work"}));
}

class StandardInput : public RenderE2E, public ::testing::WithParamInterface<const char*> {
protected:
	// The inputs: a tagged MP3 file cut short, an MP3 file without a tag, an empty file and a WAV
	// file cut short; and a tagged MP3 file to stand beside them.
	void SetUp() override
	{
		RenderE2E::SetUp();
		const std::string wav = p("in16.wav");
		render::AudioData demo;
		ASSERT_EQ(render::read_audio_file(demo, input), "");
		// A fifth of a second: five renders a test.
		for (auto& c : demo._chn) {
			c.resize(c.size() * 2 / 5);
		}
		ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, wav), "");
		// lame writes its tag (the length) when it can go back to the start of its file.
		ASSERT_EQ(std::system(("lame --quiet " + wav + " " + p("tagged.mp3")).c_str()), 0);
		const std::vector<uint8_t> tagged = read_bytes(p("tagged.mp3"));
		const std::vector<uint8_t> plain = output_of("lame --quiet -t " + wav + " -");
		const std::vector<uint8_t> wav_bytes = read_bytes(wav);
		ASSERT_GT(tagged.size(), 1000u);
		ASSERT_GT(plain.size(), 1000u);
		write_bytes(p("cut.mp3"), std::vector<uint8_t>(tagged.begin(), tagged.begin() + std::ptrdiff_t(tagged.size() / 2)));
		write_bytes(p("plain.mp3"), plain);
		write_bytes(p("empty"), {});
		write_bytes(p("cut.wav"), std::vector<uint8_t>(wav_bytes.begin(), wav_bytes.begin() + std::ptrdiff_t(wav_bytes.size() / 2)));
	}
};

// "-" is standard input, read through its own descriptor: a file redirected to it ("< file") is
// judged as itself, as through a pipe ("cat file |") and by its name, whatever file named "-" the
// working folder holds (the one "./-" names): the same words, naming the input as given, and the
// same output. A cut MP3 file and a cut WAV file are said to be short, an MP3 file without an
// encoder's tag is not, and an empty one is empty.
TEST_P(StandardInput, IsReadAsItself)
{
	const std::string name = GetParam();
	fs::create_directory(p("work"));
	const std::string work = p("work");
	RunLimits limits;
	limits.cwd = work;
	const Result by_name = run({p(name), p("name.wav"), "-q"}, limits);
	const char* says = (name == "empty") ? "it is empty" : (name == "plain.mp3") ? ""
	                                                                             : "is shorter than its header says";
	EXPECT_NE(by_name.out.find(says), std::string::npos) << by_name.out;
	EXPECT_EQ(by_name.out.empty(), name == "plain.mp3") << by_name.out;
	// The words a stream gets: the input's name is "-", and an empty one is standard input.
	std::string want = named_as_given(by_name.out, p(name), "-");
	if (want.find("it is empty") != std::string::npos) {
		want.replace(want.find("it is empty"), 11, "standard input is empty");
	}
	const struct {
		const char* what;
		std::string copied;  // the file that "-" is a copy of; empty: none
	} decoy_arr[] = {{"no file named -", ""}, {"a tagged MP3 file named -", p("tagged.mp3")}, {"an empty file named -", p("empty")}};
	for (const auto& decoy : decoy_arr) {
		fs::remove(work + "/-");
		if (!decoy.copied.empty()) {
			fs::copy_file(decoy.copied, work + "/-");
		}
		for (const bool piped_flag : {true, false}) {
			const std::string where = std::string(piped_flag ? "through a pipe" : "from a file") + ", " + decoy.what + " beside";
			RunLimits how = limits;
			int fd = -1;
			if (piped_flag) {
				how.stdin_pipe = p(name);
			} else {
				fd = ::open(p(name).c_str(), O_RDONLY | O_CLOEXEC);
				ASSERT_GE(fd, 0);
				how.stdin_fd = fd;
			}
			const Result r = run({"-", p("o.wav"), "-q"}, how);
			if (fd >= 0) {
				::close(fd);
			}
			EXPECT_EQ(r.code, by_name.code) << where << ": " << r.out;
			EXPECT_EQ(named_as_given(r.out, p("o.wav"), p("name.wav")), want) << where;
			if (by_name.code == 0) {
				EXPECT_TRUE(read_bytes(p("o.wav")) == read_bytes(p("name.wav"))) << where;
			}
			fs::remove(p("o.wav"));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Inputs, StandardInput, ::testing::Values("cut.mp3", "plain.mp3", "empty", "cut.wav"), [](const auto& info) {
	std::string name = info.param;
	std::replace(name.begin(), name.end(), '.', '_');
	return name;
});

// Nothing at all on standard input, as cron and CI runners give, is an empty input. A closed one
// ("<&-") is said to be closed, by the editor too, and no file the program opens (its folder of
// banks) is read in its place.
TEST_F(RenderE2E, StandardInputFromNothingIsEmptyAndAClosedOneIsClosed)
{
	const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
	const struct {
		int stdin_fd;
		std::vector<int> closed_fds;
		const char* says;
	} case_arr[] = {
		{null_fd, {}, "standard input is empty"},
		{-1, {STDIN_FILENO}, "standard input is closed"},
	};
	for (const auto& c : case_arr) {
		RunLimits limits;
		limits.stdin_fd = c.stdin_fd;
		limits.closed_fds = c.closed_fds;
		const Result r = run({"-", p("o.wav"), "-q"}, limits);
		EXPECT_EQ(r.code, 1) << c.says;
		EXPECT_EQ(r.out, std::string("vortigan-render: cannot read audio file \"-\": ") + c.says + "\n");
		EXPECT_FALSE(fs::exists(p("o.wav"))) << c.says;
	}
	::close(null_fd);
	// The editor reads its input before it looks for a display.
	const Result edit = run_command("env -u DISPLAY " VORTIGAN_EDIT_EXE " - <&-");
	EXPECT_EQ(edit.code, 1);
	EXPECT_EQ(edit.out, "vortigan-edit: cannot read audio file \"-\": standard input is closed\n");
}

// Where the file system has no unnamed temporary files, a pipe is kept in a named one, gone as soon
// as it is made; where the system gives a thread no working folder of its own, a stream is opened
// in place, unless the working folder holds a name libsndfile would read as the stream's resource
// fork, which is then said. Either way a stream renders as its file does.
TEST_F(RenderE2E, AStreamIsReadWithoutTheSystemsHelp)
{
	fs::create_directory(p("tmp"));
	fs::create_directory(p("work"));
	const Result direct = run({input, p("direct.wav"), "-q"});
	ASSERT_EQ(direct.code, 0) << direct.out;
	render::AudioData want;
	ASSERT_EQ(render::read_audio_file(want, p("direct.wav")), "");
	const int watch_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(watch_fd, 0);
	ASSERT_GE(::inotify_add_watch(watch_fd, p("tmp").c_str(), IN_CREATE | IN_DELETE), 0);
	for (const char* lack : {"VORTIGAN_TEST_NO_TMPFILE=1", "VORTIGAN_TEST_NO_UNSHARE=1"}) {
		RunLimits limits;
		limits.cwd = p("work");
		limits.stdin_pipe = input;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_SYSTEM_PLANT, lack, "TMPDIR=" + p("tmp")};
		const Result r = run({"-", p("o.wav"), "-q"}, limits);
		EXPECT_EQ(r.code, 0) << lack << ": " << r.out;
		render::AudioData got;
		EXPECT_EQ(render::read_audio_file(got, p("o.wav")), "") << lack;
		EXPECT_TRUE(got._chn == want._chn) << lack;
		EXPECT_TRUE(fs::is_empty(p("tmp"))) << lack;
		fs::remove(p("o.wav"));
	}
	// The named temporary file was made (and is gone): the system's lack was played.
	std::vector<std::string> made;
	alignas(struct inotify_event) char buf[4096];
	for (ssize_t n = 0; (n = ::read(watch_fd, buf, sizeof(buf))) > 0;) {
		for (char* at = buf; at < buf + n;) {
			const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(at);
			if ((e->mask & IN_CREATE) != 0 && e->len > 0) {
				made.push_back(e->name);
			}
			at += sizeof(struct inotify_event) + e->len;
		}
	}
	::close(watch_fd);
	ASSERT_EQ(made.size(), 1u);
	EXPECT_EQ(made[0].rfind(".vortigan-render-input.", 0), 0u) << made[0];
	// Without a working folder of its own, a "._" or an ".AppleDouble" folder there is not read, and
	// the stream is refused.
	const struct {
		const char* what;
		std::function<void()> place;
	} fork_arr[] = {
		{"a \"._\" file", [&] { write_bytes(p("work/._"), std::vector<uint8_t>(64, 0)); }},
		{"an \".AppleDouble\" folder", [&] { fs::create_directory(p("work/.AppleDouble")); }},
	};
	for (const auto& fork : fork_arr) {
		fork.place();
		RunLimits limits;
		limits.cwd = p("work");
		limits.stdin_pipe = input;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_SYSTEM_PLANT, "VORTIGAN_TEST_NO_UNSHARE=1", "TMPDIR=" + p("tmp")};
		const Result r = run({"-", p("o.wav"), "-q"}, limits);
		EXPECT_EQ(r.code, 1) << fork.what;
		EXPECT_EQ(r.out, "vortigan-render: cannot read audio file \"-\" here: the working folder holds \"._\" or \".AppleDouble\", "
		                 "which the audio library would read as part of it, and this system gives the reader no working folder "
		                 "of its own; run it from another folder\n")
			<< fork.what;
		EXPECT_FALSE(fs::exists(p("o.wav"))) << fork.what;
		EXPECT_TRUE(fs::is_empty(p("tmp"))) << fork.what;
		fs::remove_all(p("work/._"));
		fs::remove_all(p("work/.AppleDouble"));
	}
}

// Standard input that stands past its file's start, where another program stopped reading it
// ("{ head -c N >/dev/null; vortigan-render - out.wav; } < file"), is read from there, as a pipe of
// the same bytes is: what stood before is none of the input. Two MP3 files one after the other, and
// a WAV file before mpg123's WAV stream (whose header announces no audio), with the first skipped:
// the output is the second's alone, neither more nor less.
TEST_F(RenderE2E, StandardInputIsReadFromWhereItStands)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("first.wav")), "");
	ASSERT_EQ(std::system(("sox -R -V1 -n -r 44100 -c 2 -b 16 " + p("second.wav") + " synth 0.7 sine 440 sine 660 vol 0.3").c_str()), 0);
	// Without an encoder's tag: the decoder guesses their length, and they are read to their end.
	ASSERT_EQ(std::system(("lame --quiet -t " + p("first.wav") + " " + p("first.mp3")).c_str()), 0);
	ASSERT_EQ(std::system(("lame --quiet -t " + p("second.wav") + " " + p("second.mp3")).c_str()), 0);
	write_bytes(p("second_stream.wav"), output_of("mpg123 -q -w - " + p("second.mp3")));
	const struct {
		const char* what;
		const char* first;
		const char* second;
	} case_arr[] = {
		{"two MP3 files", "first.mp3", "second.mp3"},
		{"a WAV file, then mpg123's WAV stream", "first.wav", "second_stream.wav"},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::vector<uint8_t> first = read_bytes(p(c.first));
		const std::vector<uint8_t> second = read_bytes(p(c.second));
		ASSERT_FALSE(first.empty());
		ASSERT_FALSE(second.empty());
		std::vector<uint8_t> both = first;
		both.insert(both.end(), second.begin(), second.end());
		write_bytes(p("both"), both);
		const Result alone = run({p(c.second), p("alone.wav"), "-q", "-p", "3"});
		ASSERT_EQ(alone.code, 0) << alone.out;
		const Result r = run_command("{ head -c " + std::to_string(first.size()) + " >/dev/null; " VORTIGAN_RENDER_EXE " - " + p("o.wav")
		                             + " -q -p 3; } < " + p("both"));
		EXPECT_EQ(r.code, 0) << r.out;
		EXPECT_EQ(r.out, "");
		render::AudioData want;
		render::AudioData got;
		ASSERT_EQ(render::read_audio_file(want, p("alone.wav")), "");
		ASSERT_EQ(render::read_audio_file(got, p("o.wav")), "");
		EXPECT_EQ(got._format, want._format);
		EXPECT_EQ(got.get_nbr_frames(), want.get_nbr_frames());
		EXPECT_TRUE(got._chn == want._chn) << "the outputs differ";
		fs::remove(p("o.wav"));
	}
}
