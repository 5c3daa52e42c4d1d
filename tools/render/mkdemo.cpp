// Writes the short stereo test file that the README's render command plays through the
// effect: a plucked arpeggio, a sine sweep and a few noise hits, made with the project's own
// test-signal generators.
#include "lib/quarnel/dsp/GenWhiteNoiseFast.h"
#include "lib/quarnel/dsp/SweepingSin.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int FS = 44100;

void add_note(render::AudioData& d, double freq, double start_s, double len_s, float level, float pan)
{
	const int32_t start = int32_t(start_s * FS);
	const int32_t len = int32_t(len_s * FS);
	std::vector<float> tone(static_cast<size_t>(len));
	quarnel::dsp::SweepingSin(FS, freq, freq).generate(tone.data(), len);
	std::vector<float> octave(static_cast<size_t>(len));
	quarnel::dsp::SweepingSin(FS, freq * 2, freq * 2).generate(octave.data(), len);
	for (int32_t i = 0; i < len && start + i < int32_t(d._chn[0].size()); ++i) {
		const float env = level * std::exp(-6.0f * float(i) / float(FS)) * std::min(1.0f, float(i) / 64.0f);
		const float s = env * (tone[size_t(i)] + 0.3f * octave[size_t(i)]);
		d._chn[0][size_t(start + i)] += s * (1.0f - pan);
		d._chn[1][size_t(start + i)] += s * (1.0f + pan);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: mkdemo OUTPUT.wav\n");
		return 2;
	}
	render::AudioData d;
	d._sample_rate = FS;
	const int32_t total = 4 * FS;
	d._chn.assign(2, std::vector<float>(size_t(total), 0.0f));

	// Arpeggio of A minor over two seconds.
	const double notes[] = {110.0, 130.81, 164.81, 220.0, 261.63, 329.63, 261.63, 164.81};
	for (int k = 0; k < 8; ++k) {
		add_note(d, notes[k], 0.25 * k, 0.6, 0.35f, (k % 2 == 0) ? -0.3f : 0.3f);
	}

	// Sweep from 40 Hz to 8 kHz during the third second.
	std::vector<float> sweep(static_cast<size_t>(FS));
	quarnel::dsp::SweepingSin(FS, 40.0, 8000.0).generate(sweep.data(), FS);
	for (int32_t i = 0; i < FS; ++i) {
		const float env = 0.3f * std::min(1.0f, std::min(float(i), float(FS - i)) / 2000.0f);
		d._chn[0][size_t(2 * FS + i)] += env * sweep[size_t(i)];
		d._chn[1][size_t(2 * FS + i)] += env * sweep[size_t(i)];
	}

	// Four noise hits in the last second.
	quarnel::dsp::GenWhiteNoiseFast noise;
	noise.set_rough_level(0.25f, quarnel::dsp::GenWhiteNoiseFast::Mode_BIPOLAR);
	std::vector<float> burst(static_cast<size_t>(FS / 4));
	for (int k = 0; k < 4; ++k) {
		noise.process_block(burst.data(), int32_t(burst.size()));
		const int32_t start = 3 * FS + k * (FS / 4);
		for (size_t i = 0; i < burst.size(); ++i) {
			const float env = std::exp(-30.0f * float(i) / float(FS));
			d._chn[0][size_t(start) + i] += env * burst[i];
			d._chn[1][size_t(start) + i] += env * burst[i] * 0.8f;
		}
	}

	const std::string err = render::write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_PCM_24, argv[1]);
	if (!err.empty()) {
		std::fprintf(stderr, "mkdemo: %s\n", err.c_str());
		return 1;
	}
	return 0;
}
