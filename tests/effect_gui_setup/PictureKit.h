// The set-up's pictures loaded once for the suites that only need pictures, a small window to
// place controls in, and readers of the artwork's identity marks in rendered pixels.
#pragma once

#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"
#include "effect/gui/GuiSetup.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "reviru_tree/TestWindow.h"

#include <memory>
#include <string>

namespace setup_test {

// Loaded on first use from the build's bundle, and again after the resource cache started
// afresh; shared by the tests of the program.
GuiSetup& use_loaded_setup();

// Series and frame of the mark whose first pixel is at pos of the buffer; false when the three
// pixels hold no valid mark (or lie outside).
bool read_mark(const reviru::RenderingBufferMem& buf, const reviru::Coord2D& pos, int& series, int& frame);

// Where the mark of picture index lands when the picture is drawn with its hot point on org.
reviru::Coord2D mark_pos(long index, const reviru::Coord2D& org);

// A window over the editor's background picture with one group at (0, 0), open, for single
// controls.
class SmallWindow {
public:
	explicit SmallWindow(const reviru::Coord2D& size = reviru::Coord2D(400, 400));
	~SmallWindow();

	// Whether the box at org shows the background alone.
	bool shows_background(const reviru::Coord2D& org, const reviru::Rect& box);
	// How far the box at org lies from the background: absolute differences of the three
	// colours, summed.
	long sum_over_background(const reviru::Coord2D& org, const reviru::Rect& box);

	// Places the control at pos and lays the group out.
	void place(reviru::ControlInterface& control, const reviru::Coord2D& pos);
	void remove(reviru::ControlInterface& control) { root.erase(control); }
	// Ticks every timer until none runs (at most n rounds); returns the rounds.
	int run_until_idle(int n = 1000, double dt = 0.03);
	void run_ticks(int n, double dt = 0.03);

	reviru::ManualClock clock{2000.0};
	reviru_test::TestWindow window;
	reviru::BackgroundItem background;
	reviru::CtrlGroupItem root;

private:
	std::unique_ptr<reviru::RenderingBufferMem> _bkg_shot;
};

std::string picture_dir();

}  // namespace setup_test
