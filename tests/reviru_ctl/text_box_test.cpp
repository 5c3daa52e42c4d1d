// Text box: where the text prints and where the line editor opens, the edit's round trip
// through the window, presses on boxes that cannot be edited, repaints, a box without a font.
#include "reviru_ctl/CtlTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/FontInterface.h"
#include "lib/reviru/TextBox.h"

#include <gtest/gtest.h>

#include <memory>

using namespace reviru;
using namespace ctl_test;

namespace {

// 128 glyphs of 2 x 8 pixels that record where they are drawn.
class ProbeFont : public FontInterface {
public:
	// The bitmap is 256 x 9, one row more than the glyph height. The marker function gives 0, 0,
	// 1, 1, 0, 0 and so on along x, so its value changes every 2 columns, which cuts the 256
	// columns into 128 glyphs.
	explicit ProbeFont(Log& log)
	: FontInterface(Coord2D(256, 9))
	, _log(log)
	{
		build_char_list([](int x) { return (x / 2) % 2; });
	}

	void blit_char(const Rect& src, const Coord2D& dst, RenderingBufferInterface&, long colour) const override
	{
		// Only the first glyph since the last clear() adds "text" to the log, so a whole string
		// counts as one entry. A test that expects "text" has to call clear() before it draws, or
		// glyphs recorded earlier suppress the entry.
		if (dst_arr.empty()) {
			_log.push_back("text");
		}
		src_arr.push_back(src);
		dst_arr.push_back(dst);
		colour_arr.push_back(colour);
	}

	void clear() const
	{
		src_arr.clear();
		dst_arr.clear();
		colour_arr.clear();
	}

	// Mutable because blit_char() is const in the font interface and still has to record. The
	// three arrays grow together: the same index describes the same glyph.
	mutable std::vector<Rect> src_arr;
	mutable std::vector<Coord2D> dst_arr;
	mutable std::vector<long> colour_arr;

private:
	// The same log the picture probes write to, so one list shows text and pictures in drawing
	// order.
	Log& _log;
};

// The box covers (100, 50) to (160, 62), and the frame, moved by the hot point, (96, 48) to (156,
// 60). The point "inside" lies in both. The font is a fixture member, so it outlives the boxes,
// which are locals of the tests.
class TextBoxTest : public WindowFixture {
protected:
	TextBoxTest()
	: font(log)
	{}

	// The usual box: hot point (4, 2), frame 60 x 12, at (100, 50).
	void set_up(TextBox& box)
	{
		box.set_font(font);
		box.set_text_hot_point(Coord2D(4, 2));
		box.set_frame_size(Coord2D(60, 12));
		box.set_text("AB");
	}

	ProbeFont font;
	const Coord2D pos{100, 50};
	const Coord2D inside{110, 55};
};

}  // namespace

TEST_F(TextBoxTest, EditorZoneAndTextPlaceFollowTheHotPoint)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	box.set_legend("Tempo :");
	Placed placed(root, box, pos, Coord2D(60, 12));

	// Drops glyphs from earlier drawing, so that the two entries checked below come from this draw
	// alone.
	font.clear();
	draw_log();
	// The frame's top-left corner at (96, 48): the first glyph starts there.
	ASSERT_EQ(font.dst_arr.size(), 2u);
	EXPECT_EQ(font.dst_arr[0], Coord2D(96, 48));
	// The second glyph starts one glyph width further: 96 + 2 = 98.
	EXPECT_EQ(font.dst_arr[1], Coord2D(98, 48));

	EXPECT_EQ(window.press(inside), 1);
	const reviru_test::TestLineEditor& editor = window.use_line_editor();
	ASSERT_EQ(editor.begin_zone_arr.size(), 1u);
	// The editor gets the frame, not the control's box: 100 - 4 = 96 and 50 - 2 = 48 for the
	// corner, then 96 + 60 = 156 and 48 + 12 = 60.
	EXPECT_EQ(editor.begin_zone_arr[0], Rect(96, 48, 156, 60));
	EXPECT_EQ(editor.begin_text_arr[0], "AB");
	EXPECT_TRUE(box.is_editing());
}

