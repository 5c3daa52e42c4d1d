// In-place conversion of a stereo pair between left/right and mid/side; the
// 0.5 keeps a centred signal at its level in the mid channel.
#pragma once

class BandMidSideModule {
public:
	BandMidSideModule() = default;
	virtual ~BandMidSideModule() = default;

	void process_block_lr_to_ms(float* left, float* right, long n);
	void process_block_ms_to_lr(float* mid, float* side, long n);
};
