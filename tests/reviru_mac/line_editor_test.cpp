// The line editor in the Mac window: the keys and clicks the window diverts to it (as raw keys in
// a non-composited window, as text input in a composited one), how an edit ends, and the field it
// draws over the controls.
#include "MacTestKit.h"

#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"
#include "lib/reviru/reviru_mac/TextLineEditorMachO.h"

#include "platform/windows/Controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using mac_test::Host;
using mac_test::Probe;
using mac_test::Rgb;
using reviru::Coord2D;
using reviru::TextLineEditorMachO;
typedef reviru::Rect RRect;

namespace {

// Window coordinates with exclusive right and bottom edges: the field covers x 100 to 219 and y
// 100 to 115, so pixels at x 220 or y 116 already lie outside.
const RRect FIELD(100, 100, 220, 116);

// Without an output directory in the environment the bare name is returned, so the picture lands
// in the working directory.
std::string picture_path(const std::string& name)
{
	const char* dir = std::getenv("VORTIGAN_TEST_OUTPUT");
	return (dir != nullptr && dir[0] != '\0') ? std::string(dir) + "/" + name : name;
}

// The parameter is the composited flag given to Host. box asks for the edits and lies exactly
// under the field; under is a second control well away from it, showing whether input leaks past
// the editor.
class LineEditorTest : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override
	{
		mac_test::reset_platform();
		host.reset(new Host(GetParam()));
		box = &host->add_probe(Coord2D(FIELD.x1, FIELD.y1), Coord2D(FIELD.get_width(), FIELD.get_height()),
		                       Rgb{90, 90, 200});
		under = &host->add_probe(Coord2D(400, 300), Coord2D(50, 50));
		// The probes are added before the window opens. A fatal failure here makes the framework
		// skip the test body, while TearDown still runs.
		ASSERT_EQ(0, host->open());
		host->paint();
	}
	void TearDown() override
	{
		// The host goes first: its destructor closes the window and removes the event handler, so
		// the loop turn in reset_platform() finds neither. box and under dangle from here on.
		host.reset();
		mac_test::reset_platform();
	}

	TextLineEditorMachO& editor() { return host->win.use_text_line_editor_macho(); }
	int begin(const std::string& text)
	{
		// The finished message goes to the control named in the request, which is why the tests
		// look for it in box->finished_arr.
		reviru::TextInputRequest req(*box, text, FIELD, "Legend");
		return box->send_up(req);
	}
	// Returns noErr when the window took the key and eventNotHandledErr when it left it to the
	// host.
	OSStatus key(unsigned char c, UInt32 modifiers = 0) { return standin::input::press_key(c, 0, modifiers); }

	std::unique_ptr<Host> host;
	Probe* box = nullptr;
	Probe* under = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Window, LineEditorTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
							 return info.param ? std::string("Composited") : std::string("NonComposited");
						 });

TEST_P(LineEditorTest, BeginSelectsAllAndTypingReplacesIt)
{
	ASSERT_EQ(0, begin("abcd"));
	EXPECT_TRUE(editor().is_editing());
	EXPECT_EQ(&editor(), host->win.get_current_text_line_editor());
	EXPECT_EQ("abcd", editor().get_edit_text());
	EXPECT_EQ(0u, editor().get_sel_start());
	EXPECT_EQ(4u, editor().get_sel_end());
	// Only the composited window has a view to hold the keyboard focus, and its text input depends
	// on that.
	if (GetParam()) {
		ControlRef focus = nullptr;
		GetKeyboardFocus(host->native, &focus);
		EXPECT_EQ(host->win.get_hi_view_ref(), focus);
	}
	EXPECT_EQ(noErr, key('x'));
	EXPECT_EQ("x", editor().get_edit_text());
	EXPECT_EQ(1u, editor().get_sel_start());
	EXPECT_EQ(1u, editor().get_sel_end());
	// Command combinations and control characters are typed like any other byte.
	EXPECT_EQ(noErr, key('y', cmdKey));
	// A tab goes into the text as a character; it neither ends the edit nor moves the focus.
	EXPECT_EQ(noErr, key(9));
	EXPECT_EQ(std::string("xy\t"), editor().get_edit_text());
	EXPECT_TRUE(box->finished_arr.empty());
}