TEST_F(TextBoxTest, RequestCarriesTextZoneLegendAndTarget)
{
	// A group that answers the request itself.
	class Recorder : public reviru_test::FakeGroup {
	public:
		// Gives the chosen answer to a text input request and 0 to anything else, so the test
		// decides whether the edit is accepted.
		int send_message(MessageInterface& msg) override
		{
			if (auto* m = dynamic_cast<TextInputRequest*>(&msg)) {
				target = m->get_target();
				text = m->get_text();
				zone = m->get_zone();
				legend = m->get_legend();
				return answer;
			}
			return 0;
		}
		MessageHandlerInterface* target = nullptr;
		std::string text;
		Rect zone;
		std::string legend;
		int answer = 0;
	} recorder;
	TextBox box;
	set_up(box);
	box.set_legend("Name :");
	recorder.push_back(box, true);
	box.refresh_coord(pos);

	recorder.answer = 5;
	// The group's answer comes back unchanged, and a value other than 0 leaves the box idle.
	EXPECT_EQ(box.begin_editing(), 5);
	EXPECT_FALSE(box.is_editing());
	recorder.answer = 0;
	EXPECT_EQ(box.begin_editing(), 0);
	EXPECT_TRUE(box.is_editing());
	// The box names itself as the target, which is where the finished text is to be sent.
	EXPECT_EQ(recorder.target, static_cast<MessageHandlerInterface*>(&box));
	EXPECT_EQ(recorder.text, "AB");
	EXPECT_EQ(recorder.zone, Rect(96, 48, 156, 60));
	EXPECT_EQ(recorder.legend, "Name :");
	recorder.erase(box);
}

TEST_F(TextBoxTest, ValidatedEditReplacesTheTextAndTellsTheListeners)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	EventListener listener;
	box.set_listener(&listener);
	Placed placed(root, box, pos, Coord2D(60, 12));

	window.press(inside);
	// Forgets repaints up to this point, so that only those caused by the end of the edit are
	// counted.
	window.zone_arr.clear();
	EXPECT_EQ(window.use_line_editor().finish("120.5", true), 0);
	EXPECT_STREQ(box.get_text(), "120.5");
	EXPECT_FALSE(box.is_editing());
	EXPECT_EQ(listener.id_arr, std::vector<long>{2});
	EXPECT_EQ(listener.data_arr, std::vector<void*>{nullptr});
	// The repaint covers the control's own box, not the editor zone, which is shifted by the hot
	// point.
	EXPECT_EQ(window.zone_arr, std::vector<Rect>{Rect(100, 50, 160, 62)});

	// A cancelled edit changes nothing and sends nothing.
	window.press(inside);
	window.zone_arr.clear();
	window.use_line_editor().finish("zzz", false);
	EXPECT_STREQ(box.get_text(), "120.5");
	EXPECT_FALSE(box.is_editing());
	EXPECT_EQ(listener.id_arr.size(), 1u);
	EXPECT_TRUE(window.zone_arr.empty());

	// An answer while idle only clears the flag.
	TextInputFinished late("late", true);
	EXPECT_EQ(box.send_message(late), 0);
	EXPECT_STREQ(box.get_text(), "120.5");
	EXPECT_EQ(listener.id_arr.size(), 1u);
}

// A listener of event 2 may open the next edit at once.
TEST_F(TextBoxTest, ListenerMayStartANewEditFromEventTwo)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	EventListener listener;
	listener.on_event = [&](long id, void*) {
		if (id == 2) {
			// Runs inside the handling of the previous answer. The box must leave its editing
			// state before it sends event 2; clearing it afterwards would wipe out the edit
			// started here.
			box.begin_editing();
		}
	};
	box.set_listener(&listener);
	Placed placed(root, box, pos, Coord2D(60, 12));
	window.press(inside);
	window.use_line_editor().finish("1", true);
	EXPECT_TRUE(box.is_editing());
	EXPECT_EQ(window.use_line_editor().begin_text_arr.size(), 2u);
	window.use_line_editor().finish("2", true);
	EXPECT_TRUE(box.is_editing());
	// Breaks the chain: with the callback in place, each validated edit opens another.
	listener.on_event = nullptr;
	window.use_line_editor().finish("3", true);
	EXPECT_FALSE(box.is_editing());
	EXPECT_STREQ(box.get_text(), "3");
}

