#include "tools/render/StreamLook.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace render;

namespace {

// A header put together chunk by chunk.
struct Header {
	std::vector<uint8_t> b;
	Header& tag(const char* t, size_t len = 4)
	{
		b.insert(b.end(), t, t + len);
		return *this;
	}
	Header& word(uint64_t x, int size, bool big_flag)
	{
		for (int i = 0; i < size; ++i) {
			b.push_back(uint8_t(x >> (8 * (big_flag ? size - 1 - i : i))));
		}
		return *this;
	}
	Header& zeros(size_t n)
	{
		b.resize(b.size() + n, 0);
		return *this;
	}
};

// RIFF or RIFX: a chunk of odd size padded by a byte before the format, the format, the audio.
Header riff(const char* form, bool big_flag)
{
	Header h;
	h.tag(form).word(0xFFFFFFFF, 4, big_flag).tag("WAVE");
	h.tag("JUNK").word(3, 4, big_flag).zeros(4);
	h.tag("fmt ").word(16, 4, big_flag).zeros(16);
	h.tag("data").word(0x7FFFFF00, 4, big_flag);
	return h;
}

// Wave64's GUIDs begin with the chunk's name; sizes count the 40-byte head of the file and each
// chunk's 24-byte head, and chunks are padded to 8 bytes.
Header w64()
{
	Header h;
	h.tag("riff").zeros(12).word(0xFFFFFFFF, 8, false).tag("wave").zeros(12);
	h.tag("junk").zeros(12).word(24 + 5, 8, false).zeros(8);
	h.tag("fmt ").zeros(12).word(24 + 16, 8, false).zeros(16);
	h.tag("data").zeros(12).word(0x7FFFFF00, 8, false);
	return h;
}

}  // namespace

// How far a header reaches within a stream's first bytes is told by walking its chunks: to the
// format chunk's end, then to the head of the audio's chunk. A chunk of odd size is padded by a
// byte (RIFF, AIFF), and a Wave64 chunk's size counts its 24-byte head and is padded to 8 bytes.
// Each header is cut a byte before and at each of the two ends.
TEST(StreamLook, AHeaderReachesAsFarAsItsChunksLeadWithinTheLook)
{
	Header aiff;
	aiff.tag("FORM").word(0xFFFFFFFF, 4, true).tag("AIFF");
	aiff.tag("ANNO").word(3, 4, true).zeros(4);
	aiff.tag("COMM").word(18, 4, true).zeros(18);
	aiff.tag("SSND").word(0x7FFFFF00, 4, true);
	// AIFF's format may follow its audio: then the audio's chunk is no end of the header.
	Header aiff_late;
	aiff_late.tag("FORM").word(0xFFFFFFFF, 4, true).tag("AIFC");
	aiff_late.tag("SSND").word(15, 4, true).zeros(16);
	aiff_late.tag("COMM").word(18, 4, true).zeros(18);
	aiff_late.tag("JUNK").word(0x7FFFFF00, 4, true);
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		size_t format_end;  // where the format chunk ends
		size_t audio_head_end;  // where the head of the audio's chunk ends; 0: never the end
	} case_arr[] = {
		{"RIFF", riff("RIFF", false).b, 12 + 12 + 24, 12 + 12 + 24 + 8},
		{"RIFX", riff("RIFX", true).b, 12 + 12 + 24, 12 + 12 + 24 + 8},
		{"RF64", riff("RF64", false).b, 12 + 12 + 24, 12 + 12 + 24 + 8},
		{"BW64", riff("BW64", false).b, 12 + 12 + 24, 12 + 12 + 24 + 8},
		{"AIFF", aiff.b, 12 + 12 + 26, 12 + 12 + 26 + 8},
		{"AIFC with its format after its audio", aiff_late.b, 12 + 24 + 26, 0},
		{"Wave64", w64().b, 40 + 32 + 40, 40 + 32 + 40 + 24},
	};
	for (const auto& c : case_arr) {
		auto reach = [&](size_t len) {
			return reach_of_look(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + std::min(len, c.bytes.size())));
		};
		EXPECT_EQ(reach(c.format_end - 1), LookReach_NONE) << c.name;
		EXPECT_EQ(reach(c.format_end), LookReach_FORMAT) << c.name;
		if (c.audio_head_end != 0) {
			EXPECT_EQ(reach(c.audio_head_end - 1), LookReach_FORMAT) << c.name;
			EXPECT_EQ(reach(c.audio_head_end), LookReach_AUDIO) << c.name;
		} else {
			EXPECT_EQ(reach(c.bytes.size()), LookReach_FORMAT) << c.name;
		}
	}
	// A chunk that runs past the look before the format hides it; a Wave64 size too small to
	// hold its own head leads nowhere.
	Header long_junk;
	long_junk.tag("RIFF").word(0xFFFFFFFF, 4, false).tag("WAVE").tag("JUNK").word(0xFFFFFFF0, 4, false).zeros(64);
	EXPECT_EQ(reach_of_look(long_junk.b), LookReach_NONE);
	Header no_size;
	no_size.tag("riff").zeros(12).word(0xFFFFFFFF, 8, false).tag("wave").zeros(12);
	no_size.tag("junk").zeros(12).word(23, 8, false).zeros(64);
	EXPECT_EQ(reach_of_look(no_size.b), LookReach_NONE);
	// Containers that begin with their format, in their first four bytes; anything else shows none.
	for (const char* start : {"fLaC", "OggS", "caff", "\xFF\xFB\x90\x64"}) {
		std::vector<uint8_t> b(start, start + 4);
		EXPECT_EQ(reach_of_look(b), LookReach_FORMAT) << start;
		b.resize(3);
		EXPECT_EQ(reach_of_look(b), LookReach_NONE) << start;
	}
	EXPECT_EQ(reach_of_look(std::vector<uint8_t>(64, 'x')), LookReach_NONE);
}

