// Every distortion type's output for fixed inputs and controls, against the table in
// data/disto_types.txt. Any change of any output bit fails; the message lists the types
// that changed and by how much. A change of sound is then reviewed and the table rewritten
// on purpose (VORTIGAN_UPDATE_GOLDEN=1, see GoldenTable.h).
#include "golden/GoldenTable.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoFactory.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const TABLE = "disto_types.txt";
const size_t LEN = 1024;
// run() hands over full blocks only, so input lengths must be multiples of this; 1024 / 64 gives
// 16 blocks.
const long PIECE = 64;
// Sample positions, each below LEN. The header text written with the table repeats them, as it
// does the control values, so change both together.
const size_t PROBE_ARR[] = {100, 230, 360, 490, 620, 750, 880, 1010};

struct Controls {
	const char* name;
	float additional;
	float bias;
	float pre_gain;
};
const Controls CONTROLS_ARR[] = {{"A", 0.3f, 0.0f, 1.0f}, {"B", 0.8f, 0.3f, 8.0f}};

struct Input {
	const char* name;
	std::vector<float> spl;
};

std::vector<Input> make_inputs()
{
	std::vector<Input> in;
	// The ramp sweeps the transfer curve from -1.5 to +1.5.
	std::vector<float> ramp(LEN);
	// Dividing by LEN - 1 makes both ends exact: i = 0 gives -1.5 and i = 1023 gives -1.5 + 3.0 =
	// 1.5.
	for (size_t i = 0; i < LEN; ++i) {
		ramp[i] = -1.5f + 3.0f * float(i) / float(LEN - 1);
	}
	in.push_back({"ramp", ramp});
	in.push_back({"sine", testsupport::sine(LEN, 0.01, 0.8)});
	in.push_back({"noise", testsupport::lcg_noise(LEN, 7, 0.5f)});
	return in;
}

// Makes the name a single word, because the comparison splits rows at spaces and finds the RMS and
// probes by position. An empty name becomes "-" for the same reason.
std::string type_name(int t)
{
	std::string n = DistType::_type_name_0_arr[t];
	for (char& c : n) {
		if (c == ' ') {
			c = '_';
		}
	}
	return n.empty() ? std::string("-") : n;
}

// Type 7 with controls A on the ramp gives "t007_A_ramp". The key holds no space, as read_table
// ends it at the first one.
std::string key_of(int t, const Controls& c, const Input& in)
{
	char k[64];
	std::snprintf(k, sizeof(k), "t%03d_%s_%s", t, c.name, in.name);
	return k;
}

// Each call creates its own pair and uses element 0, with the controls set before do_update and
// the update done before the first block.
std::vector<float> run(int t, const Controls& c, const std::vector<float>& in)
{
	DistoDspPair pair;
	EXPECT_EQ(DistoFactory::use_instance().create_gain_mapped_disto(pair, t), 0);
	DistoDspInterface& d = *pair[0];
	d.do_set_sample_freq(44100.0f);
	d.do_set_additional_parameter(c.additional);
	d.do_set_bias(c.bias);
	d.do_set_pre_gain(c.pre_gain);
	d.do_update();
	std::vector<float> out(in.size(), 0.0f);
	for (size_t pos = 0; pos < in.size(); pos += PIECE) {
		d.do_process_block(out.data() + pos, in.data() + pos, PIECE);
	}
	return out;
}

// Sums in double; the input must not be empty, since the sum is divided by its length.
double rms(const std::vector<float>& v)
{
	double s = 0;
	for (float x : v) {
		s += double(x) * double(x);
	}
	return std::sqrt(s / double(v.size()));
}

}  // namespace

