// The time a stream's header takes to be judged, fed through a pipe as fast as it is read: the
// malformed headers that once took seconds (one read per 8-byte chunk, again for each larger look)
// and a header that runs on to the 16 MiB bound.
#include "tools/render/StreamLook.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void put_le(std::vector<uint8_t>& b, uint64_t x, int size)
{
	for (int i = 0; i < size; ++i) {
		b.push_back(uint8_t(x >> (8 * i)));
	}
}

void put_tag(std::vector<uint8_t>& b, const char* tag)
{
	b.insert(b.end(), tag, tag + 4);
}

// 17 MB that follow a head, as a stream that goes on past the bound.
std::vector<uint8_t> stream_of(std::vector<uint8_t> head, uint8_t fill = 0)
{
	head.resize(17000000, fill);
	return head;
}

std::vector<uint8_t> riff_head()
{
	std::vector<uint8_t> b;
	put_tag(b, "RIFF");
	put_le(b, 0x7FFFFFFF, 4);
	put_tag(b, "WAVE");
	return b;
}

std::vector<uint8_t> stream_for(int which)
{
	std::vector<uint8_t> b = riff_head();
	switch (which) {
	case 0:
		// Nothing but zeros after the form: chunks of no name and no size.
		return stream_of(b);
	case 1:
		// A format chunk cut short by zeros.
		put_tag(b, "fmt ");
		put_le(b, 16, 4);
		put_le(b, 1, 2);
		return stream_of(b);
	case 2: {
		// Empty chunks, one after another, to past the bound.
		while (b.size() < 17000000) {
			put_tag(b, "JUNK");
			put_le(b, 0, 4);
		}
		return b;
	}
	case 3:
		// A chunk before the format that runs on for 2 GiB.
		put_tag(b, "JUNK");
		put_le(b, 0x7FFFFF00, 4);
		return stream_of(b);
	default: {
		// A valid header whose format follows a chunk of all but 16 MiB, and whose audio begins
		// past the bound: read to its end before it is judged.
		const uint64_t junk = (uint64_t(16) << 20) - 12 - 8 - 24;
		put_tag(b, "JUNK");
		put_le(b, junk, 4);
		b.resize(b.size() + junk, 0);
		put_tag(b, "fmt ");
		put_le(b, 16, 4);
		put_le(b, 1, 2);
		put_le(b, 2, 2);
		put_le(b, 44100, 4);
		put_le(b, 44100 * 4, 4);
		put_le(b, 4, 2);
		put_le(b, 16, 2);
		put_tag(b, "JUNK");
		put_le(b, 4096, 4);
		b.resize(b.size() + 4096, 0);
		put_tag(b, "data");
		put_le(b, 44100 * 4, 4);
		b.resize(b.size() + 44100 * 4, 0);
		return b;
	}
	}
}

void BM_JudgeStreamHeader(benchmark::State& state)
{
	::signal(SIGPIPE, SIG_IGN);
	const std::vector<uint8_t> bytes = stream_for(int(state.range(0)));
	const char* name_arr[] = {"zeros after RIFF/WAVE", "a format cut short by zeros", "empty chunks to past 16 MiB",
	                          "a chunk of 2 GiB before the format", "a valid header past 16 MiB"};
	state.SetLabel(name_arr[state.range(0)]);
	for (auto _ : state) {
		int fds[2];
		if (::pipe2(fds, O_CLOEXEC) != 0) {
			state.SkipWithError("no pipe");
			break;
		}
		std::thread writer([&] {
			for (size_t done = 0; done < bytes.size();) {
				const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
				if (n <= 0) {
					break;
				}
				done += size_t(n);
			}
			::close(fds[1]);
		});
		std::string err;
		const int fd = render::spool_stream(fds[0], "-", render::HeaderJudge(), err);
		::close(fds[0]);
		writer.join();
		if (fd >= 0) {
			::close(fd);
		}
		benchmark::DoNotOptimize(err);
	}
}
BENCHMARK(BM_JudgeStreamHeader)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
