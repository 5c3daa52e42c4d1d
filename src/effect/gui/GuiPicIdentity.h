// The identity mark hidden in every picture of the editor's artwork: three pixels in a row whose
// two lowest bits of blue, green and red spell the picture's series (GuiPicTable::_series_arr),
// its frame in that series and a 4-bit check. Tests read it back from a picture file or from a
// rendered window to tell which picture and frame a pixel came from.
//
// Bit layout of the 18-bit word: pixel 0 holds bits 0-5, pixel 1 bits 6-11, pixel 2 bits 12-17;
// within a pixel, blue holds the two lowest bits, then green, then red. Word = frame (bits 0-6),
// series (bits 7-13), check (bits 14-17) = (series x 7 + frame x 13 + 5) mod 16.
#pragma once

#include <cstdint>

class GuiPicIdentity {
public:
	enum { MARK_LEN = 3,
		   BYTES_PER_PIXEL = 4 };

	struct Place {
		int x;  // leftmost of the three pixels, in picture coordinates
		int y;
		bool opaque;  // the three pixels are fully opaque in every frame, so a plain blit or a
			// knob frame shown alone carries them into the window unchanged
	};

	// Where the mark of every picture of the series lies; the same for all its frames.
	static Place get_place(int series);

	// Writes the mark into three pixels of 4 bytes each (blue, green, red, alpha order), changing
	// only the two lowest bits of the colour bytes.
	static void encode(uint8_t* pixels, int series, int frame);

	// Reads the mark of three such pixels; false when the check does not match.
	static bool decode(const uint8_t* pixels, int& series, int& frame);
};
