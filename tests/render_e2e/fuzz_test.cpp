// Mutated preset-bank, state and MIDI files through the built renderer: every run ends with a
// finite render or a message in the user's words, never a crash, a hang or a file left behind.
// One case per kind of file, so each stays well inside the time limit in a sanitizer build.
// The seed is fixed; for a longer campaign VORTIGAN_RENDER_FUZZ_RUNS sets the runs per kind
// (default 30) and VORTIGAN_RENDER_FUZZ_SEED another seed (default 41).
#include "RenderRun.h"
#include "support/SmfBytes.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace render_e2e;
using testsupport::vlq;
namespace fs = std::filesystem;

namespace {

// Two tracks: tempo changes, a time signature and text; NRPN writes, notes with running
// status, a controller, a program change and a system-exclusive message.
std::vector<uint8_t> seed_midi()
{
	std::vector<uint8_t> t0;
	vlq(t0, 0);
	t0.insert(t0.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
	vlq(t0, 0);
	t0.insert(t0.end(), {0xFF, 0x58, 0x04, 4, 2, 24, 8});
	vlq(t0, 120);
	t0.insert(t0.end(), {0xFF, 0x51, 0x03, 0x03, 0x0D, 0x40});
	vlq(t0, 0);
	t0.insert(t0.end(), {0xFF, 0x01, 0x03, 'a', 'b', 'c'});
	vlq(t0, 0);
	t0.insert(t0.end(), {0xFF, 0x2F, 0x00});
	std::vector<uint8_t> t1;
	for (int i = 0; i < 6; ++i) {
		vlq(t1, 20);
		t1.insert(t1.end(), {0xB0, 99, 0});
		vlq(t1, 0);
		t1.insert(t1.end(), {98, uint8_t(3 + 30 * (i % 3))});
		vlq(t1, 0);
		t1.insert(t1.end(), {6, uint8_t(20 * i)});
		vlq(t1, 0);
		t1.insert(t1.end(), {38, 0});
		vlq(t1, 5);
		t1.insert(t1.end(), {0x90, uint8_t(48 + i), 100});
		vlq(t1, 5);
		t1.insert(t1.end(), {uint8_t(48 + i), 0});
	}
	vlq(t1, 0);
	t1.insert(t1.end(), {0xC0, 3});
	vlq(t1, 0);
	t1.insert(t1.end(), {0xF0, 0x03, 0x7E, 0x01, 0xF7});
	vlq(t1, 0);
	t1.insert(t1.end(), {0xE0, 0x00, 0x40});
	vlq(t1, 0);
	t1.insert(t1.end(), {0xFF, 0x2F, 0x00});
	return testsupport::smf(1, 480, {t0, t1});
}

std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, std::mt19937& rng)
{
	std::vector<uint8_t> b = seed;
	const int nbr = 1 + int(rng() % 4);
	for (int k = 0; k < nbr && !b.empty(); ++k) {
		const size_t pos = rng() % b.size();
		switch (rng() % 6) {
		case 0:  // a few random bytes
			for (int i = 0; i < 1 + int(rng() % 8) && pos + size_t(i) < b.size(); ++i) {
				b[pos + size_t(i)] = uint8_t(rng());
			}
			break;
		case 1: {  // a 32-bit field at an extreme
			static const uint32_t word_arr[] = {0, 1, 0x7F, 0x80, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
			const uint32_t w = word_arr[rng() % 8];
			for (int i = 0; i < 4 && pos + size_t(i) < b.size(); ++i) {
				b[pos + size_t(i)] = uint8_t(w >> (24 - 8 * i));
			}
			break;
		}
		case 2:  // cut short
			b.resize(pos);
			break;
		case 3: {  // a stretch repeated
			const size_t len = std::min<size_t>(1 + rng() % 64, b.size() - pos);
			const std::vector<uint8_t> part(b.begin() + long(pos), b.begin() + long(pos + len));
			b.insert(b.begin() + long(pos), part.begin(), part.end());
			break;
		}
		case 4: {  // a stretch removed
			const size_t len = std::min<size_t>(1 + rng() % 64, b.size() - pos);
			b.erase(b.begin() + long(pos), b.begin() + long(pos + len));
			break;
		}
		default:  // a float turned into NaN, infinity or a huge value
		{
			static const uint32_t f_arr[] = {0x7FC00000, 0x7F800000, 0xFF800000, 0x7F7FFFFF, 0x00000001};
			const uint32_t w = f_arr[rng() % 5];
			const size_t at = pos & ~size_t(3);
			for (int i = 0; i < 4 && at + size_t(i) < b.size(); ++i) {
				b[at + size_t(i)] = uint8_t(w >> (24 - 8 * i));
			}
		} break;
		}
	}
	return b;
}

bool is_user_text(const std::string& s)
{
	return s.find("::") == std::string::npos && s.find("basic_") == std::string::npos
	       && s.find("std::") == std::string::npos && s.find("()") == std::string::npos;
}

enum class Kind { BANK,
	              STATE,
	              MIDI };

int env_int(const char* name, int def)
{
	const char* env = std::getenv(name);
	return (env != nullptr && *env != '\0') ? std::atoi(env) : def;
}

void PrintTo(Kind k, std::ostream* os)
{
	*os << (k == Kind::BANK ? "bank" : k == Kind::STATE ? "state"
	                                                    : "MIDI");
}

class MutatedFile : public RenderE2E, public ::testing::WithParamInterface<Kind> {};

}  // namespace

TEST_P(MutatedFile, FailsCleanlyOrRenders)
{
	const int runs = std::max(1, env_int("VORTIGAN_RENDER_FUZZ_RUNS", 30));
	const int seed = env_int("VORTIGAN_RENDER_FUZZ_SEED", 41);
	// A twentieth of a second of input keeps each run short.
	render::AudioData tiny;
	ASSERT_EQ(render::read_audio_file(tiny, input), "");
	for (auto& c : tiny._chn) {
		c.resize(2205);
	}
	ASSERT_EQ(render::write_audio_file(tiny, tiny._format, p("tiny.wav")), "");
	const char* option = "--midi";
	const char* file = "f.mid";
	std::vector<uint8_t> seed_bytes;
	switch (GetParam()) {
	case Kind::BANK:
		option = "--bank";
		file = "f.pbk";
		seed_bytes = read_bytes(VORTIGAN_FACTORY_BANK);
		break;
	case Kind::STATE:
		option = "--load-state";
		file = "f.state";
		ASSERT_EQ(run({"--list-params", "-p", "5", "--save-state", p("seed.state")}).code, 0);
		seed_bytes = read_bytes(p("seed.state"));
		fs::remove(p("seed.state"));
		break;
	case Kind::MIDI:
		seed_bytes = seed_midi();
		break;
	}
	ASSERT_GT(seed_bytes.size(), 100u);
	// Each kind has its own stream: a case gives the same files whether run alone or not.
	std::mt19937 rng(uint32_t(seed) * 3u + uint32_t(GetParam()));
	int nbr_ok = 0;
	for (int i = 0; i < runs; ++i) {
		const std::vector<uint8_t> bytes = mutate(seed_bytes, rng);
		write_bytes(p(file), bytes);
		RunLimits limits;
		limits.timeout_s = 30;
		const Result r = run({p("tiny.wav"), p("o.wav"), "-q", option, p(file)}, limits);
		const std::string where = std::string(option) + " seed " + std::to_string(seed) + " run "
		                          + std::to_string(i) + ": ";
		ASSERT_FALSE(r.timed_out) << where << r.out;
		ASSERT_EQ(r.signal, 0) << where << r.out;
		ASSERT_TRUE(r.code == 0 || r.code == 1) << where << r.out;
		if (r.code == 0) {
			++nbr_ok;
			// Quiet and successful: nothing printed (a sanitizer's report would be).
			EXPECT_EQ(r.out, "") << where;
			render::AudioData d;
			ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "") << where;
			for (const auto& c : d._chn) {
				for (float x : c) {
					ASSERT_TRUE(std::isfinite(x)) << where;
				}
			}
			fs::remove(p("o.wav"));
		} else {
			EXPECT_EQ(r.out.rfind("vortigan-render: ", 0), 0u) << where << r.out;
			EXPECT_TRUE(is_user_text(r.out)) << where << r.out;
		}
		ASSERT_TRUE(only_expected_files({"in.wav", "tiny.wav", file})) << where;
	}
	// The mutations leave some files readable (about one in six): the render paths are
	// exercised too.
	EXPECT_GE(nbr_ok, runs / 10);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MutatedFile, ::testing::Values(Kind::BANK, Kind::STATE, Kind::MIDI),
                         [](const ::testing::TestParamInfo<Kind>& info) {
							 switch (info.param) {
							 case Kind::BANK: return std::string("Bank");
							 case Kind::STATE: return std::string("State");
							 case Kind::MIDI: return std::string("Midi");
							 }
							 return std::string("Unknown");
						 });
