// What reaches standard error while audio is read: the MPEG decoder is kept quiet, and nothing
// else is, so a report from inside the audio library's opens and reads (a sanitizer's, a failed
// assert's, another thread's line) reaches the user.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The line the plant writes from inside a function.
std::string report_line(const std::string& place)
{
	return "vortigan-plant: report from inside " + place + "\n";
}

// What mpg123 prints when it is not kept quiet ("Note: Illegal Audio-MPEG-Header ...", "[src/libmpg123/
// parse.c:...] error: ...").
bool has_decoder_line(const std::string& out)
{
	return out.find("Note:") != std::string::npos || out.find("libmpg123") != std::string::npos
	       || out.find("MPEG-Header") != std::string::npos;
}

}  // namespace

// A report from inside libsndfile's opens and reads, of a file by its name, of a stream and of MP3
// audio (which the reader once read with standard error sent to nothing), and from inside the MPEG
// decoder that reads a damaged file, reaches standard error.
// A damaged MP3 file gets no line from its decoder.
TEST_F(RenderE2E, ReportsFromInsideTheAudioLibraryReachStandardError)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("in.mp3")), "");
	// Random bytes a third of the way into the frames, as a bad copy leaves them.
	std::vector<uint8_t> damaged = read_bytes(p("in.mp3"));
	std::mt19937 rng(7);
	for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 600 && i < damaged.size(); ++i) {
		damaged[i] = uint8_t(rng());
	}
	write_bytes(p("damaged.mp3"), damaged);
	const std::string plant = std::string("LD_PRELOAD=") + VORTIGAN_REPORT_PLANT;
	const struct {
		const char* what;
		std::string input;
		bool piped;
		std::vector<const char*> places;  // where a report is expected
	} cases[] = {
		{"a WAV file by its name", input, false, {"sf_open", "sf_readf_float"}},
		{"a WAV stream", input, true, {"sf_open_virtual", "sf_open_fd", "sf_readf_float"}},
		// A name whose ending gives a format is read through a descriptor of the file's own.
		{"an MP3 file by its name", p("in.mp3"), false, {"sf_open_fd", "sf_open_virtual", "sf_readf_float"}},
		{"an MP3 stream", p("in.mp3"), true, {"sf_open_virtual", "sf_open_fd", "sf_readf_float"}},
		// Its frames are fed to the reader's own MPEG decoder.
		{"a damaged MP3 file", p("damaged.mp3"), false, {"sf_open_fd", "mpg123_decode_frame"}},
	};
	for (const auto& c : cases) {
		RunLimits plain;
		if (c.piped) {
			plain.stdin_pipe = c.input;
		}
		RunLimits limits = plain;
		limits.env = {plant, "VORTIGAN_TEST_REPORT=1"};
		const std::vector<std::string> args = {c.piped ? "-" : c.input, p("out.wav"), "-q", "-p", "3"};
		const Result r = run(args, limits);
		for (const char* place : c.places) {
			EXPECT_NE(r.out.find(report_line(place)), std::string::npos) << c.what << ", " << place << ":\n"
																		 << r.out;
		}
		EXPECT_FALSE(has_decoder_line(r.out)) << c.what << ":\n"
											  << r.out;
		// Without the plant, the damaged file's decoder says nothing either.
		if (c.input == p("damaged.mp3")) {
			const Result quiet = run(args, plain);
			EXPECT_FALSE(has_decoder_line(quiet.out)) << c.what << ":\n"
													  << quiet.out;
		}
	}
	// A sanitizer's report of a fault inside an open or a read: the renderer's memcpy, which the
	// plant calls with overlapping bytes, is the sanitizer's only in a sanitized build.
	if (SANITIZED) {
		for (const char* place : {"sf_open_virtual", "sf_readf_float"}) {
			RunLimits limits;
			limits.stdin_pipe = p("in.mp3");
			limits.env = {plant, std::string("VORTIGAN_TEST_FAULT_IN=") + place};
			const Result r = run({"-", p("out.wav"), "-q", "-p", "3"}, limits);
			EXPECT_NE(r.code, 0) << place << ":\n"
								 << r.out;
			EXPECT_NE(r.out.find("AddressSanitizer: memcpy-param-overlap"), std::string::npos) << place << ":\n"
																							   << r.out;
		}
	}
	// A process that dies inside a read of MP3 audio says why.
	RunLimits limits;
	limits.env = {plant, "VORTIGAN_TEST_DIE_IN=sf_readf_float"};
	const Result r = run({p("in.mp3"), p("out.wav"), "-q", "-p", "3"}, limits);
	EXPECT_EQ(r.signal, SIGABRT) << r.out;
	EXPECT_NE(r.out.find("Assertion `a planted fault' failed"), std::string::npos) << r.out;
}
