#pragma once

namespace dsp {

// Tells, sample by sample, when a signal crosses a level in a chosen direction.
// A sample exactly on the level counts as a crossing both when the level is
// reached and when it is left.
class CrossingDetector {
public:
	CrossingDetector() = default;
	virtual ~CrossingDetector() = default;

	float level = 0.0f;
	bool falling = true;
	bool rising = true;
	float previous = 0.0f;  // previous input minus level

	void set_level(float l)
	{
		previous = previous + level - l;
		level = l;
	}
	void set_dir(bool rising_, bool falling_)
	{
		rising = rising_;
		falling = falling_;
	}
	void clear_buffers() { previous = 0.0f; }

	bool process_sample(float x)
	{
		const float d = x - level;
		const float p = previous;
		previous = d;
		if (!(d * p <= 0.0f)) {
			return false;
		}
		if (d > p) {
			return rising;
		}
		if (d < p) {
			return falling;
		}
		return false;
	}
};

}  // namespace dsp