TEST_F(TextBoxTest, PressesThatAreNotHandled)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	EventListener listener;
	box.set_listener(&listener);
	Placed placed(root, box, pos, Coord2D(60, 12));
	const reviru_test::TestLineEditor& editor = window.use_line_editor();

	box.disable();
	EXPECT_EQ(window.press(inside), 0);
	box.enable();
	EXPECT_EQ(window.release(inside), 0);
	EXPECT_TRUE(editor.begin_text_arr.empty());
	EXPECT_EQ(window.press(inside), 1);
	EXPECT_EQ(window.press(inside), 0);  // during the edit
	EXPECT_EQ(editor.begin_text_arr.size(), 1u);
	// A press on an editable box goes to the editor, so the listeners get no event 1, and no event
	// 2 comes before the edit is validated.
	EXPECT_TRUE(listener.id_arr.empty());
}

TEST_F(TextBoxTest, PressOnABoxThatCannotBeEditedGoesToTheListeners)
{
	// The editable flag is never set here, and a new box is not editable.
	TextBox box;
	set_up(box);
	EventListener listener;
	MouseClick* click_ptr = nullptr;
	listener.on_event = [&](long, void* data_ptr) { click_ptr = static_cast<MouseClick*>(data_ptr); };
	box.set_listener(&listener);
	Placed placed(root, box, pos, Coord2D(60, 12));

	EXPECT_EQ(window.press(inside, 2), 1);
	EXPECT_EQ(listener.id_arr, std::vector<long>{1});
	ASSERT_NE(click_ptr, nullptr);
	EXPECT_TRUE(window.use_line_editor().begin_text_arr.empty());
	box.disable();
	EXPECT_EQ(window.press(inside), 0);
	EXPECT_EQ(listener.id_arr.size(), 1u);
}

// The window refuses: the box stays idle and the press still counts.
TEST_F(TextBoxTest, RefusedRequestLeavesTheBoxIdle)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	Placed placed(root, box, pos, Coord2D(60, 12));
	window.use_line_editor().begin_answer = -1;
	EXPECT_EQ(window.press(inside), 1);
	EXPECT_FALSE(box.is_editing());
	window.use_line_editor().begin_answer = 0;
	// A refusal leaves nothing behind that blocks the next press.
	EXPECT_EQ(window.press(inside), 1);
	EXPECT_TRUE(box.is_editing());
}

// Hiding the box during an edit asks the editor to stop; the answer (not validated) ends it.
TEST_F(TextBoxTest, HidingStopsTheEdit)
{
	TextBox box;
	set_up(box);
	box.set_editable_flag(true);
	EventListener listener;
	box.set_listener(&listener);
	Placed placed(root, box, pos, Coord2D(60, 12));
	window.press(inside);
	ASSERT_TRUE(window.use_line_editor().is_running());
	root.erase(box);
	EXPECT_FALSE(window.use_line_editor().is_running());
	EXPECT_EQ(window.use_line_editor().nbr_stop, 1);
	EXPECT_FALSE(box.is_editing());
	EXPECT_STREQ(box.get_text(), "AB");
	EXPECT_TRUE(listener.id_arr.empty());
	// Puts the box back in the group, as it was when "placed" was made, before the scope ends.
	root.push_back(box);
}

// Destroyed during an edit while still in its group: the edit is stopped first, so the
// editor's answer never reaches the box, and the box's listeners hear nothing of it.
TEST_F(TextBoxTest, DestroyedDuringAnEditStopsIt)
{
	// Declared before the box, so the group is still alive when the box is destroyed inside it.
	reviru_test::FakeGroup group(&window);
	auto listener = std::make_unique<EventListener>();
	auto box = std::make_unique<TextBox>();
	set_up(*box);
	box->set_editable_flag(true);
	box->set_listener(listener.get());
	box->set_box(Rect(0, 0, 60, 12));
	group.push_back(*box, true);
	ASSERT_EQ(box->begin_editing(), 0);
	ASSERT_TRUE(window.use_line_editor().is_running());
	// The listener goes before the box, so the box must not call it while stopping the edit.
	listener.reset();
	box.reset();
	EXPECT_FALSE(window.use_line_editor().is_running());
	EXPECT_EQ(window.use_line_editor().nbr_stop, 1);
}

