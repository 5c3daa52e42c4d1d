// Every factory program plays at about the level it is given, and does what its name says.
//
// Level: pink noise at -18 dBFS RMS comes out within 3 dB of its input's RMS. A program is
// chosen as a host chooses it (only the parameters a chosen program applies reach the sound),
// so a level written into a value the hand-over leaves alone would show here as a program far
// quieter or louder than its source says.
//
// Promises: a program whose name or description promises a kind of sound is measured for it
// on signals made here (pink noise, pink noise with some width, a drum pattern, a tone burst,
// loud bursts over a quiet bed): a widener widens, an echo echoes, a drone sustains, a gentle
// program leaves every octave within 6 dB, a gate cuts the quiet between the hits and keeps
// the highs of the hits; and no program reaches full scale on pink noise at -18 dBFS RMS.
// Every program's measurements are printed, a row each.
#include "support/EffectRig.h"
#include "support/Fft.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Stereo = std::vector<std::vector<float>>;

const char* const BANK_ARR[] = {"default_preset_bank", "static_presets"};
const float FS = 44100.0f;
const size_t LEN = 88200;  // two seconds
const size_t SKIP = 22050;  // the level is read after the first half second
const double INPUT_DBFS = -18.0;
const double TOL_DB = 3.0;

size_t at(double seconds)
{
	return size_t(seconds * double(FS) + 0.5);
}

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

double rms_db(const Stereo& chn, size_t from, size_t to = SIZE_MAX)
{
	double sum = 0;
	size_t n = 0;
	for (const std::vector<float>& c : chn) {
		for (size_t i = from; i < std::min(to, c.size()); ++i) {
			sum += double(c[i]) * double(c[i]);
			++n;
		}
	}
	return 10.0 * std::log10(std::max(sum / double(std::max<size_t>(n, 1)), 1e-30));
}

double peak_db(const Stereo& chn, size_t from)
{
	double pk = 0;
	for (const std::vector<float>& c : chn) {
		for (size_t i = from; i < c.size(); ++i) {
			pk = std::max(pk, std::fabs(double(c[i])));
		}
	}
	return 20.0 * std::log10(std::max(pk, 1e-15));
}

// The level of the side signal (L - R) against that of the mid signal (L + R), dB.
double side_mid_db(const Stereo& s, size_t from)
{
	double side = 0;
	double mid = 0;
	for (size_t i = from; i < s[0].size(); ++i) {
		const double l = s[0][i];
		const double r = s[1][i];
		side += (l - r) * (l - r);
		mid += (l + r) * (l + r);
	}
	return 10.0 * std::log10(std::max(side, 1e-30) / std::max(mid, 1e-30));
}

Stereo scaled_to(Stereo s, double level_db)
{
	const double g = std::pow(10.0, (level_db - rms_db(s, 0)) / 20.0);
	for (std::vector<float>& c : s) {
		for (float& x : c) {
			x = float(double(x) * g);
		}
	}
	return s;
}

// Two independent pink noises, -18 dBFS RMS each.
Stereo pink_pair()
{
	return {pink_noise(LEN, 7, INPUT_DBFS), pink_noise(LEN, 19, INPUT_DBFS)};
}

// Pink noise with some width: a common part and, 12 dB below it, a part of opposite sign in
// the two channels (side/mid -12 dB), -18 dBFS RMS.
Stereo wide_pink()
{
	const std::vector<float> c = pink_noise(LEN, 7, 0.0);
	const std::vector<float> d = pink_noise(LEN, 19, -12.0);
	Stereo s(2, std::vector<float>(LEN));
	for (size_t i = 0; i < LEN; ++i) {
		s[0][i] = c[i] + d[i];
		s[1][i] = c[i] - d[i];
	}
	return scaled_to(s, INPUT_DBFS);
}

