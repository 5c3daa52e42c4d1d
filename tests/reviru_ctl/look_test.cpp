// Every control drawn with the editor's artwork through the window's tiles, each scene written
// to a PNG file (VORTIGAN_CTL_PICTURE_DIR) to look at, with checks on what the pixels must
// show.
#include "reviru_ctl/CtlTestKit.h"

#include "effect/gui/GuiPicTable.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/FontFactory.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PictureMultiply.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/TextBox.h"
#include "lib/reviru/VuMeterLed.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace reviru;
using namespace ctl_test;

namespace {

// Opaque and uniform on purpose: drawn() tests pixels for an exact match with it, and energy()
// sums from different places can be compared because the ground under them is the same. One
// untouched pixel adds 40 + 44 + 52 = 136 to energy().
const AlphaRGB kBackdrop = [] {
	AlphaRGB c;
	c.r = 40;
	c.g = 44;
	c.b = 52;
	c.a = 255;
	return c;
}();

// The window over a plain backdrop; pictures and the font from the build's bundle.
class Look : public ::testing::Test {
protected:
	// Members are initialised in the order of their declaration, so backdrop_pixels is already
	// filled when backdrop_data receives its pointer.
	Look()
	: window(Coord2D(440, 300))
	, backdrop_pixels(size_t(440 * 300), kBackdrop)
	, backdrop_data(Coord2D(440, 300), backdrop_pixels.data())
	{
		// This must come before the first call of pic() or font(), which load their resources on
		// demand.
		testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
		backdrop.set_data(backdrop_data);
		background.set_picture(backdrop);
		background.refresh_coord(Coord2D(0, 0));
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		root.refresh_coord(Coord2D(0, 0));
		window.open(&window);
	}
	~Look() override
	{
		// The window is declared before the background and the root group, so it is destroyed
		// after them; closing it here comes while both still exist.
		window.close();
		// The resource manager is a single shared instance, so it is reset here rather than
		// carried over into the next test.
		sys::ResourceManager::use_instance().reset_for_tests();
	}

	// Loads a picture on its first use and serves it from the map afterwards. The entries sit
	// behind unique_ptr and none is removed, so a returned reference stays valid until the fixture
	// goes, which is later than the controls local to a test body.
	const Picture& pic(const std::string& name)
	{
		auto it = pic_map.find(name);
		if (it == pic_map.end()) {
			auto entry = std::make_unique<Entry>();
			entry->data.reset(PicDataFactory::get_instance().create(name.c_str()));
			entry->pic.set_data(*entry->data);
			it = pic_map.emplace(name, std::move(entry)).first;
		}
		return it->second->pic;
	}
	Coord2D size_of(const std::string& name)
	{
		const Rect& box = pic(name).get_box();
		return Coord2D(box.get_width(), box.get_height());
	}

	// Created at the first call and then shared; the fixture owns it, so it outlives the text
	// boxes of a test.
	const FontInterface& font()
	{
		if (!font_ptr) {
			font_ptr.reset(FontFactory::get_instance().create("font_08"));
		}
		return *font_ptr;
	}

	// The box holds just the size, starting at 0,0, and the relative coordinate holds the
	// position. The root group sits at 0,0, so pos is also the window position that presses and
	// pixel checks use. Controls placed later are drawn over earlier ones, and each test has to
	// erase what it placed.
	void place(ControlInterface& c, Coord2D pos, Coord2D size)
	{
		c.set_box(Rect(0, 0, size.x, size.y));
		c.set_rel_coord(pos);
		root.push_back(c);
		root.refresh_coord(Coord2D(0, 0));
	}

