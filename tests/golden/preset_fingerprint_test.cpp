// Level and spectrum fingerprints of every factory preset rendered through the whole effect
// (stand-in host, 44.1 kHz stereo, host blocks of 512), against data/preset_fingerprints.txt.
// Levels must stay within 0.01 dB, octave bands within 0.02 dB: a change of sound fails and
// is reviewed, then the table is rewritten on purpose (VORTIGAN_UPDATE_GOLDEN=1).
#include "golden/GoldenTable.h"

#include "support/EffectRig.h"
#include "support/Fft.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const TABLE = "preset_fingerprints.txt";
const char* const BANK_ARR[] = {"default_preset_bank", "static_presets"};
const int NBR_PROG = 12;
const float FS = 44100.0f;
const size_t LEN = 44100;  // one second
const size_t WIN_START = 8192;  // the spectrum skips the start (ramps, smoothers)
const size_t WIN_LEN = 32768;
const int NBR_BANDS = 10;  // octaves centred on 31.25 Hz .. 16 kHz
const double LEVEL_TOL_DB = 0.01;
const double BAND_TOL_DB = 0.02;
const double FLOOR_DB = -120.0;  // quieter than this counts as this

struct Case {
	int bank;
	int prog;
};

std::vector<Case> all_cases()
{
	std::vector<Case> c;
	for (int b = 0; b < 2; ++b) {
		for (int p = 0; p < NBR_PROG; ++p) {
			c.push_back({b, p});
		}
	}
	return c;
}

std::string key_of(const Case& c)
{
	char k[64];
	std::snprintf(k, sizeof(k), "%s_%02d", BANK_ARR[c.bank], c.prog);
	return k;
}

double db(double power)
{
	return std::max(FLOOR_DB, 10.0 * std::log10(std::max(power, 1e-30)));
}

// Renders the preset; fields: name, RMS L, RMS R, peak L, peak R (dB), octave bands of the
// mid signal (dB), all with two decimals beyond the tolerance.
std::vector<double> fingerprint(const Case& c, std::string& name)
{
	const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank(BANK_ARR[c.bank]);
	name = bank[c.prog].get_name();
	testsupport::EffectRig rig;
	EXPECT_EQ(rig.start(FS, 2), 0);
	rig.apply_program(bank[c.prog]);
	rig.settle();

	// Noise and a slow sine sweep, different in the two channels.
	std::vector<std::vector<float>> in(2, std::vector<float>(LEN));
	const std::vector<float> nl = testsupport::lcg_noise(LEN, 11, 0.2f);
	const std::vector<float> nr = testsupport::lcg_noise(LEN, 23, 0.2f);
	for (size_t i = 0; i < LEN; ++i) {
		const double t = double(i) / FS;
		const double ph = 2.0 * testsupport::PI * (60.0 * t + 0.5 * 3000.0 * t * t);
		in[0][i] = nl[i] + 0.4f * float(std::sin(ph));
		in[1][i] = nr[i] + 0.4f * float(std::sin(1.3 * ph));
	}
	std::vector<std::vector<float>> out;
	rig.process(in, out, 512);

	std::vector<double> fp;
	for (int ch = 0; ch < 2; ++ch) {
		double s = 0;
		for (float x : out[size_t(ch)]) {
			s += double(x) * double(x);
		}
		fp.push_back(db(s / double(LEN)));
	}
	for (int ch = 0; ch < 2; ++ch) {
		double pk = 0;
		for (float x : out[size_t(ch)]) {
			pk = std::max(pk, std::fabs(double(x)));
		}
		fp.push_back(db(pk * pk));
	}
	std::vector<std::complex<double>> spec(WIN_LEN);
	for (size_t i = 0; i < WIN_LEN; ++i) {
		const double w = 0.5 - 0.5 * std::cos(2.0 * testsupport::PI * double(i) / double(WIN_LEN));
		const double m = 0.5 * (double(out[0][WIN_START + i]) + double(out[1][WIN_START + i]));
		spec[i] = std::complex<double>(m * w, 0.0);
	}
	testsupport::fft(spec);
	std::vector<double> band(NBR_BANDS, 0.0);
	for (size_t k = 1; k < WIN_LEN / 2; ++k) {
		const double f = double(k) * FS / double(WIN_LEN);
		const int b = int(std::floor(std::log2(f / 31.25) + 0.5));
		if (b >= 0 && b < NBR_BANDS) {
			band[size_t(b)] += std::norm(spec[k]);
		}
	}
	for (double e : band) {
		fp.push_back(db(e / double(WIN_LEN)));
	}
	return fp;
}

