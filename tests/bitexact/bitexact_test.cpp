// Fingerprints of renders through the processor, driven as the renderer drives it (stand-in
// host, FTZ/DAZ on, a main-thread tick every 1/60 s). Every factory program of both banks, each
// benchmark configuration of the peer comparison, with and without High Quality, and a few
// paths around them (mono, odd host blocks, other rates, meters on, stereo link, parameter
// moves during the render). The fingerprint is a hash of the exact output bits: any change of
// sound, however small, fails here. Faster code must keep the bits.
//
// The recorded values live in fingerprints.txt next to this file. After a deliberate change
// of sound, re-record them by running the test binary with VORTIGAN_BITEXACT_RECORD=1 (the
// entries of the cases that ran are rewritten, the others kept).

#include "effect/dsp/VortiganDsp.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "host/standin_host/TestHost.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int PRIO_PRESET = 140;
const int PRIO_USER = 200;

// A change during the render: at frame `at`, a parameter set by its value text, or (when
// `text` is empty) High Quality switched to `hq`.
struct Move {
	// Multiplied by the case's rate to get a frame. The render walks the list with a single index,
	// so moves must stand in ascending time, and one at or beyond the 1.2 s of input is not
	// reached.
	double at;  // seconds
	std::string text;
	bool hq = false;
};

// One render. The defaults give program 0 in stereo at 44.1 kHz with blocks of 512 frames. The
// name is both the gtest parameter name and the key in the fingerprint table, so it must be
// unique, hold only letters, digits and underscores, and stay unchanged for its recorded value to
// be found.
struct Case {
	std::string name;
	std::string bank = "static_presets";
	int program = 0;
	std::vector<std::string> settings;
	bool hq = false;
	int nbr_chn = 2;
	int block = 512;
	float fs = 44100.0f;
	bool meters = false;
	std::vector<Move> moves;
};

// gtest prints a case by its name.
void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.name;
}

// Lets parameter names be compared without regard to case or outer blanks. The character functions
// are undefined for negative values other than EOF, hence the casts to unsigned char.
std::string lower_trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
	std::string r = s.substr(b, e - b);
	for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
	return r;
}

// The settings of the peer comparison's four-band configurations.
std::vector<std::string> band_settings(const std::string& type)
{
	// Each entry is a parameter name, an equals sign and a value text, as set_param_text()
	// expects. Three split frequencies and six settings for each of four bands make 27 entries.
	std::vector<std::string> s = {"B1 Upper Freq=180", "B2 Upper Freq=2500", "B3 Upper Freq=8000"};
	for (int n = 1; n <= 4; ++n) {
		const std::string b = "B" + std::to_string(n) + " ";
		s.push_back(b + "Disto Type=" + type);
		s.push_back(b + "Disto Gain=12");
		s.push_back(b + "Gate Threshold=-60");
		s.push_back(b + "Shape=40 Phat");
		s.push_back(b + "Body=50");
		s.push_back(b + "Fdbk Amnt=20");
	}
	return s;
}

std::vector<std::string> one_band_settings()
{
	return {"B1 Upper Freq=20480", "B2 Upper Freq=20480", "B3 Upper Freq=20480", "B1 Disto Type=Soft Clip",
	        "B1 Disto Gain=12"};
}