	// Repaints the entire window before writing the file, so the pixel checks that follow a save
	// see the current state of the controls. A failed write is reported with its error text, and
	// the test goes on to its pixel checks.
	void save(const std::string& name)
	{
		window.invalidate_window();
		window.paint();
		// The result is ignored because the directory usually exists already; if it could not be
		// made, the check on save_png reports it.
		mkdir(VORTIGAN_CTL_PICTURE_DIR, 0755);
		const std::string path = std::string(VORTIGAN_CTL_PICTURE_DIR) + "/" + name + ".png";
		std::string error;
		EXPECT_TRUE(window.use_screen().save_png(path, &error)) << error;
	}
	// Reads what the last paint left on the screen; a control changed since then does not show
	// here until the next paint.
	const AlphaRGB& at(int x, int y) { return window.use_screen().get_pixel(x, y); }
	// A plain unweighted sum from 0 to 765, enough to tell two renderings apart.
	static int luma(const AlphaRGB& c) { return int(c.r) + int(c.g) + int(c.b); }
	// Alpha is left out: the checks are about the visible colour.
	static bool same(const AlphaRGB& a, const AlphaRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
	// Whether any pixel of the area differs from the backdrop.
	bool drawn(const Rect& r)
	{
		// The right and bottom edges are excluded, so Rect(20, 20, 80, 32) covers 60 by 12 pixels.
		for (int y = r.y1; y < r.y2; ++y) {
			for (int x = r.x1; x < r.x2; ++x) {
				if (!same(at(x, y), kBackdrop)) {
					return true;
				}
			}
		}
		return false;
	}
	// Sum of luma over an area.
	long energy(const Rect& r)
	{
		long sum = 0;
		for (int y = r.y1; y < r.y2; ++y) {
			for (int x = r.x1; x < r.x2; ++x) {
				sum += luma(at(x, y));
			}
		}
		return sum;
	}

	// The picture refers to the data set into it, so data is declared first and therefore
	// destroyed last.
	struct Entry {
		std::unique_ptr<PicDataInterface> data;
		Picture pic;
	};

	// Starting at 10 s leaves room to set earlier times, as PushButtons does to give its presses
	// different ages.
	ManualClock clock{10.0};
	reviru_test::TestWindow window;
	std::vector<AlphaRGB> backdrop_pixels;
	PicData24 backdrop_data;
	Picture backdrop;
	BackgroundItem background;
	CtrlGroupItem root;
	std::map<std::string, std::unique_ptr<Entry>> pic_map;
	std::unique_ptr<FontInterface> font_ptr;
};

}  // namespace

// Five push buttons pressed 30 ms apart show five phases of the press animation at once; then
// the two-frame "All" button at rest, pressed, and disabled.
TEST_F(Look, PushButtons)
{
	PushButton spot[5];
	const Coord2D spot_size = size_of("spot00");
	for (int k = 0; k < 5; ++k) {
		spot[k].set_nbr_button_frames(5);
		for (int i = 0; i < 5; ++i) {
			spot[k].set_button_pic(i, pic("spot0" + std::to_string(i)));
		}
		spot[k].set_transition_time(0.2);
		place(spot[k], Coord2D(20 + 30 * k, 20), spot_size);
	}
	// The clock steps backwards through the loop, so the first button is pressed at 10.00 s and
	// the last at 9.88 s. Each press lands 5 pixels inside its button.
	for (int k = 0; k < 5; ++k) {
		clock.set_time(10.0 - 0.03 * k);
		window.press(Coord2D(25 + 30 * k, 25));
	}
	clock.set_time(10.0);
	window.tick_all();
	// Back at 10.0 s the presses are 0, 0.03, 0.06, 0.09 and 0.12 s old, out of a transition of
	// 0.2 s. The frames climb to the last one, 4, and the oldest press is already on its way back
	// at 3.
	const int expected_frame[5] = {1, 2, 3, 4, 3};
	for (int k = 0; k < 5; ++k) {
		EXPECT_EQ(spot[k].get_cur_frame_index(), expected_frame[k]) << k;
	}

	PushButton all[3];
	const Coord2D all_size = size_of("all00");
	for (int k = 0; k < 3; ++k) {
		all[k].set_nbr_button_frames(2);
		all[k].set_button_pic(0, pic("all00"));
		all[k].set_button_pic(1, pic("all01"));
		all[k].set_transition_time(0.2);
		all[k].set_disabled_transparency(0.3f);
		place(all[k], Coord2D(20 + 40 * k, 60), all_size);
	}
	// Buttons start at x = 20, 60 and 100, so this hits the middle one and leaves the first at
	// rest as the reference.
	window.press(Coord2D(62, 65));
	// The clock has not moved since the press, but a tick at age 0 is enough to leave the resting
	// frame, as the first spot button showed with frame 1.
	window.tick(all[1].get_timer_id());
	all[2].disable();
	save("push_buttons");

	for (int k = 0; k < 5; ++k) {
		EXPECT_TRUE(drawn(Rect(Coord2D(20 + 30 * k, 20), Coord2D(20 + 30 * k, 20) + spot_size))) << k;
	}
	// Rest, pressed and disabled "All" buttons all differ.
	const Rect r0(Coord2D(20, 60), Coord2D(20, 60) + all_size);
	// The shifts of 40 and 80 are the steps used when placing the buttons; the resting one is
	// compared with each of the other two.
	const long e0 = energy(r0);
	const long e1 = energy(r0 + Coord2D(40, 0));
	const long e2 = energy(r0 + Coord2D(80, 0));
	EXPECT_NE(e0, e1);
	EXPECT_NE(e0, e2);
	// The buttons are locals while the root group belongs to the fixture, so they are taken out
	// before they go out of scope.
	for (auto& b : spot) root.erase(b);
	for (auto& b : all) root.erase(b);
}

// Shows flip-flops in their two settled states, and one caught in the middle of its transition.
// The ff_spec_in pair and the half-transparent switch are there for the eye, in the saved picture;
// the checks cover the others.
TEST_F(Look, FlipFlops)
{
	FlipFlop mem[2];
	FlipFlop spec[2];
	FlipFlop spot[3];
	for (int k = 0; k < 2; ++k) {
		mem[k].set_button_pic(0, pic("mem00"));
		mem[k].set_button_pic(1, pic("mem01"));
		// The loop index doubles as the value: the left one is off at 0, the right one on at 1.
		mem[k].set_val_auto(k, 0);
		place(mem[k], Coord2D(20 + 30 * k, 20), size_of("mem00"));
		spec[k].set_button_pic(0, pic("ff_spec_in_0"));
		spec[k].set_button_pic(1, pic("ff_spec_in_1"));
		spec[k].set_val_auto(k, 0);
		place(spec[k], Coord2D(20 + 30 * k, 50), size_of("ff_spec_in_0"));
	}
	// The parameter switch: off, half way through switching on, on at half transparency.
	for (int k = 0; k < 3; ++k) {
		spot[k].set_nbr_button_frames(5);
		for (int i = 0; i < 5; ++i) {
			spot[k].set_button_pic(i, pic("spot0" + std::to_string(i)));
		}
		spot[k].set_transition_time(0.2);
		place(spot[k], Coord2D(100 + 30 * k, 20), size_of("spot00"));
	}
	window.press(Coord2D(135, 25));
	// The press came at 10.0 s, so 0.1 s of the 0.2 s transition has passed, which is frame 2 of 0
	// to 4.
	clock.set_time(10.1);
	window.tick(spot[1].get_timer_id());
	EXPECT_EQ(spot[1].get_cur_frame_index(), 2);
	// Set by value instead of by a press, so it needs no tick to be shown as on.
	spot[2].set_val_auto(1.0, 0);
	spot[2].set_transparency(0.5f);
	save("flip_flops");

	const Coord2D mem_size = size_of("mem00");
	EXPECT_NE(energy(Rect(Coord2D(20, 20), Coord2D(20, 20) + mem_size)),
	          energy(Rect(Coord2D(50, 20), Coord2D(50, 20) + mem_size)));
	const Coord2D spot_size = size_of("spot00");
	const long off = energy(Rect(Coord2D(100, 20), Coord2D(100, 20) + spot_size));
	const long mid = energy(Rect(Coord2D(130, 20), Coord2D(130, 20) + spot_size));
	EXPECT_NE(off, mid);
	for (auto& f : mem) root.erase(f);
	for (auto& f : spec) root.erase(f);
	for (auto& f : spot) root.erase(f);
}

// Text layout is checked by looking for untouched backdrop where no glyph may fall, then an edit
// is run on the tempo box through the window's line editor.
TEST_F(Look, TextBoxes)
{
	const long colours[3] = {0xE03030, 0xC0C0C0, 0x40E040};
	const TextFrame::Justification just[3] = {TextFrame::Justification_LEFT, TextFrame::Justification_CENTER,
	                                          TextFrame::Justification_RIGHT};
	TextBox box[3];
	for (int k = 0; k < 3; ++k) {
		box[k].set_font(font());
		box[k].set_text_hot_point(Coord2D(0, 0));
		box[k].set_frame_size(Coord2D(120, 12));
		box[k].set_justification(just[k]);
		box[k].set_font_color(colours[k]);
		box[k].set_text(k == 0 ? "Tempo 120.00" : k == 1 ? "Centred -12.5 dB"
		                                                 : "Right 4.00 kHz");
		// The rows start at y = 20, 40 and 60 and are 12 high, which gives the 20 to 32 and 60 to
		// 72 bands checked below.
		place(box[k], Coord2D(20, 20 + 20 * k), Coord2D(120, 12));
	}
	// The editor's tempo field: an editable box under its reflection; a box with a picture
	// masking part of its text; one without a font (only its background).
	TextBox tempo;
	tempo.set_font(font());
	tempo.set_frame_size(Coord2D(40, 12));
	tempo.set_justification(TextFrame::Justification_CENTER);
	tempo.set_font_color(0xFF3030);
	tempo.set_text("1234567");
	// Needed for the press near the end of the test, which has to begin an edit.
	tempo.set_editable_flag(true);
	tempo.set_legend("Tempo :");
	place(tempo, Coord2D(180, 20), Coord2D(40, 12));
	PictureAdd tempo_reflect;
	tempo_reflect.set(pic("tempo_reflect"));
	place(tempo_reflect, Coord2D(182, 21), size_of("tempo_reflect"));
	TextBox masked;
	masked.set_font(font());
	masked.set_frame_size(Coord2D(60, 12));
	masked.set_font_color(0xC0C0C0);
	masked.set_text("Masked text");
	masked.set_mask(pic("spot04"));
	place(masked, Coord2D(240, 20), Coord2D(60, 12));
	TextBox bare;
	bare.set_text("never seen");
	bare.set_background(pic("all00"));
	place(bare, Coord2D(180, 50), Coord2D(40, 12));
	save("text_boxes");

	EXPECT_TRUE(drawn(Rect(20, 20, 80, 32)));
	EXPECT_FALSE(drawn(Rect(100, 20, 140, 32)));  // left-justified: the right end stays clear
	EXPECT_FALSE(drawn(Rect(20, 60, 40, 72)));  // right-justified: the left end stays clear
	EXPECT_TRUE(drawn(Rect(100, 60, 140, 72)));
	EXPECT_TRUE(drawn(Rect(180, 20, 220, 32)));
	// The bare box shows its background picture and nothing over it.
	const Coord2D all_size = size_of("all00");
	EXPECT_TRUE(drawn(Rect(Coord2D(180, 50), Coord2D(180, 50) + all_size)));
	// Runs from the right edge of the picture to 10 pixels beyond the box, so any text drawn
	// without a font would be caught here.
	EXPECT_FALSE(drawn(Rect(180 + all_size.x, 50, 230, 62)));

	window.press(Coord2D(190, 25));
	// An assertion that stops the test, because the next line reads element 0.
	ASSERT_EQ(window.use_line_editor().begin_zone_arr.size(), 1u);
	// The edit zone is the box of the control in window coordinates: 180 + 40 and 20 + 12.
	EXPECT_EQ(window.use_line_editor().begin_zone_arr[0], Rect(180, 20, 220, 32));
	window.use_line_editor().finish("98.25", true);
	EXPECT_STREQ(tempo.get_text(), "98.25");
	save("text_boxes_edited");
	for (auto& b : box) root.erase(b);
	root.erase(tempo);
	root.erase(tempo_reflect);
	root.erase(masked);
	root.erase(bare);
}

TEST_F(Look, PictureControlsAndLeds)
{
	// The distortion-type display with type 5 showing, under the screen mask's matrix.
	PicLayer disto;
	// The 112 pictures are read from consecutive table entries starting here, so the table has to
	// keep them together and in order. A negative index means the name was not found.
	const int first = GuiPicTable::find_pic("pldist_000");
	ASSERT_GE(first, 0);
	for (int k = 0; k < 112; ++k) {
		disto.add_pic(pic(GuiPicTable::_pic_ref_arr[first + k].name), 1.0f);
	}
	disto.set_single_pic(5);
	place(disto, Coord2D(20, 20), size_of("pldist_000"));

	// The display area: its screen mask as a layer, the matrix multiplied into it,
	// the reflection added over the top.
	PicLayer screen;
	screen.add_pic(pic("screen_mask"), 1.0f);
	place(screen, Coord2D(20, 150), size_of("screen_mask"));
	// Multiplying and adding work on the pixels already painted, so the order of placing matters:
	// mask, then matrix, then reflection.
	PictureMultiply matrix;
	matrix.set(pic("matrix"));
	place(matrix, Coord2D(24, 154), size_of("matrix"));
	PictureAdd reflect;
	reflect.set(pic("reflect"));
	place(reflect, Coord2D(20, 150), size_of("reflect"));

	// Band limiter LEDs at levels 0, 0.02, 0.2 and 1; input LEDs.
	const double level[4] = {0.0, 0.02, 0.2, 1.0};
	VuMeterLed band[4];
	VuMeterLed input[4];
	const Coord2D band_size = size_of("backlight00");
	for (int k = 0; k < 4; ++k) {
		band[k].set_graduation_pic(pic("backlight00"));
		band[k].set_led_pic(pic("backlight01"));
		// The levels are set by hand, so the scene does not depend on ticks.
		band[k].select_built_in_timer(false);
		band[k].set_val_auto(level[k], 0);
		place(band[k], Coord2D(180 + 30 * k, 20), band_size);
		input[k].set_led_pic(pic("vl_in"));
		input[k].select_built_in_timer(false);
		input[k].set_val_auto(level[k], 0);
		place(input[k], Coord2D(180 + 12 * k, 100), size_of("vl_in"));
	}
	save("pictures_and_leds");

	EXPECT_TRUE(drawn(Rect(Coord2D(20, 20), Coord2D(20, 20) + size_of("pldist_000"))));
	// Brighter with every level.
	long previous = -1;
	for (int k = 0; k < 4; ++k) {
		const long e = energy(Rect(Coord2D(180 + 30 * k, 20), Coord2D(180 + 30 * k, 20) + band_size));
		EXPECT_GT(e, previous) << k;
		previous = e;
	}
	// At level 0 only the graduation shows; the input LED, which has none, shows nothing.
	EXPECT_FALSE(drawn(Rect(Coord2D(180, 100), Coord2D(180, 100) + size_of("vl_in"))));
	// The fourth input LED, at 180 + 12 * 3, has level 1.
	EXPECT_TRUE(drawn(Rect(Coord2D(216, 100), Coord2D(216, 100) + size_of("vl_in"))));

	// Another type on the display.
	const long before = energy(Rect(Coord2D(20, 20), Coord2D(20, 20) + size_of("pldist_000")));
	disto.set_single_pic(40);
	// Painted without invalidate_window(), unlike in save(), so the new picture appears only if
	// set_single_pic() itself asked for the repaint.
	window.paint();
	EXPECT_NE(energy(Rect(Coord2D(20, 20), Coord2D(20, 20) + size_of("pldist_000"))), before);

	root.erase(disto);
	root.erase(screen);
	root.erase(matrix);
	root.erase(reflect);
	for (auto& m : band) root.erase(m);
	for (auto& m : input) root.erase(m);
}