// A drum pattern at 120 BPM: a kick on beats 1 and 3, a snare on 2 and 4, a hi-hat on every
// eighth, slightly left and right in turn, the snare's rattle a little wide: a mostly central
// mix as drum loops are. -18 dBFS RMS.
Stereo drums()
{
	const size_t len = at(2.5);
	Stereo s(2, std::vector<float>(len, 0.0f));
	const std::vector<float> n1 = testsupport::lcg_noise(len, 3);
	const std::vector<float> n2 = testsupport::lcg_noise(len, 5);
	const std::vector<float> n3 = testsupport::lcg_noise(len, 9);
	const double eighth = 0.25;
	for (int k = 0; k < 10; ++k) {
		const size_t start = at(double(k) * eighth);
		const int beat = k / 2;
		for (size_t i = start; i < len && i < start + at(0.4); ++i) {
			const double t = double(i - start) / double(FS);
			double l = 0;
			double r = 0;
			if (k % 2 == 0 && beat % 2 == 0) {  // kick
				const double ph = 2.0 * testsupport::PI * (50.0 * t + 100.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
				const double x = 0.8 * std::exp(-t / 0.15) * std::sin(ph);
				l += x;
				r += x;
			}
			if (k % 2 == 0 && beat % 2 == 1) {  // snare
				const double e = std::exp(-t / 0.08);
				const double tone = 0.3 * std::exp(-t / 0.05) * std::sin(2.0 * testsupport::PI * 190.0 * t);
				l += tone + 0.35 * e * (n1[i] + 0.3 * n2[i]);
				r += tone + 0.35 * e * (n1[i] - 0.3 * n2[i]);
			}
			// hi-hat: differentiated noise, short
			const double h = 0.12 * std::exp(-t / 0.02) * (n3[i] - (i > 0 ? n3[i - 1] : 0.0f));
			l += (k % 2 == 0 ? 1.0 : 0.7) * h;
			r += (k % 2 == 0 ? 0.7 : 1.0) * h;
			s[0][i] += float(l);
			s[1][i] += float(r);
		}
	}
	return scaled_to(s, INPUT_DBFS);
}

const double BURST_START = 0.3;
const double BURST_LEN = 0.15;

// A tone burst (110 Hz and 440 Hz, -12 dBFS RMS together, 5 ms ramps), then silence.
Stereo tone_burst()
{
	const size_t len = at(1.0);
	std::vector<float> v(len, 0.0f);
	const size_t a = at(BURST_START);
	const size_t n = at(BURST_LEN);
	const size_t ramp = at(0.005);
	const double amp = std::pow(10.0, -12.0 / 20.0);  // each tone -15 dBFS RMS
	for (size_t i = 0; i < n; ++i) {
		const double t = double(i) / double(FS);
		double env = 1.0;
		if (i < ramp) {
			env = 0.5 - 0.5 * std::cos(testsupport::PI * double(i) / double(ramp));
		} else if (i >= n - ramp) {
			env = 0.5 - 0.5 * std::cos(testsupport::PI * double(n - i) / double(ramp));
		}
		v[a + i] = float(amp * env
		                 * (std::sin(2.0 * testsupport::PI * 110.0 * t) + std::sin(2.0 * testsupport::PI * 440.0 * t)));
	}
	return {v, v};
}

const double HIT_PERIOD = 0.5;
const double HIT_LEN = 0.05;

// Loud bursts of pink noise (-12 dBFS RMS, 50 ms every 500 ms) over a quiet bed of pink noise
// (-48 dBFS RMS): what a gate is for.
Stereo hits_over_bed()
{
	const std::vector<float> bed = pink_noise(LEN, 29, -48.0);
	const std::vector<float> hit = pink_noise(LEN, 31, -12.0);
	Stereo s(2, std::vector<float>(LEN));
	for (size_t i = 0; i < LEN; ++i) {
		const double t = std::fmod(double(i) / double(FS), HIT_PERIOD);
		s[0][i] = s[1][i] = bed[i] + (t < HIT_LEN ? hit[i] : 0.0f);
	}
	return s;
}

// The level of the hits against that of the bed between them, dB, both read after SKIP.
double hit_bed_contrast_db(const Stereo& s)
{
	double hit = 0;
	double bed = 0;
	for (size_t i = SKIP; i < s[0].size(); ++i) {
		const double t = std::fmod(double(i) / double(FS), HIT_PERIOD);
		const double e = double(s[0][i]) * double(s[0][i]) + double(s[1][i]) * double(s[1][i]);
		if (t >= 0.01 && t < HIT_LEN) {
			hit += e;
		} else if (t >= HIT_PERIOD - 0.15) {
			bed += e;
		}
	}
	// the two windows are 40 ms and 150 ms long in each period
	return 10.0 * std::log10(std::max(hit / 0.04, 1e-30) / std::max(bed / 0.15, 1e-30));
}

const int NBR_OCT = 10;  // octaves centred on 31.25 Hz .. 16 kHz

// Power in each octave, both channels, averaged over Hann windows of 8192 samples with half
// overlap from sample `from` on (dB, arbitrary reference: only differences are read).
std::vector<double> octaves_db(const Stereo& s, size_t from)
{
	const size_t win = 8192;
	std::vector<double> band(NBR_OCT, 0.0);
	std::vector<std::complex<double>> spec(win);
	for (const std::vector<float>& c : s) {
		for (size_t pos = from; pos + win <= c.size(); pos += win / 2) {
			for (size_t i = 0; i < win; ++i) {
				const double w = 0.5 - 0.5 * std::cos(2.0 * testsupport::PI * double(i) / double(win));
				spec[i] = std::complex<double>(double(c[pos + i]) * w, 0.0);
			}
			testsupport::fft(spec);
			for (size_t k = 1; k < win / 2; ++k) {
				const double f = double(k) * double(FS) / double(win);
				const int b = int(std::floor(std::log2(f / 31.25) + 0.5));
				if (b >= 0 && b < NBR_OCT) {
					band[size_t(b)] += std::norm(spec[k]);
				}
			}
		}
	}
	for (double& e : band) {
		e = 10.0 * std::log10(std::max(e, 1e-30));
	}
	return band;
}

Stereo render(const rizi::ProgramSlot& prog, const Stereo& in)
{
	testsupport::EffectRig rig;
	EXPECT_EQ(0, rig.start(FS, 2));
	rig.apply_program(prog);
	rig.settle();
	Stereo out;
	rig.process(in, out, 512);
	return out;
}

// What a program's name or description promises.
enum Promise : unsigned {
	WIDENS = 1,  // side/mid up on drums and on wide pink noise
	ECHOES = 2,  // audible 20 ms after a tone burst
	DRONES = 4,  // audible 100 ms and 500 ms after a tone burst
	GENTLE = 8,  // no octave of pink noise changed by more than 6 dB
	GATES = 16,  // the bed between loud hits cut, and the highs of drums kept
};

struct Named {
	const char* bank;
	const char* name;
	unsigned promise;
};

const Named PROMISE_ARR[] = {
	{"default_preset_bank", "Clean Slate", GENTLE},
	{"default_preset_bank", "Four-Band Glue", GENTLE},  // "gentle saturation ... for buses"
	{"default_preset_bank", "Feedback Drone", DRONES},
	{"default_preset_bank", "Mid/Side Widener", WIDENS},
	{"default_preset_bank", "Gated Stutter", GATES},
	{"static_presets", "Panel Clean", GENTLE},
	{"static_presets", "Panel Breath", GENTLE},
	{"static_presets", "Panel Wide", WIDENS},
	{"static_presets", "Panel Echo", ECHOES},
};

// Thresholds, each with its reason:
// - side/mid must rise by at least 1 dB, about the smallest change of level one hears;
const double WIDEN_MIN_DB = 1.0;
// - peaks stay 0.5 dB below full scale, so the program does not clip at the renderer's output;
const double PEAK_MAX_DBFS = -0.5;
// - a tail counts as audible when it is within 30 dB of the burst's own level: with the burst
//   played at 80 dB SPL the tail is at 50 dB SPL or more, plainly above a quiet room (the
//   programs without feedback leave 60 dB and more below the burst 20 ms after it);
const double TAIL_MIN_DB = -30.0;
// - a gate cuts the bed between the hits by at least 20 dB more than the hits themselves;
const double GATE_MIN_DB = 20.0;
// - and keeps the drums' three highest octaves (4, 8 and 16 kHz) within 12 dB of the change
//   of the whole, so that it does not mostly low-pass.
const double HIGHS_MAX_DB = 12.0;
// - a gentle program changes no octave by more than 6 dB: a plain tilt of the tone, where the
//   programs that shape the sound take 15 dB and more off an octave;
const double GENTLE_MAX_DB = 6.0;
// - silence in, silence out: a program with that much feedback does not start on its own.
const double SILENT_MAX_DBFS = -100.0;

struct Measured {
	double width_drums = 0;  // side/mid out - in, dB
	double width_pink = 0;
	double peak_pink = 0;  // dBFS, pink noise and wide pink noise at -18 dBFS RMS
	double silent = 0;  // dBFS, before the burst
	double tail_20ms = 0;  // dB against the burst's own output level
	double tail_100ms = 0;
	double tail_500ms = 0;
	double gate = 0;  // contrast out - in, dB
	double highs = 0;  // drums: the worst of 4, 8, 16 kHz against the change of the whole, dB
	double octave = 0;  // pink noise: the largest change of one octave, dB (signed)
};

Measured measure(const rizi::ProgramSlot& prog)
{
	Measured m;
	const Stereo pink = pink_pair();
	const Stereo pink_out = render(prog, pink);
	m.peak_pink = peak_db(pink_out, SKIP);
	const std::vector<double> oct_in = octaves_db(pink, SKIP);
	const std::vector<double> oct_out = octaves_db(pink_out, SKIP);
	for (int b = 0; b < NBR_OCT; ++b) {
		const double d = oct_out[size_t(b)] - oct_in[size_t(b)];
		if (std::fabs(d) > std::fabs(m.octave)) {
			m.octave = d;
		}
	}

	const Stereo wide = wide_pink();
	const Stereo wide_out = render(prog, wide);
	m.width_pink = side_mid_db(wide_out, SKIP) - side_mid_db(wide, SKIP);
	m.peak_pink = std::max(m.peak_pink, peak_db(wide_out, SKIP));

	const Stereo dr = drums();
	const Stereo dr_out = render(prog, dr);
	const size_t dr_from = at(0.5);
	m.width_drums = side_mid_db(dr_out, dr_from) - side_mid_db(dr, dr_from);
	const std::vector<double> d_in = octaves_db(dr, dr_from);
	const std::vector<double> d_out = octaves_db(dr_out, dr_from);
	const double whole = rms_db(dr_out, dr_from) - rms_db(dr, dr_from);
	m.highs = 1e9;
	for (int b = NBR_OCT - 3; b < NBR_OCT; ++b) {
		m.highs = std::min(m.highs, d_out[size_t(b)] - d_in[size_t(b)] - whole);
	}

	const Stereo burst_out = render(prog, tone_burst());
	const double end = BURST_START + BURST_LEN;
	const double burst = rms_db(burst_out, at(end - 0.1), at(end));
	m.silent = rms_db(burst_out, at(0.1), at(BURST_START));
	m.tail_20ms = rms_db(burst_out, at(end + 0.02), at(end + 0.04)) - burst;
	m.tail_100ms = rms_db(burst_out, at(end + 0.1), at(end + 0.12)) - burst;
	m.tail_500ms = rms_db(burst_out, at(end + 0.5), at(end + 0.52)) - burst;

	const Stereo hits = hits_over_bed();
	m.gate = hit_bed_contrast_db(render(prog, hits)) - hit_bed_contrast_db(hits);
	return m;
}

}  // namespace

