// Every factory program plays at about the level it is given: pink noise at -18 dBFS RMS comes
// out within 3 dB of its input's RMS. A program is chosen as a host chooses it (only the
// parameters a chosen program applies reach the sound), so a level written into a value the
// hand-over leaves alone would show here as a program far quieter or louder than its source says.
#include "support/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const BANK_ARR[] = {"default_preset_bank", "static_presets"};
const float FS = 44100.0f;
const size_t LEN = 88200;  // two seconds
const size_t SKIP = 22050;  // the level is read after the first half second
const double INPUT_DBFS = -18.0;
const double TOL_DB = 3.0;

// Pink noise (white noise through a 1/f filter bank), scaled to an RMS of level_db dBFS.
std::vector<float> pink_noise(size_t len, uint32_t seed, double level_db)
{
	std::vector<double> v(len);
	double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
	uint32_t s = seed;
	for (size_t i = 0; i < len; ++i) {
		s = s * 1664525u + 1013904223u;
		const double w = double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
		b0 = 0.99886 * b0 + w * 0.0555179;
		b1 = 0.99332 * b1 + w * 0.0750759;
		b2 = 0.96900 * b2 + w * 0.1538520;
		b3 = 0.86650 * b3 + w * 0.3104856;
		b4 = 0.55000 * b4 + w * 0.5329522;
		b5 = -0.7616 * b5 - w * 0.0168980;
		v[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
		b6 = w * 0.115926;
	}
	double sum = 0;
	for (double x : v) {
		sum += x * x;
	}
	const double gain = std::pow(10.0, level_db / 20.0) / std::sqrt(sum / double(len));
	std::vector<float> out(len);
	for (size_t i = 0; i < len; ++i) {
		out[i] = float(v[i] * gain);
	}
	return out;
}

double rms_db(const std::vector<std::vector<float>>& chn, size_t from)
{
	double sum = 0;
	size_t n = 0;
	for (const std::vector<float>& c : chn) {
		for (size_t i = from; i < c.size(); ++i) {
			sum += double(c[i]) * double(c[i]);
			++n;
		}
	}
	return 10.0 * std::log10(std::max(sum / double(n), 1e-30));
}

}  // namespace

TEST(FactoryProgramLevel, PinkNoiseComesOutWithinThreeDecibelsOfItsInput)
{
	const std::vector<std::vector<float>> in = {pink_noise(LEN, 7, INPUT_DBFS), pink_noise(LEN, 19, INPUT_DBFS)};
	const double in_db = rms_db(in, SKIP);
	for (const char* bank_name : BANK_ARR) {
		const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank(bank_name);
		for (int p = 0; p < bank.get_nbr_prog(); ++p) {
			testsupport::EffectRig rig;
			ASSERT_EQ(0, rig.start(FS, 2));
			rig.apply_program(bank[p]);
			rig.settle();
			std::vector<std::vector<float>> out;
			rig.process(in, out, 512);
			const double diff = rms_db(out, SKIP) - in_db;
			std::printf("%-20s %-22s %+6.2f dB\n", bank_name, bank[p].get_name(), diff);
			EXPECT_LE(std::fabs(diff), TOL_DB)
				<< bank_name << " program " << p << " \"" << bank[p].get_name() << "\" plays " << diff
				<< " dB from its input";
		}
	}
}