TEST_F(TextBoxTest, ColourAndRepaints)
{
	TextBox box;
	Placed placed(root, box, pos, Coord2D(60, 12));
	const std::vector<Rect> one{Rect(100, 50, 160, 62)};

	box.set_font_color(255, 42, 43);
	// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 255, 42, 43 packs to 0xFF2A2B,
	// the value given to the other box below.
	EXPECT_EQ(box.get_font_color(), (255L << 16) | (42L << 8) | 43L);
	TextBox other;
	other.set_font_color(0xFF2A2BL);
	EXPECT_EQ(other.get_font_color(), box.get_font_color());

	window.zone_arr.clear();
	ProbePic picture(log, "pic");
	box.set_font(font);
	box.set_text_hot_point(Coord2D(1, 1));
	box.set_background(picture.pic);
	box.set_mask(picture.pic);
	box.set_editable_flag(true);
	box.set_legend("x");
	// These setters leave the repaint to the caller, unlike set_text() and the three setters in
	// the loop.
	EXPECT_TRUE(window.zone_arr.empty());
	box.set_text("now");
	EXPECT_EQ(window.zone_arr, one);
	// One setter a turn, with the list cleared first, so each must ask for exactly one repaint.
	// The area stays the full 60 x 12 box even after the frame shrinks to 10 x 10.
	for (int i = 0; i < 3; ++i) {
		window.zone_arr.clear();
		if (i == 0) box.set_frame_size(Coord2D(10, 10));
		if (i == 1) box.set_justification(TextFrame::Justification_RIGHT);
		if (i == 2) box.set_font_color(0x123456L);
		EXPECT_EQ(window.zone_arr, one) << i;
	}
	EXPECT_EQ(box.get_frame_size(), Coord2D(10, 10));
	EXPECT_EQ(box.get_justification(), TextFrame::Justification_RIGHT);
	// A null text is accepted and reads back as an empty string.
	box.set_text(nullptr);
	EXPECT_STREQ(box.get_text(), "");
}

TEST_F(TextBoxTest, DrawsBackgroundTextMaskInOrderAndNoTopLayer)
{
	TextBox box;
	set_up(box);
	box.set_font_color(0x00FF00L);
	ProbePic background(log, "bg");
	ProbePic mask(log, "mask");
	ProbePic layer(log, "layer");
	box.set_background(background.pic);
	box.set_mask(mask.pic);
	// The same calls make a push button draw its top layer; the text box ignores them when
	// drawing, so "layer" must not appear in the log.
	box.enable_top_layer(true);
	box.set_top_layer_nbr_pic(1);
	box.set_top_layer_pic(0, layer.pic);
	box.set_cur_top_layer_pic(0);
	Placed placed(root, box, pos, Coord2D(60, 12));
	font.clear();
	EXPECT_EQ(draw_log(), (Log{"bg", "text", "mask"}));
	EXPECT_EQ(font.colour_arr.front(), 0x00FF00L);
	// The picture is drawn in the box's coordinates: the drawn area, (0, 0) to (200, 120), less
	// the position (100, 50).
	EXPECT_EQ(background.data.last_rect, Rect(-100, -50, 100, 70));
}

// No font set: the box draws its pictures and no text.
TEST_F(TextBoxTest, WithoutAFontNothingIsPrinted)
{
	// set_up() is not used because it would install the font.
	TextBox box;
	box.set_frame_size(Coord2D(60, 12));
	box.set_text("no font");
	ProbePic background(log, "bg");
	box.set_background(background.pic);
	Placed placed(root, box, pos, Coord2D(60, 12));
	EXPECT_EQ(box.get_font(), nullptr);
	EXPECT_EQ(draw_log(), Log{"bg"});
}