TEST_P(LineEditorTest, Backspace)
{
	ASSERT_EQ(0, begin("abcd"));
	key(TextLineEditorMachO::Key_UP);
	EXPECT_EQ(0u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_BACKSPACE);  // at the start: nothing
	EXPECT_EQ("abcd", editor().get_edit_text());
	EXPECT_EQ(0u, editor().get_sel_start());

	// Selection ends are exclusive: 1 to 4 covers "bcd", so one backspace leaves "a" with the
	// caret at 1.
	editor().set_selection(1, 4);
	key(TextLineEditorMachO::Key_BACKSPACE);
	EXPECT_EQ("a", editor().get_edit_text());
	EXPECT_EQ(1u, editor().get_sel_start());
	EXPECT_EQ(1u, editor().get_sel_end());

	// Typing at caret 1 restores "abcd"; a backspace with the caret at 2 then removes the "b"
	// before it and leaves the caret at 1.
	standin::input::type_text("bcd");
	editor().set_selection(2, 2);
	key(TextLineEditorMachO::Key_BACKSPACE);
	EXPECT_EQ("acd", editor().get_edit_text());
	EXPECT_EQ(1u, editor().get_sel_start());
}

TEST_P(LineEditorTest, ArrowsMoveTheCaretWithinTheText)
{
	ASSERT_EQ(0, begin("abcd"));
	// With everything selected, left lands on 0, not one step before the end of the selection.
	key(TextLineEditorMachO::Key_LEFT);
	EXPECT_EQ(0u, editor().get_sel_start());
	EXPECT_EQ(0u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_LEFT);
	EXPECT_EQ(0u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_RIGHT);
	EXPECT_EQ(1u, editor().get_sel_start());
	EXPECT_EQ(1u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_DOWN);
	EXPECT_EQ(4u, editor().get_sel_start());
	// Already at the end, so the caret stays at 4.
	key(TextLineEditorMachO::Key_RIGHT);
	EXPECT_EQ(4u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_UP);
	EXPECT_EQ(0u, editor().get_sel_end());
	key('z');
	EXPECT_EQ("zabcd", editor().get_edit_text());
}

TEST_P(LineEditorTest, EscapeCancelsReturnAndEnterValidate)
{
	struct Row {
		unsigned char key;
		std::string finished;
	};
	// The rows share one host, so this also checks that a new edit can begin after the previous
	// one ended. Escape hands back the original "abcd" although "xy" had been typed.
	for (const Row& r : {Row{TextLineEditorMachO::Key_ESCAPE, "cancel:abcd"}, Row{TextLineEditorMachO::Key_RETURN, "ok:xy"},
	                     Row{TextLineEditorMachO::Key_ENTER, "ok:xy"}}) {
		box->finished_arr.clear();
		ASSERT_EQ(0, begin("abcd"));
		standin::input::type_text("xy");
		EXPECT_EQ(noErr, key(r.key));
		// The cast prints the key's number, as an unsigned char would be streamed as a raw control
		// character.
		ASSERT_EQ(1u, box->finished_arr.size()) << int(r.key);
		EXPECT_EQ(r.finished, box->finished_arr[0]);
		EXPECT_FALSE(editor().is_editing());
		EXPECT_FALSE(editor().is_running());
		EXPECT_EQ(nullptr, host->win.get_current_text_line_editor());
		// Keys go back to the host.
		EXPECT_EQ(OSStatus(eventNotHandledErr), key('q'));
		EXPECT_EQ(1u, box->finished_arr.size());
	}
}