TEST(FactoryProgramLevel, PinkNoiseComesOutWithinThreeDecibelsOfItsInput)
{
	const Stereo in = pink_pair();
	const double in_db = rms_db(in, SKIP);
	for (const char* bank_name : BANK_ARR) {
		const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank(bank_name);
		for (int p = 0; p < bank.get_nbr_prog(); ++p) {
			const Stereo out = render(bank[p], in);
			const double diff = rms_db(out, SKIP) - in_db;
			std::printf("%-20s %-22s %+6.2f dB\n", bank_name, bank[p].get_name(), diff);
			EXPECT_LE(std::fabs(diff), TOL_DB)
				<< bank_name << " program " << p << " \"" << bank[p].get_name() << "\" plays " << diff
				<< " dB from its input";
		}
	}
}

// One program per case: each stays well inside the time a case may take.
struct Case {
	int bank;
	int prog;
};

const int NBR_PROG = 12;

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

class FactoryProgramPromise : public ::testing::TestWithParam<Case> {};

TEST_P(FactoryProgramPromise, DoesWhatItsNameSays)
{
	const char* const bank_name = BANK_ARR[GetParam().bank];
	const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank(bank_name);
	ASSERT_LT(GetParam().prog, bank.get_nbr_prog());
	const rizi::ProgramSlot& prog = bank[GetParam().prog];
	const std::string name = prog.get_name();
	const Measured m = measure(prog);
	std::printf("%-22s (dB) w.drum %+.1f w.pink %+.1f peak %+.1f silent %+.1f tail20 %+.1f tail100 %+.1f "
	            "tail500 %+.1f gate %+.1f highs %+.1f octave %+.1f\n",
	            name.c_str(), m.width_drums, m.width_pink, m.peak_pink, m.silent, m.tail_20ms, m.tail_100ms,
	            m.tail_500ms, m.gate, m.highs, m.octave);
	unsigned promise = 0;
	for (const Named& n : PROMISE_ARR) {
		if (std::strcmp(n.bank, bank_name) == 0 && n.name == name) {
			promise = n.promise;
		}
	}
	const std::string who = "\"" + name + "\"";
	// High Quality belongs to the instance: choosing a program cannot turn it on.
	EXPECT_EQ(std::string::npos, name.find("HQ")) << who << " promises High Quality";
	EXPECT_LT(m.peak_pink, PEAK_MAX_DBFS) << who << " reaches full scale on pink noise at -18 dBFS RMS";
	if ((promise & WIDENS) != 0) {
		EXPECT_GE(m.width_drums, WIDEN_MIN_DB) << who << ": side/mid on drums";
		EXPECT_GE(m.width_pink, WIDEN_MIN_DB) << who << ": side/mid on wide pink noise";
	}
	if ((promise & (ECHOES | DRONES)) != 0) {
		EXPECT_LT(m.silent, SILENT_MAX_DBFS) << who << " sounds with silence in";
	}
	if ((promise & ECHOES) != 0) {
		EXPECT_GE(m.tail_20ms, TAIL_MIN_DB) << who << ": 20 ms after a tone burst";
	}
	if ((promise & DRONES) != 0) {
		EXPECT_GE(m.tail_100ms, TAIL_MIN_DB) << who << ": 100 ms after a tone burst";
		EXPECT_GE(m.tail_500ms, TAIL_MIN_DB) << who << ": 500 ms after a tone burst";
	}
	if ((promise & GENTLE) != 0) {
		EXPECT_LE(std::fabs(m.octave), GENTLE_MAX_DB) << who << ": an octave of pink noise";
	}
	if ((promise & GATES) != 0) {
		EXPECT_GE(m.gate, GATE_MIN_DB) << who << ": the bed between the hits";
		EXPECT_GE(m.highs, -HIGHS_MAX_DB) << who << ": the highs of drums";
	}
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryProgramPromise, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
							 char k[64];
							 std::snprintf(k, sizeof(k), "%s_%02d", BANK_ARR[i.param.bank], i.param.prog);
							 return std::string(k);
						 });

// Every promise names a program of its bank, so a renamed program is still measured, and each
// bank has the programs the cases above measure.
TEST(FactoryProgramPromises, NameProgramsThatExist)
{
	for (const char* bank_name : BANK_ARR) {
		const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank(bank_name);
		EXPECT_EQ(NBR_PROG, bank.get_nbr_prog()) << bank_name;
		for (const Named& n : PROMISE_ARR) {
			if (std::strcmp(n.bank, bank_name) != 0) {
				continue;
			}
			bool found = false;
			for (int p = 0; p < bank.get_nbr_prog(); ++p) {
				found = found || n.name == std::string(bank[p].get_name());
			}
			EXPECT_TRUE(found) << bank_name << " has no program \"" << n.name << "\"";
		}
	}
}
