// The panels drawn with the bundle's artwork into the window's screen and saved as PNG files
// to look at (build folder: tests/effect_gui_setup/pictures/): the whole editor of these
// panels with a selected parameter in the edit strip, the tempo spin and box, an automation
// mark and a faded-in select ring, and enlarged crops of the strip and the tempo panel.
#include "effect_gui_setup/EditorKit.h"
#include "effect_gui_setup/PictureKit.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/SideClick.h"
#include "lib/reviru/TextBox.h"

#include <gtest/gtest.h>

#include <string>

using reviru::Coord2D;
using reviru::Rect;
using setup_test::EditorRig;
using setup_test::KnobBundle;

namespace {

// The zone of the screen enlarged n times, into path.
void save_crop(reviru::RenderingBufferMem& screen, const Rect& zone, int n, const std::string& path)
{
	reviru::RenderingBufferMem out(Coord2D(zone.get_width() * n, zone.get_height() * n));
	for (int y = 0; y < zone.get_height() * n; ++y) {
		for (int x = 0; x < zone.get_width() * n; ++x) {
			out.set_pixel(x, y, screen.get_pixel(zone.x1 + x / n, zone.y1 + y / n));
		}
	}
	std::string err;
	EXPECT_TRUE(out.save_png(path, &err)) << err;
}

// Whether the zone holds pixels of the text colour (the red of the editor's texts).
bool has_red_text(reviru::RenderingBufferMem& screen, const Rect& zone)
{
	for (int y = zone.y1; y < zone.y2; ++y) {
		for (int x = zone.x1; x < zone.x2; ++x) {
			const reviru::AlphaRGB& c = screen.get_pixel(x, y);
			if (c.r > 160 && c.g < 110 && c.b < 110) {
				return true;
			}
		}
	}
	return false;
}

}  // namespace

TEST(PanelPictures, EditorWithoutHostTempo)
{
	const std::string dir = setup_test::picture_dir();
	EditorRig rig(0.0);
	KnobBundle& pre = rig.gui.add_knob(8, GuiSetup::PotType_PRE_DISTO);
	rig.gui.add_knob(3, GuiSetup::PotType_MASTER_VOL);
	rig.gui.add_knob(4, GuiSetup::PotType_TRIM);
	KnobBundle& gain = rig.gui.add_knob(34, GuiSetup::PotType_GAIN);
	rig.gui.add_knob(66, GuiSetup::PotType_SHAPE);
	rig.gui.add_knob(36, GuiSetup::PotType_BIAS);

	// The gain knob's ring beside it, faded in.
	reviru::SideClick ring;
	ASSERT_TRUE(rig.gui.gui_setup.setup_pot(gain._control, ring, GuiSetup::PotType_GAIN));
	ring.set_rel_coord(GuiConstants::get_param_ctrl_pos(34) + GuiSetup::get_select_offset(GuiSetup::PotType_GAIN));
	rig.gui.top.push_back(ring);
	rig.gui.top.refresh_child_coord();

	// Pre Disto automated by the host (mark 1), the gain knob touched last.
	rig.gui.set_control_top_layer_pic(8, 1);
	rig.gui.set_control_top_layer_pic(36, 2);
	rig.click(gain._control.get_coord() + Coord2D(28, 28));
	for (int i = 0; i < 20; ++i) {
		rig.clock.advance(0.03);
		rig.window.tick_all();
	}
	rig.window.press(EditorRig::win(Coord2D(124, 75)) + Coord2D(20, 6));
	rig.window.use_line_editor().finish("133.5", true);
	rig.window.release(EditorRig::win(Coord2D(124, 75)) + Coord2D(20, 6));
	rig.window.invalidate_window();
	rig.window.paint();

	reviru::RenderingBufferMem& screen = rig.window.use_screen();
	std::string err;
	EXPECT_TRUE(screen.save_png(dir + "/editor_panels.png", &err)) << err;
	save_crop(screen, Rect(100, 36, 420, 80), 3, dir + "/edit_strip_and_tempo_x3.png");
	save_crop(screen, Rect(90, 110, 230, 220), 3, dir + "/pre_disto_marked_x3.png");
	save_crop(screen, Rect(100, 320, 230, 460), 3, dir + "/gain_ring_x3.png");

	// The strip shows the gain's name, value and unit; the tempo box its tempo.
	EXPECT_TRUE(has_red_text(screen, Rect(189, 53, 299, 65)));
	EXPECT_TRUE(has_red_text(screen, Rect(259, 53, 367, 65)));
	EXPECT_TRUE(has_red_text(screen, Rect(116, 66, 156, 78)));
	EXPECT_EQ(std::string("133.50"), rig.gui.tempo.use_text_box().get_text());
	EXPECT_TRUE(pre._control.is_top_layer_enabled());

	rig.gui.top.erase(ring);
}