// The look holds at most MAX_STREAM_LOOK bytes of a stream, to the byte. A header whose format
// ends right there and whose audio follows is judged by its format as soon as libsndfile asks for
// more, and whole once more of it is read; the file the stream is copied into holds all of it. One
// whose format ends two bytes later is refused, saying to give the file by its name.
TEST(StreamLook, TheLookEndsAtItsBoundToTheByte)
{
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	for (const int64_t past : {0, 2}) {
		const std::string where = std::to_string(past) + " bytes past the bound";
		Header h;
		h.tag("RIFF").word(0xFFFFFFFF, 4, false).tag("WAVE");
		const size_t junk = size_t(MAX_STREAM_LOOK + past) - h.b.size() - 8 - 8 - 16;
		h.tag("JUNK").word(junk, 4, false).zeros(junk);
		h.tag("fmt ").word(16, 4, false).word(1, 2, false).word(2, 2, false).word(44100, 4, false);
		h.word(44100 * 4, 4, false).word(4, 2, false).word(16, 2, false);
		ASSERT_EQ(int64_t(h.b.size()), MAX_STREAM_LOOK + past);
		h.tag("data").word(44100, 4, false).zeros(44100);
		int fds[2];
		ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
		std::thread writer([&] {
			for (size_t done = 0; done < h.b.size();) {
				const ssize_t n = ::write(fds[1], h.b.data() + done, h.b.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			::close(fds[1]);
		});
		int judged = 0;
		std::string err;
		const int fd = spool_stream(
			fds[0], "-", [&](const AudioHeader&) {
				++judged;
				return std::string();
			},
			err);
		::close(fds[0]);
		writer.join();
		EXPECT_EQ(judged, past == 0 ? 2 : 0) << where;
		if (past == 0) {
			ASSERT_GE(fd, 0) << where << ": " << err;
			struct stat st;
			ASSERT_EQ(::fstat(fd, &st), 0);
			EXPECT_EQ(uint64_t(st.st_size), h.b.size()) << where;
			::close(fd);
		} else {
			EXPECT_LT(fd, 0) << where;
			EXPECT_EQ(err, "cannot read audio file \"-\": its format does not lie within its first 16777216 bytes, which is "
			               "as far as a stream is read before it is judged; give the file by its name instead")
				<< where;
		}
	}
	::signal(SIGPIPE, old_pipe);
}