TEST_P(LineEditorTest, PressOutsideTheFieldValidatesAndIsNotDelivered)
{
	ASSERT_EQ(0, begin("abcd"));
	// Collapses the selection to the end, so that the press has a visible effect when it selects
	// everything again.
	key(TextLineEditorMachO::Key_DOWN);
	// Inside: the whole text is selected again; nobody else sees the press.
	standin::input::mouse_down(host->global(150, 108));
	EXPECT_EQ(0u, editor().get_sel_start());
	EXPECT_EQ(4u, editor().get_sel_end());
	key(TextLineEditorMachO::Key_DOWN);
	standin::input::mouse_up(host->global(150, 108));  // a release selects all too
	EXPECT_EQ(0u, editor().get_sel_start());
	EXPECT_TRUE(editor().is_editing());
	EXPECT_TRUE(box->click_arr.empty());

	// The release left the whole text selected, so this one key replaces "abcd" and the edit ends
	// with "n".
	key('n');
	standin::input::mouse_down(host->global(420, 320));  // over another control
	ASSERT_EQ(1u, box->finished_arr.size());
	EXPECT_EQ("ok:n", box->finished_arr[0]);
	EXPECT_TRUE(under->click_arr.empty());
	standin::input::mouse_up(host->global(420, 320));
	// The release after the edit is the control's again.
	EXPECT_EQ(1u, under->click_arr.size());
}

TEST_P(LineEditorTest, WheelIsIgnoredAndMovesStillReachDirectMoveControls)
{
	reviru::MouseDirectCapture direct(*under);
	under->send_up(direct);
	ASSERT_EQ(0, begin("abcd"));
	standin::input::wheel(host->global(420, 320), kEventMouseWheelAxisY, 2);
	EXPECT_TRUE(under->wheel_arr.empty());
	// Positions reach the probe relative to its own corner: (410, 305) less (400, 300) gives (10,
	// 5).
	standin::input::mouse_move(host->global(410, 305));
	ASSERT_EQ(1u, under->direct_arr.size());
	EXPECT_EQ(Coord2D(10, 5), under->direct_arr[0]);
	EXPECT_TRUE(editor().is_editing());
	// A drag that leaves the field validates.
	standin::input::mouse_down(host->global(110, 105));
	standin::input::mouse_move(host->global(111, 105));
	EXPECT_TRUE(editor().is_editing());
	// x 90 is left of the field's edge at 100, whereas the previous move to 111 stayed inside.
	standin::input::mouse_move(host->global(90, 105));
	EXPECT_FALSE(editor().is_editing());
	ASSERT_EQ(1u, box->finished_arr.size());
	EXPECT_EQ("ok:abcd", box->finished_arr[0]);
	standin::input::mouse_up(host->global(90, 105));
}

TEST_P(LineEditorTest, TextInputStop)
{
	// With no edit running the stop is refused with -1 and no finished message is sent.
	reviru::TextInputStop none(false);
	EXPECT_EQ(-1, box->send_up(none));
	EXPECT_TRUE(box->finished_arr.empty());
	ASSERT_EQ(0, begin("abcd"));
	key('x');
	// The false flag asks for a cancel, so the typed "x" is dropped and the original text comes
	// back.
	reviru::TextInputStop stop(false);
	EXPECT_EQ(0, box->send_up(stop));
	ASSERT_EQ(1u, box->finished_arr.size());
	EXPECT_EQ("cancel:abcd", box->finished_arr[0]);
	EXPECT_FALSE(editor().is_editing());
}