// The information panel is the setup button: it draws nothing, its face is the background's.
// The face's light icon lies within the button's click zone, which a press opens the setup
// menu in. To look at: the panel enlarged with the click zone framed in green.
TEST(PanelPictures, SetupButtonOverItsFace)
{
	const std::string dir = setup_test::picture_dir();
	EditorRig rig;
	rig.window.invalidate_window();
	rig.window.paint();
	reviru::RenderingBufferMem& screen = rig.window.use_screen();
	const reviru::PushButton& button = rig.gui.info.use_setup_button();
	const Rect zone = button.get_box() + button.get_coord();

	auto light = [&](int x, int y) {
		const reviru::AlphaRGB& c = screen.get_pixel(x, y);
		return c.r > 120 && c.g > 120 && c.b > 120;
	};
	int nbr_inside = 0;
	int nbr_outside = 0;
	for (int y = zone.y1 - 2; y < zone.y2 + 2; ++y) {
		for (int x = zone.x1 - 2; x < zone.x2 + 2; ++x) {
			if (light(x, y)) {
				(zone.contains(Coord2D(x, y)) ? nbr_inside : nbr_outside) += 1;
			}
		}
	}
	EXPECT_GT(nbr_inside, 20);
	EXPECT_EQ(0, nbr_outside);

	// The zone's corners open the menu, the pixels just beside them do not.
	const int before = rig.window.use_test_menu().nbr_begin;
	for (const Coord2D& p : {Coord2D(zone.x1, zone.y1), Coord2D(zone.x2 - 1, zone.y2 - 1)}) {
		rig.click(p);
	}
	EXPECT_EQ(before + 2, rig.window.use_test_menu().nbr_begin);
	for (const Coord2D& p : {Coord2D(zone.x1 - 1, zone.y1), Coord2D(zone.x2, zone.y2 - 1), Coord2D(zone.x1, zone.y2)}) {
		rig.click(p);
	}
	EXPECT_EQ(before + 2, rig.window.use_test_menu().nbr_begin);

	reviru::RenderingBufferMem framed(screen.get_size());
	for (int y = 0; y < screen.get_size().y; ++y) {
		for (int x = 0; x < screen.get_size().x; ++x) {
			framed.set_pixel(x, y, screen.get_pixel(x, y));
		}
	}
	reviru::AlphaRGB green;
	green.r = 40;
	green.g = 220;
	green.b = 60;
	green.a = 255;
	for (int x = zone.x1 - 1; x <= zone.x2; ++x) {
		framed.set_pixel(x, zone.y1 - 1, green);
		framed.set_pixel(x, zone.y2, green);
	}
	for (int y = zone.y1 - 1; y <= zone.y2; ++y) {
		framed.set_pixel(zone.x1 - 1, y, green);
		framed.set_pixel(zone.x2, y, green);
	}
	save_crop(framed, Rect(40, 30, 180, 100), 4, dir + "/info_panel_setup_zone_x4.png");
}

TEST(PanelPictures, EditorWithHostTempoNothingSelected)
{
	const std::string dir = setup_test::picture_dir();
	EditorRig rig(1.0);
	rig.gui.add_knob(34, GuiSetup::PotType_GAIN);
	rig.window.invalidate_window();
	rig.window.paint();
	reviru::RenderingBufferMem& screen = rig.window.use_screen();
	std::string err;
	EXPECT_TRUE(screen.save_png(dir + "/editor_host_tempo.png", &err)) << err;
	save_crop(screen, Rect(100, 36, 420, 80), 3, dir + "/host_tempo_strip_x3.png");
	EXPECT_FALSE(has_red_text(screen, Rect(189, 53, 367, 65)));
	EXPECT_TRUE(has_red_text(screen, Rect(116, 66, 156, 78)));
}
