// A render starts on an effect that has settled at its settings, as a host that loaded the
// project long before it plays gives it: no swell of the effect's start glides at the top.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

const uint32_t RATE = 44100;

std::vector<float> sine(double freq, double amp, double secs)
{
	std::vector<float> v(size_t(secs * RATE));
	for (size_t i = 0; i < v.size(); ++i) {
		v[i] = float(amp * std::sin(2 * M_PI * freq * double(i) / RATE));
	}
	return v;
}

double peak(const std::vector<float>& x, size_t from, size_t to)
{
	double p = 0;
	for (size_t i = from; i < std::min(to, x.size()); ++i) {
		p = std::max(p, double(std::fabs(x[i])));
	}
	return p;
}

}  // namespace

TEST_F(RenderE2E, TheMusicStartsOnASettledEffect)
{
	// A clean program passes a sine at its level: every 10 ms of the first 100 ms peaks
	// within 0.5 dB of the sine's steady peak (the start glides of the split frequencies,
	// distortion controls and input stage put a swell of up to +4 dB there).
	for (const double freq : {1000.0, 220.0}) {
		SCOPED_TRACE(freq);
		const std::vector<float> s = sine(freq, 0.5, 1.0);
		write_float_wav(p("sine.wav"), RATE, {s, s});
		const Result r = run({p("sine.wav"), p("out.wav"), "-q", "-p", "Panel Clean"});
		ASSERT_EQ(r.code, 0) << r.out;
		render::AudioData d;
		ASSERT_EQ(render::read_audio_file(d, p("out.wav")), "");
		ASSERT_EQ(d.get_nbr_frames(), int64_t(s.size()));
		for (const std::vector<float>& c : d._chn) {
			const double steady = peak(c, RATE / 2, RATE * 9 / 10);
			ASSERT_GT(steady, 0.25);
			const size_t win = RATE / 100;
			for (size_t k = 0; k < 10; ++k) {
				const double db = 20 * std::log10(peak(c, k * win, (k + 1) * win) / steady);
				EXPECT_LT(std::fabs(db), 0.5) << "at " << k * 10 << " ms: " << db << " dB";
			}
		}
	}
}

TEST_F(RenderE2E, TheMusicStartsAsAfterALongLeadIn)
{
	// The first 50 ms of a render are those the same music gives after 2 s more of silence,
	// within -60 dB of its peak: every glide toward the settings has ended when the music
	// starts. High Quality's distortion controls glide for 0.4 s. Programs without random
	// distortions, whose state follows the silence's length.
	const struct {
		uint32_t rate;
		const char* program;
		bool hq;
	} case_arr[] = {
		{44100, "Panel Grit", true},
		{8000, "Panel Grit", true},
		{96000, "Panel Tube Stack", true},
		{22050, "Panel Tube Stack", false},
		{192000, "Panel Grit", false},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(std::string(c.program) + " at " + std::to_string(c.rate) + " Hz" + (c.hq ? " in High Quality" : ""));
		// The lead-in is whole host blocks, so the music's blocks are the same in both renders.
		const size_t lead = size_t(std::llround(2.0 * c.rate / 512.0)) * 512;
		std::vector<float> music(c.rate / 5);
		for (size_t i = 0; i < music.size(); ++i) {
			music[i] = float(0.5 * std::sin(2 * M_PI * 220.0 * double(i) / c.rate));
		}
		std::vector<float> led(lead, 0.0f);
		led.insert(led.end(), music.begin(), music.end());
		write_float_wav(p("music.wav"), c.rate, {music, music});
		write_float_wav(p("led.wav"), c.rate, {led, led});
		render::AudioData out[2];
		const char* const name_arr[2][2] = {{"music.wav", "music_out.wav"}, {"led.wav", "led_out.wav"}};
		for (int k = 0; k < 2; ++k) {
			std::vector<std::string> args = {p(name_arr[k][0]), p(name_arr[k][1]), "-q", "-p", c.program};
			if (c.hq) {
				args.push_back("--hq");
			}
			const Result r = run(args);
			ASSERT_EQ(r.code, 0) << r.out;
			ASSERT_EQ(render::read_audio_file(out[k], p(name_arr[k][1])), "");
			ASSERT_EQ(out[k]._chn.size(), 2u);
		}
		const size_t win = c.rate / 20;
		for (size_t ch = 0; ch < 2; ++ch) {
			const std::vector<float>& a = out[0]._chn[ch];
			const std::vector<float>& b = out[1]._chn[ch];
			ASSERT_EQ(b.size(), lead + a.size());
			double diff = 0;
			double top = 0;
			for (size_t i = 0; i < win; ++i) {
				diff = std::max(diff, double(std::fabs(a[i] - b[lead + i])));
				top = std::max(top, double(std::fabs(b[lead + i])));
			}
			ASSERT_GT(top, 0.1);
			EXPECT_LT(diff, 1e-3 * top) << "channel " << ch << ": " << 20 * std::log10(diff / top) << " dB";
		}
	}
}