// The field: white, framed in black, the selection in the system's highlight colour, the text in
// black, or a caret. Stopping the edit shows the controls under it again.
TEST_P(LineEditorTest, FieldIsDrawnOverTheControls)
{
	const std::string mode = GetParam() ? "composited" : "port";
	ASSERT_EQ(0, begin("Gain 12"));
	host->paint();
	standin::windows::save_window_png(host->native, picture_path("line_editor_selected_" + mode + ".png"));
	RGBColor hl{0, 0, 0};
	GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &hl);
	// The system colour has 16 bits per channel; the shift brings it to the 0 to 255 range of the
	// pixels.
	const Rgb highlight{hl.red >> 8, hl.green >> 8, hl.blue >> 8};
	int nbr_highlight = 0;
	int nbr_dark = 0;
	for (int y = FIELD.y1; y < FIELD.y2; ++y) {
		for (int x = FIELD.x1; x < FIELD.x2; ++x) {
			const Rgb c = host->pixel(x, y);
			nbr_highlight += (c == highlight) ? 1 : 0;
			// Near-black counts as dark, since smoothed glyph edges are not pure black.
			nbr_dark += (c[0] < 60 && c[1] < 60 && c[2] < 60) ? 1 : 0;
		}
	}
	EXPECT_GT(nbr_highlight, 200);  // the selected text's box
	EXPECT_GT(nbr_dark, 40);  // glyphs and the frame
	// Past the text: white; outside the field: the controls.
	EXPECT_EQ((Rgb{255, 255, 255}), host->pixel(210, 108));
	// These three points lie one pixel beyond the left, bottom and right edges, so an overdrawn
	// field would cover the background's pattern there.
	EXPECT_EQ(mac_test::background_at(99, 108), host->pixel(99, 108));
	EXPECT_EQ(mac_test::background_at(150, 116), host->pixel(150, 116));
	EXPECT_EQ(mac_test::background_at(220, 108), host->pixel(220, 108));

	key(TextLineEditorMachO::Key_DOWN);
	host->paint();
	standin::windows::save_window_png(host->native, picture_path("line_editor_caret_" + mode + ".png"));
	int after_highlight = 0;
	int caret_column = -1;
	// Searches from the right for the first column that is dark over its whole inner height,
	// starting inside the frame. The caret follows the text, so it is met before the glyphs. If
	// none is found the result stays -1 and the range check below fails.
	for (int x = FIELD.x2 - 2; x > FIELD.x1 && caret_column < 0; --x) {
		bool all_dark = true;
		for (int y = FIELD.y1 + 2; y < FIELD.y2 - 2; ++y) {
			const Rgb c = host->pixel(x, y);
			all_dark = all_dark && c[0] < 60 && c[1] < 60 && c[2] < 60;
		}
		caret_column = all_dark ? x : -1;
	}
	for (int y = FIELD.y1; y < FIELD.y2; ++y) {
		for (int x = FIELD.x1; x < FIELD.x2; ++x) {
			after_highlight += (host->pixel(x, y) == highlight) ? 1 : 0;
		}
	}
	EXPECT_EQ(0, after_highlight);
	// The caret stands right after the text.
	EXPECT_GT(caret_column, FIELD.x1 + 20);
	// A range rather than an exact column, because the width of the text depends on the font.
	EXPECT_LT(caret_column, FIELD.x1 + 90);

	key(TextLineEditorMachO::Key_ESCAPE);
	host->paint();
	EXPECT_EQ((Rgb{90, 90, 200}), host->pixel(150, 108));
	EXPECT_EQ((Rgb{90, 90, 200}), host->pixel(210, 108));
}

// A draw with nothing pending repaints no control but still draws the field over what is there.
TEST(LineEditorDraw, DrawWithoutDirtyRectanglesPaintsOnlyTheField)
{
	mac_test::reset_platform();
	Host host(true);
	Probe& box = host.add_probe(Coord2D(FIELD.x1, FIELD.y1), Coord2D(FIELD.get_width(), FIELD.get_height()));
	ASSERT_EQ(0, host.open());
	reviru::TextInputRequest req(box, "abc", FIELD, "");
	ASSERT_EQ(0, box.send_up(req));
	// Uses up the pending redraws, so that nothing is dirty when the view is redrawn below.
	host.paint();
	// Scribble over the window, then let the system ask for a redraw of the view alone.
	std::vector<unsigned char>& px = const_cast<std::vector<unsigned char>&>(standin::windows::window_pixels(host.native));
	std::fill(px.begin(), px.end(), 0);
	// Forgets the earlier paints; an entry added after this would mean the controls were redrawn.
	host.background.begin_arr.clear();
	// Marks only the system's view, not an area in the toolkit window. update_window() is called
	// directly because host.paint() would also make the idle call.
	HIViewSetNeedsDisplay(host.win.get_hi_view_ref(), true);
	standin::windows::update_window(host.native);
	EXPECT_TRUE(host.background.begin_arr.empty());
	EXPECT_EQ((Rgb{255, 255, 255}), host.pixel(210, 108));
	// Still the zeros written above, so nothing was painted outside the field.
	EXPECT_EQ((Rgb{0, 0, 0}), host.pixel(300, 300));
	EXPECT_EQ((Rgb{0, 0, 0}), host.pixel(99, 108));
	reviru::TextInputStop stop(false);
	box.send_up(stop);
}

}  // namespace