std::vector<Case> make_cases()
{
	std::vector<Case> list;
	// 2 banks * 12 programs * 2 modes give 48 cases, with names such as static_presets_3 and
	// static_presets_3_hq.
	for (const char* bank : {"static_presets", "default_preset_bank"}) {
		for (int p = 0; p < 12; ++p) {
			for (bool hq : {false, true}) {
				Case c;
				c.name = std::string(bank) + "_" + std::to_string(p) + (hq ? "_hq" : "");
				c.bank = bank;
				c.program = p;
				c.hq = hq;
				list.push_back(c);
			}
		}
	}
	struct Peer {
		const char* name;
		std::vector<std::string> settings;
		bool hq;
	};
	const Peer peer_arr[] = {
		{"a", one_band_settings(), false},
		{"b", band_settings("Soft Clip"), false},
		{"c", band_settings("3x Soft Clip"), true},
		{"d", band_settings("Odd Soft Clip"), true},
	};
	for (const Peer& p : peer_arr) {
		for (bool hq : {false, true}) {
			Case c;
			// The suffix marks a departure from the configuration's own mode: c has hq true, so it
			// yields peer_c and peer_c_plain, while a yields peer_a and peer_a_hq.
			c.name = std::string("peer_") + p.name + (hq == p.hq ? "" : (hq ? "_hq" : "_plain"));
			c.settings = p.settings;
			c.hq = hq;
			list.push_back(c);
		}
	}
	{
		Case c;
		c.name = "peer_e";
		// No settings on top, so this renders the same as static_presets_6 under another name.
		c.program = 6;
		list.push_back(c);
	}

	// Paths around the configurations.
	const std::vector<std::string> b = band_settings("Soft Clip");
	const std::vector<std::string> c3 = band_settings("3x Soft Clip");
	const std::vector<std::string> odd = band_settings("Odd Soft Clip");
	// The explicit Case& return type matters: without it the lambda would return a copy and the
	// changes made by callers would be lost. The reference points into the vector and may dangle
	// after the next push_back, so it must be used before another case is added.
	auto add = [&list](const std::string& name, const std::vector<std::string>& s, bool hq) -> Case& {
		Case c;
		c.name = name;
		c.settings = s;
		c.hq = hq;
		list.push_back(c);
		return list.back();
	};
	add("b_mono", b, false).nbr_chn = 1;
	add("c_mono", c3, true).nbr_chn = 1;
	add("d_mono", odd, true).nbr_chn = 1;
	// 37 does not divide the 52920 frames of a 44.1 kHz render: 1430 full blocks are followed by
	// one of 10 frames.
	add("b_block37", b, false).block = 37;
	add("c_block37", c3, true).block = 37;
	add("d_block37", odd, true).block = 37;
	add("c_48k", c3, true).fs = 48000.0f;
	add("d_96k", odd, true).fs = 96000.0f;
	add("b_meters", b, false).meters = true;
	add("c_meters", c3, true).meters = true;
	{
		std::vector<std::string> s = b;
		s.push_back("Stereo link=On");
		add("b_link", s, false);
		// Starting again from c3 replaces the list made for b, so the link setting appears once.
		s = c3;
		s.push_back("Stereo link=On");
		add("c_link", s, true);
	}
	{
		std::vector<std::string> s = c3;
		s.push_back("B2 Mid Side mode=On");
		s.push_back("B3 Pan=L 30");
		s.push_back("B1 Dry/Wet mix=30/70");
		s.push_back("B4 Fdbk Spread=60");
		add("c_ms_pan_mix", s, true);
	}
	{
		// Every tube and frequency-shift type of the programs, one per band, mixed.
		std::vector<std::string> s = {"B1 Upper Freq=180", "B2 Upper Freq=2500", "B3 Upper Freq=8000",
		                              "B1 Disto Type=3x Porridge", "B2 Disto Type=3x Harder",
		                              "B3 Disto Type=Odd Valve", "B4 Disto Type=3x Valve",
		                              "B1 Disto Gain=18", "B2 Disto Gain=9", "B3 Disto Gain=12",
		                              "B4 Disto Gain=6", "B2 Disto Bias=-30", "B3 Disto Bias=40",
		                              "B4 Disto Alteration=60", "B1 Disto Bias=20"};
		add("mixed_types", s, false);
		add("mixed_types_hq", s, true);
	}
	{
		Case& c = add("c_moves", c3, true);
		// The two entries with empty text switch High Quality off at 0.75 s and on again at 0.95
		// s, with a type change in between.
		c.moves = {{0.20, "B2 Disto Gain=24"}, {0.35, "B3 Disto Type=3x Harder"}, {0.45, "B1 Upper Freq=300"}, {0.55, "B4 Disto Bias=-40"}, {0.65, "B1 Shape=10 Sharp"}, {0.75, "", false}, {0.85, "B2 Disto Type=Odd Harder"}, {0.95, "", true}, {1.05, "B3 Fdbk Amnt=60"}};
	}
	{
		Case& c = add("d_moves", odd, true);
		c.moves = {{0.20, "B1 Disto Bias=35"}, {0.35, "B2 Disto Bias=-50"}, {0.50, "B3 Disto Gain=30"}, {0.70, "B4 Disto Type=Odd Harder"}, {0.90, "Stereo link=On"}};
	}
	{
		Case& c = add("b_moves", b, false);
		c.moves = {{0.20, "B1 Upper Freq=20480"}, {0.40, "B2 Volume=-12"}, {0.50, "B3 Pan=R 50"}, {0.60, "B1 Upper Freq=120"}, {0.80, "B4 Solo=On"}, {0.90, "B4 Solo=Off"}, {1.00, "B2 Mute=On"}};
	}
	return list;
}

