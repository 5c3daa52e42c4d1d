// A render starts on an effect that has settled at its settings, as a host that loaded the
// project long before it plays gives it: no swell of the effect's start glides at the top.
#include "RenderRun.h"
#include "tools/render/AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
