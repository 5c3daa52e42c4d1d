/*
 * Supports picture tests by sharing one loaded set-up, locating and decoding identity marks in
 * rendered pixels, and driving controls in a small window. The window photographs its bare
 * background before any control is placed, and both comparison methods measure later paintings
 * against that shot. Time moves only through the manual clock, so timers advance when a test ticks
 * them.
 */
#include "effect_gui_setup/PictureKit.h"

#include "effect_gui_setup/EditorKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace setup_test {

GuiSetup& use_loaded_setup()
{
	static GuiSetup* setup_ptr = nullptr;
	static int generation = -1;
	if (setup_ptr == nullptr || generation != g_resource_generation) {
		// References handed out before a reload dangle from here on, so fetch the set-up again
		// rather than keep one.
		delete setup_ptr;
		point_resources_at_bundle();
		generation = g_resource_generation;
		setup_ptr = new GuiSetup;
		EXPECT_EQ(0, setup_ptr->load_rsc());
	}
	return *setup_ptr;
}

bool read_mark(const reviru::RenderingBufferMem& buf, const reviru::Coord2D& pos, int& series, int& frame)
{
	const reviru::Coord2D size = buf.get_size();
	// The whole mark must fit in one row, because decode gets only the address of its first pixel.
	if (pos.x < 0 || pos.y < 0 || pos.x + GuiPicIdentity::MARK_LEN > size.x || pos.y >= size.y) {
		return false;
	}
	return GuiPicIdentity::decode(&buf.get_pixel(pos.x, pos.y).b, series, frame);
}

reviru::Coord2D mark_pos(long index, const reviru::Coord2D& org)
{
	const int series = GuiPicTable::find_series_of_pic(int(index));
	const GuiPicIdentity::Place place = GuiPicIdentity::get_place(series);
	const GuiPicRef& ref = GuiPicTable::_pic_ref_arr[index];
	// With the mark at (5, 3) in the picture, hot point (2, 1) and org (100, 100), the result is
	// (103, 102).
	return org + reviru::Coord2D(place.x - ref.hot_x, place.y - ref.hot_y);
}

SmallWindow::SmallWindow(const reviru::Coord2D& size)
: window(size)
{
	background.set_picture(use_loaded_setup().get_pic("bkg"));
	background.refresh_coord(reviru::Coord2D(0, 0));
	window.set_background_root(background);
	window.set_ctrl_group_root(root);
	root.refresh_coord(reviru::Coord2D(0, 0));
	window.open(nullptr);
	window.invalidate_window();
	window.paint();
	_bkg_shot.reset(new reviru::RenderingBufferMem(size));
	for (int y = 0; y < size.y; ++y) {
		for (int x = 0; x < size.x; ++x) {
			_bkg_shot->set_pixel(x, y, window.use_screen().get_pixel(x, y));
		}
	}
}

bool SmallWindow::shows_background(const reviru::Coord2D& org, const reviru::Rect& box)
{
	for (int y = box.y1; y < box.y2; ++y) {
		for (int x = box.x1; x < box.x2; ++x) {
			const reviru::AlphaRGB& a = window.use_screen().get_pixel(org.x + x, org.y + y);
			const reviru::AlphaRGB& b = _bkg_shot->get_pixel(org.x + x, org.y + y);
			// Alpha is ignored; only visible colour counts.
			if (a.r != b.r || a.g != b.g || a.b != b.b) {
				return false;
			}
		}
	}
	return true;
}

long SmallWindow::sum_over_background(const reviru::Coord2D& org, const reviru::Rect& box)
{
	long sum = 0;
	for (int y = box.y1; y < box.y2; ++y) {
		for (int x = box.x1; x < box.x2; ++x) {
			const reviru::AlphaRGB& a = window.use_screen().get_pixel(org.x + x, org.y + y);
			const reviru::AlphaRGB& b = _bkg_shot->get_pixel(org.x + x, org.y + y);
			sum += std::labs(long(a.r) - long(b.r)) + std::labs(long(a.g) - long(b.g)) + std::labs(long(a.b) - long(b.b));
		}
	}
	return sum;
}

SmallWindow::~SmallWindow()
{
	// The tests own the controls, so they are only detached here. One declared after the window
	// dies first and needs remove() beforehand.
	while (root.get_nbr_controls() > 0) {
		root.erase(0);
	}
	window.close();
}

void SmallWindow::place(reviru::ControlInterface& control, const reviru::Coord2D& pos)
{
	control.set_rel_coord(pos);
	root.push_back(control);
	root.refresh_coord(root.get_coord());
}

int SmallWindow::run_until_idle(int n, double dt)
{
	for (int i = 0; i < n; ++i) {
		// Tested before the clock moves, so an idle window returns 0 with its time unchanged.
		if (window.get_timer_list().empty()) {
			return i;
		}
		clock.advance(dt);
		window.tick_all();
	}
	return n;
}

void SmallWindow::run_ticks(int n, double dt)
{
	for (int i = 0; i < n; ++i) {
		clock.advance(dt);
		window.tick_all();
	}
}

std::string picture_dir()
{
	// mkdir creates the last level only, and its failure on an existing directory is harmless.
	const std::string dir = VORTIGAN_SETUP_PICTURE_DIR;
	::mkdir(dir.c_str(), 0755);
	return dir;
}

}  // namespace setup_test