// 1.2 s of deterministic test signal: low-passed noise, a silence (gates, denormals), then
// hotter noise that drives the limiters. Left and right differ.
void make_input(std::vector<float>& l, std::vector<float>& r, float fs)
{
	// The length follows the rate, 52920 frames at 44.1 kHz, so the sections fall at the same
	// times at each rate.
	const long n = long(1.2 * fs);
	l.assign(size_t(n), 0.0f);
	r.assign(size_t(n), 0.0f);
	uint32_t seed = 0x1234567u;
	float yl = 0.0f;
	float yr = 0.0f;
	for (long i = 0; i < n; ++i) {
		// A linear congruential step that relies on unsigned wrap-around. Both channels draw from
		// the one generator, left first, so an added or reordered draw changes the input of the
		// whole render and with it the fingerprints. The scale of 2^-31 brings the signed value
		// into -1 to 1.
		seed = seed * 1664525u + 1013904223u;
		const float xl = float(int32_t(seed)) * (1.0f / 2147483648.0f);
		seed = seed * 1664525u + 1013904223u;
		const float xr = float(int32_t(seed)) * (1.0f / 2147483648.0f);
		// One-pole low-pass filters whose two weights add up to 1. The gain comes after them, so
		// they keep running through the silence and the hot section does not start from a cleared
		// state.
		yl = 0.8f * yl + 0.2f * xl;
		yr = 0.7f * yr + 0.3f * xr;
		const double t = double(i) / fs;
		float g = 0.5f;
		// At 44.1 kHz the silence is frames 26460 to 35279, exact zeros.
		if (t >= 0.6 && t < 0.8) {
			g = 0.0f;
		} else if (t >= 0.8) {
			g = 2.5f;
		}
		l[size_t(i)] = yl * g;
		r[size_t(i)] = yr * g;
	}
}

// Holds flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control register for its
// lifetime and then puts the saved register back. The register belongs to the calling thread, so
// other threads are not affected.
class FlushDenormals {
public:
	FlushDenormals()
	: _old(_mm_getcsr())
	{
		_mm_setcsr(_old | 0x8040u);
	}
	~FlushDenormals() { _mm_setcsr(_old); }

private:
	unsigned int _old;
};

// Ties one processor to one host. The host is given references to the other two members, so it is
// stopped in the destructor body and declared last, which destroys it before them.
class Instance {
public:
	Instance()
	{
		_host.attach(_dsp, nullptr, &_bkg);
	}
	~Instance() { _host.stop(); }

	VortiganDsp& use_dsp() { return _dsp; }
	rizihost::TestHost& use_host() { return _host; }

	// Splits at the first equals sign, finds the parameter by name, turns the value text into a
	// number and then into a normalized one for the host. It returns void because the ASSERT
	// macros require that. A failed assertion leaves only this function: the caller goes on
	// rendering, but the test is marked as failed.
	void set_param_text(const std::string& assignment)
	{
		const size_t eq = assignment.find('=');
		ASSERT_NE(std::string::npos, eq) << assignment;
		const std::string want = lower_trim(assignment.substr(0, eq));
		const std::string value = assignment.substr(eq + 1);
		for (int i = 0; i < _dsp.get_nbr_param(); ++i) {
			const rizi::NormalizedParamInterface& p = _dsp.get_param_ref(i);
			char txt[256] = {0};
			p.get_name(txt, sizeof(txt));
			if (lower_trim(txt) != want) {
				continue;
			}
			bool ok = false;
			const double v = p.scan_val(value.c_str(), ok);
			ASSERT_TRUE(ok) << assignment;
			// Clamped because the value text may lie outside the parameter's range, while the host
			// is given 0 to 1.
			const float norm = std::min(1.0f, std::max(0.0f, p.normalize_val(v)));
			_host.set_param_pi_and_host(i, norm, PRIO_USER);
			_host.idle();
			return;
		}
		FAIL() << "unknown parameter in " << assignment;
	}

private:
	VortiganDsp _dsp;
	rizi::BkgContainer _bkg;
	rizihost::TestHost _host;
};

