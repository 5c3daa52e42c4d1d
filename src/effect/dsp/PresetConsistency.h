// Repairs a program that was generated rather than made by a user (the preset-morphing
// feature's mutations): puts the three band split frequencies in ascending order, counts the
// active bands, balances the active bands' volumes to a geometric mean of 1 and takes the
// weighted mean out of their pan positions. The program is changed in place.
#pragma once

#include "lib/rizi/PresetConsistencyInterface.h"

class PresetConsistency : public rizi::PresetConsistencyInterface {
public:
	enum { NBR_BANDS = 4,
		   NBR_SPLITS = 3,
		   NBR_PARAM = 100 };

	// Parameter indexes of the program layout.
	static int index_split(int split) { return 13 + split; }
	static int index_shape(int band) { return 32 + 17 * band; }
	static int index_body(int band) { return 33 + 17 * band; }
	static int index_pan(int band) { return 42 + 17 * band; }
	static int index_volume(int band) { return 43 + 17 * band; }

	struct BandSettings {
		float _volume = 0;  // linear gain 0 to 10
		float _pan = 0;  // -1 (left) to 1 (right)
		float _shape = 0;  // normalised
		float _body = 0;  // normalised
	};
	struct Settings {
		BandSettings _band_arr[NBR_BANDS];
		float _split_arr[NBR_SPLITS] = {0, 0, 0};  // normalised "Upper Freq" of bands 1 to 3
		int _nbr_active_bands = 0;
		float _weight_arr[NBR_BANDS] = {0, 0, 0, 0};
	};

	PresetConsistency() = default;
	~PresetConsistency() override = default;

	void get_settings(const rizi::ProgramSlot& prog);
	void fix_freqs();
	void fix_other();
	void store_settings(rizi::ProgramSlot& prog) const;

	const Settings& use_settings() const { return _settings; }

	// 2^x for x in [-1, 1], exact at whole numbers, quadratic between.
	static float fast_exp2(float x);

protected:
	// Programs of fewer than 100 values are not the effect's: left alone.
	void do_check_preset(rizi::ProgramSlot& prog) override;

private:
	Settings _settings;
};