// The silence before the music lasts a quarter of a second (as long as the slowest start glide
// of these settings, 0.1 s, and 0.15 s more); the host's clock then stands where it would after
// a second. Panel Chaos's third band, "Odd Random Walk", draws a random length for each stretch
// it averages, in silence too, so the state it starts the music in follows from the length of
// the silence. Its output alone (the other bands muted) for a fixed input is held against a
// fingerprint taken with that silence: the RMS of each 10 ms, within 0.5 dB. A silence of
// another length (a second, the clock's lead, with the two swapped) gives another random walk,
// 1 to 15 dB off in most windows. The effect's bits are the same in every build (see
// tests/bitexact); after a deliberate change of the silence or of the effect's sound, take the
// new fingerprint from the failure's message.
TEST_F(RenderE2E, TheSilenceBeforeTheMusicLastsAQuarterOfASecond)
{
	const double fingerprint_db[] = {-36.32, -33.31, -33.53, -33.57, -31.07, -43.42, -37.59, -32.53, -32.43, -39.87, -36.17, -34.63};
	const size_t nbr_win = std::size(fingerprint_db);
	const size_t win = RATE / 100;
	std::vector<float> in = sine(220.0, 0.5, double(nbr_win * win) / RATE);
	const std::vector<float> high = sine(5000.0, 0.2, double(nbr_win * win) / RATE);
	for (size_t i = 0; i < in.size(); ++i) {
		in[i] += high[i];
	}
	write_float_wav(p("in.wav"), RATE, {in});
	const Result r = run({p("in.wav"), p("out.wav"), "-q", "-p", "Panel Chaos", "-s", "B1 Mute=On", "-s", "B2 Mute=On"});
	ASSERT_EQ(r.code, 0) << r.out;
	render::AudioData d;
	ASSERT_EQ(render::read_audio_file(d, p("out.wav")), "");
	ASSERT_EQ(d._chn.size(), 1u);
	ASSERT_EQ(d.get_nbr_frames(), int64_t(nbr_win * win));
	std::string measured;
	size_t nbr_off = 0;
	for (size_t k = 0; k < nbr_win; ++k) {
		double energy = 0;
		for (size_t i = k * win; i < (k + 1) * win; ++i) {
			energy += double(d._chn[0][i]) * d._chn[0][i];
		}
		const double db = 10 * std::log10(std::max(energy / double(win), 1e-20));
		char txt[32];
		std::snprintf(txt, sizeof(txt), "%s%.2f", k == 0 ? "" : ", ", db);
		measured += txt;
		nbr_off += (std::fabs(db - fingerprint_db[k]) > 0.5) ? 1 : 0;
	}
	EXPECT_EQ(nbr_off, 0u) << "the RMS of each 10 ms (dB): " << measured;
}