// FNV-1a: XOR the byte first, then multiply modulo 2^64. The running hash comes in as a parameter
// so that several buffers can be chained into one result.
uint64_t fnv1a(uint64_t h, const void* data, size_t len)
{
	const unsigned char* p = static_cast<const unsigned char*>(data);
	for (size_t i = 0; i < len; ++i) {
		h ^= p[i];
		h *= 0x100000001b3ull;
	}
	return h;
}

// Loads the bank, starts the host, selects the program, lays the settings over it, renders the
// test input block by block and hashes the output. A missing bank gives an empty string, which the
// test rejects; EXPECT is used here because ASSERT cannot return from a function with a result.
std::string render_fingerprint(const Case& c)
{
	Instance inst;
	rizi::BankManager bank;
	{
		void* data = nullptr;
		int32_t size = 0;
		sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", c.bank.c_str());
		EXPECT_TRUE(data != nullptr && size > 0) << c.bank;
		if (data == nullptr) {
			return "";
		}
		EXPECT_EQ(0, rizi::QvpbFileOp::load_bank_mem(data, size, bank, inst.use_dsp().get_converter(), false));
	}
	rizihost::TestHost& host = inst.use_host();
	host.set_nbr_chn(c.nbr_chn, c.nbr_chn);
	host.set_shared_bank(bank);
	EXPECT_EQ(0, host.start(c.fs));
	host.set_program_pi_and_host(bank[c.program], PRIO_PRESET, false, true);
	host.idle();
	for (const std::string& s : c.settings) {
		inst.set_param_text(s);
	}
	VortiganDsp& dsp = inst.use_dsp();
	// Only true is sent; a plain case keeps the state of a newly built instance.
	if (c.hq) {
		dsp.notify_oversampling(true);
	}
	if (c.meters) {
		dsp.enable_rms(true);
	}
	host.advance_time(1.0);
	host.idle();

	std::vector<float> in[2];
	make_input(in[0], in[1], c.fs);
	const long total = long(in[0].size());
	std::vector<float> out[2] = {std::vector<float>(size_t(total)), std::vector<float>(size_t(total))};
	std::vector<float> in_buf[2] = {std::vector<float>(size_t(c.block)), std::vector<float>(size_t(c.block))};
	std::vector<float> out_buf[2] = {std::vector<float>(size_t(c.block)), std::vector<float>(size_t(c.block))};
	const double idle_period = 1.0 / 60.0;
	double idle_acc = 0;
	size_t move_pos = 0;
	// Set after the setup and kept until the function returns, so the whole block loop runs in
	// this mode.
	FlushDenormals flush;
	for (long pos = 0; pos < total; pos += c.block) {
		const long n = std::min(long(c.block), total - pos);
		// Moves take effect at block boundaries, before the block that contains their frame. At
		// 44.1 kHz 0.20 s is frame 8820, so with blocks of 512 it is applied ahead of the block
		// starting at 8704. The loop allows several moves in one block.
		while (move_pos < c.moves.size() && long(c.moves[move_pos].at * c.fs) < pos + n) {
			const Move& m = c.moves[move_pos];
			if (m.text.empty()) {
				dsp.notify_oversampling(m.hq);
			} else {
				inst.set_param_text(m.text);
			}
			++move_pos;
		}
		for (int ch = 0; ch < 2; ++ch) {
			std::copy(in[ch].begin() + pos, in[ch].begin() + pos + n, in_buf[ch].begin());
		}
		float* out_ptr[2] = {out_buf[0].data(), out_buf[1].data()};
		const float* in_ptr[2] = {in_buf[0].data(), in_buf[1].data()};
		host.process(out_ptr, in_ptr, n, false);
		// Two channel pointers are passed even for mono, but only the channels in use are kept and
		// later hashed.
		for (int ch = 0; ch < c.nbr_chn; ++ch) {
			std::copy(out_buf[ch].begin(), out_buf[ch].begin() + n, out[ch].begin() + pos);
		}
		const double dt = double(n) / c.fs;
		host.advance_time(dt);
		idle_acc += dt;
		// The remainder is carried over, so the ticks average 60 per second although blocks do not
		// line up with them. One tick per block is enough while a block lasts no longer than 1/60
		// s: 512 frames at 44.1 kHz are about 11.6 ms.
		if (idle_acc >= idle_period) {
			idle_acc -= idle_period;
			host.idle();
		}
	}

	uint64_t h = 0xcbf29ce484222325ull;
	for (int ch = 0; ch < c.nbr_chn; ++ch) {
		// The left channel is hashed in full before the right, so swapped channels give another
		// fingerprint.
		h = fnv1a(h, out[ch].data(), out[ch].size() * sizeof(float));
	}
	char txt[32];
	// Padded to 16 digits, so leading zeros survive and the text compares equal to the table
	// entry.
	std::snprintf(txt, sizeof(txt), "%016" PRIx64, h);
	return txt;
}