TEST(GoldenDisto, EveryTypeGivesItsStoredOutput)
{
	const std::vector<Input> inputs = make_inputs();
	std::vector<std::pair<std::string, std::string>> rows;
	for (int t = 0; t < DistType::NBR_TYPES; ++t) {
		for (const Controls& c : CONTROLS_ARR) {
			for (const Input& in : inputs) {
				const std::vector<float> out = run(t, c, in.spl);
				std::ostringstream line;
				// Word order matters to the report below: 0 is the type name, 1 the hash, 2 the
				// RMS, and the probes start at 3.
				line << type_name(t) << " " << golden::fmt_hex64(golden::hash_bits(out.data(), out.size())) << " "
					 << golden::fmt_float(float(rms(out)));
				for (size_t p : PROBE_ARR) {
					line << " " << golden::fmt_float(out[p]);
				}
				rows.emplace_back(key_of(t, c, in), line.str());
			}
		}
	}

	if (golden::is_update_mode()) {
		const std::vector<std::string> header = {
			"Outputs of every distortion type (pair element 0 at 44.1 kHz, blocks of 64) for fixed inputs.",
			"key: t<type>_<controls>_<input>; controls A = alteration 0.3, bias 0, pre-gain 1;",
			"B = alteration 0.8, bias 0.3, pre-gain 8. Inputs: ramp -1.5..1.5, sine 0.8 at fs/100,",
			"LCG noise 0.5 (1024 samples each).",
			"fields: type name, hash of all output bits, RMS, outputs at 100 230 360 490 620 750 880 1010.",
			"Written by test_golden with VORTIGAN_UPDATE_GOLDEN=1; review changes before committing."};
		ASSERT_TRUE(golden::write_table(TABLE, header, rows)) << golden::table_path(TABLE);
		std::printf("wrote %zu rows to %s\n", rows.size(), golden::table_path(TABLE).c_str());
		return;
	}

	const std::map<std::string, std::string> stored = golden::read_table(TABLE);
	ASSERT_FALSE(stored.empty()) << "no table at " << golden::table_path(TABLE)
								 << " (make it with VORTIGAN_UPDATE_GOLDEN=1)";
	// The loop below looks up computed rows only, so this is what notices stored rows that no case
	// produces any more.
	EXPECT_EQ(stored.size(), rows.size());
	int nbr_changed = 0;
	std::ostringstream report;
	for (const auto& r : rows) {
		const auto it = stored.find(r.first);
		if (it == stored.end()) {
			++nbr_changed;
			report << "\n  " << r.first << ": not in the table";
			continue;
		}
		// Compares the whole text, so the hash word reveals a changed sample even where RMS and
		// probes print the same.
		if (it->second == r.second) {
			continue;
		}
		++nbr_changed;
		// Further differing rows still count towards the total but add no detail to the message.
		if (nbr_changed > 40) {
			continue;
		}
		const std::vector<std::string> want = golden::split_words(it->second);
		const std::vector<std::string> got = golden::split_words(r.second);
		report << "\n  " << r.first << " " << got[0];
		// Equal word counts let probe k be compared with probe k, and at least three words
		// guarantee that an RMS is there. Otherwise both rows are shown as they stand.
		if (want.size() == got.size() && want.size() >= 3) {
			const double rms_want = std::atof(want[2].c_str());
			const double rms_got = std::atof(got[2].c_str());
			double max_probe = 0;
			for (size_t k = 3; k < got.size(); ++k) {
				max_probe = std::max(max_probe, std::fabs(std::atof(got[k].c_str()) - std::atof(want[k].c_str())));
			}
			report << ": RMS " << want[2] << " -> " << got[2];
			// The ratio and its logarithm need both values above zero. An RMS going from 0.5 to
			// 0.25 reports about -6.02 dB.
			if (rms_want > 0 && rms_got > 0) {
				report << " (" << 20.0 * std::log10(rms_got / rms_want) << " dB)";
			}
			report << ", largest probe change " << max_probe;
		} else {
			report << ": " << it->second << " -> " << r.second;
		}
	}
	EXPECT_EQ(nbr_changed, 0) << "outputs changed (first 40 shown):" << report.str();
}