// The program name as one word.
std::string word_of(std::string name)
{
	for (char& c : name) {
		if (c == ' ') {
			c = '_';
		}
	}
	return name.empty() ? std::string("-") : name;
}

std::string line_of(const std::string& name, const std::vector<double>& fp)
{
	std::ostringstream line;
	line << word_of(name);
	char txt[32];
	for (double v : fp) {
		std::snprintf(txt, sizeof(txt), " %.4f", v);
		line << txt;
	}
	return line.str();
}

class GoldenPreset : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(GoldenPreset, RendersAsStored)
{
	if (golden::is_update_mode()) {
		return;  // GoldenPresets.Table writes the table
	}
	const Case c = GetParam();
	const std::map<std::string, std::string> stored = golden::read_table(TABLE);
	const auto it = stored.find(key_of(c));
	ASSERT_NE(it, stored.end()) << key_of(c) << " not in " << golden::table_path(TABLE)
								<< " (rewrite it with VORTIGAN_UPDATE_GOLDEN=1)";
	std::string name;
	const std::vector<double> fp = fingerprint(c, name);
	const std::vector<std::string> want = golden::split_words(it->second);
	ASSERT_EQ(want.size(), fp.size() + 1) << it->second;
	EXPECT_EQ(want[0], word_of(name)) << "program renamed";
	const char* const what_arr[] = {"RMS L", "RMS R", "peak L", "peak R"};
	for (size_t k = 0; k < fp.size(); ++k) {
		const double w = std::atof(want[k + 1].c_str());
		const double tol = (k < 4) ? LEVEL_TOL_DB : BAND_TOL_DB;
		if (k < 4) {
			EXPECT_NEAR(fp[k], w, tol) << "\"" << name << "\" " << what_arr[k] << " (dB)";
		} else {
			EXPECT_NEAR(fp[k], w, tol) << "\"" << name << "\" octave band at "
									   << 31.25 * std::pow(2.0, double(k - 4)) << " Hz (dB)";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Factory, GoldenPreset, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return key_of(i.param); });

// Every factory program has its row; with VORTIGAN_UPDATE_GOLDEN=1, writes the table.
TEST(GoldenPresets, Table)
{
	if (!golden::is_update_mode()) {
		const std::map<std::string, std::string> stored = golden::read_table(TABLE);
		EXPECT_EQ(stored.size(), all_cases().size());
		for (int b = 0; b < 2; ++b) {
			EXPECT_EQ(testsupport::EffectRig::load_factory_bank(BANK_ARR[b]).get_nbr_prog(), NBR_PROG)
				<< BANK_ARR[b] << ": programs added or removed; rewrite the table";
		}
		return;
	}
	std::vector<std::pair<std::string, std::string>> rows;
	for (const Case& c : all_cases()) {
		std::string name;
		const std::vector<double> fp = fingerprint(c, name);
		rows.emplace_back(key_of(c), line_of(name, fp));
	}
	const std::vector<std::string> header = {
		"Fingerprints of the factory presets rendered through the whole effect: 1 s at 44.1 kHz of",
		"LCG noise 0.2 plus a sine sweep 0.4 (right channel at 1.3 times the phase), host blocks of 512.",
		"fields: program name, RMS L, RMS R, peak L, peak R, then mid-signal octave bands centred on",
		"31.25 Hz .. 16 kHz (Hann window over samples 8192..40959); all in dB, floor -120.",
		"Written by test_golden with VORTIGAN_UPDATE_GOLDEN=1; review changes before committing."};
	ASSERT_TRUE(golden::write_table(TABLE, header, rows));
	std::printf("wrote %zu rows to %s\n", rows.size(), golden::table_path(TABLE).c_str());
}