// A line holds a name and a hash separated by blanks; lines with fewer than two words are ignored,
// and the last of two equal names wins. A file that cannot be opened gives an empty table, so
// outside recording the cases then fail for lack of an entry.
std::map<std::string, std::string> read_table()
{
	std::map<std::string, std::string> t;
	std::ifstream f(VORTIGAN_BITEXACT_TABLE);
	std::string line;
	while (std::getline(f, line)) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::istringstream ss(line);
		std::string name;
		std::string hash;
		if (ss >> name >> hash) {
			t[name] = hash;
		}
	}
	return t;
}

bool is_recording()
{
	const char* v = std::getenv("VORTIGAN_BITEXACT_RECORD");
	return v != nullptr && std::strcmp(v, "1") == 0;
}

// gtest builds a new fixture object for each case, so the table read once and the results gathered
// for recording have to be static.
class BitExactTest : public ::testing::TestWithParam<Case> {
protected:
	static void SetUpTestSuite()
	{
		quarnel::dsp::BasicMixingAlign::setup();
		_table = read_table();
	}
	static void TearDownTestSuite()
	{
		// An ordinary run, or one that recorded nothing, leaves the file untouched.
		if (!is_recording() || _recorded.empty()) {
			return;
		}
		// Merging into the table read at the start is what keeps the entries of cases filtered out
		// of this run.
		for (const auto& kv : _recorded) {
			_table[kv.first] = kv.second;
		}
		// The file is written anew from the map, so entries come out sorted by name and only the
		// header below survives as a comment.
		std::ofstream f(VORTIGAN_BITEXACT_TABLE, std::ios::trunc);
		f << "# Render fingerprints (see bitexact_test.cpp). Re-record only after a deliberate change of sound:\n"
		  << "#   VORTIGAN_BITEXACT_RECORD=1 test_bitexact\n";
		for (const auto& kv : _table) {
			f << kv.first << " " << kv.second << "\n";
		}
	}
	void SetUp() override
	{
		testsupport::point_resources_at(VORTIGAN_TEST_BUNDLE);
	}
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	static std::map<std::string, std::string> _table;
	static std::map<std::string, std::string> _recorded;
};

std::map<std::string, std::string> BitExactTest::_table;
std::map<std::string, std::string> BitExactTest::_recorded;

TEST_P(BitExactTest, RendersTheRecordedBits)
{
	const Case& c = GetParam();
	const std::string fp = render_fingerprint(c);
	// Checked before recording, so a render without a bank does not enter the table.
	ASSERT_FALSE(fp.empty());
	if (is_recording()) {
		_recorded[c.name] = fp;
		return;
	}
	const auto it = _table.find(c.name);
	ASSERT_NE(_table.end(), it) << "no fingerprint recorded for " << c.name;
	EXPECT_EQ(it->second, fp) << c.name << ": the output bits changed";
}

INSTANTIATE_TEST_SUITE_P(Renders, BitExactTest, ::testing::ValuesIn(make_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
