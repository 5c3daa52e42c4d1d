// The Mac window host off-screen: the events it asks for, how Carbon mouse input becomes toolkit
// messages, the relative capture, invalidations (clipped, and from other threads through the
// ring), Carbon timers, and both ways of painting.
#include "MacTestKit.h"
#include "sys/LogCapture.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"
#include "lib/reviru/reviru_mac/TextLineEditorMachO.h"

#include "platform/quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <tuple>
#include <thread>
#include <vector>

using mac_test::Host;
using mac_test::Probe;
using mac_test::Rgb;
using platform::carbon_events::EventLoop;
using reviru::Coord2D;
// QuickDraw has its own global Rect, whose fields run top, left, bottom, right, while the
// toolkit's runs x1, y1, x2, y2. The alias keeps the two apart, so check which one a brace list
// belongs to before changing its numbers.
typedef reviru::Rect RRect;

namespace {

class WindowMachOTest : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override { mac_test::reset_platform(); }
	void TearDown() override { mac_test::reset_platform(); }
};

// Runs each TEST_P of this fixture twice and puts the window kind in the test's name, so that a
// failure in one mode can be told from the other.
INSTANTIATE_TEST_SUITE_P(Composited, WindowMachOTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
							 return info.param ? std::string("Composited") : std::string("NonComposited");
						 });

// Turns the C structs into pairs, which can be compared and printed as whole vectors. The order is
// kept, so a list with the right events in another order fails too. The count has to be the length
// reported together with the list.
std::vector<std::pair<UInt32, UInt32>> as_pairs(const EventTypeSpec* list, int count)
{
	std::vector<std::pair<UInt32, UInt32>> out;
	for (int i = 0; i < count; ++i) {
		out.emplace_back(list[i].eventClass, list[i].eventKind);
	}
	return out;
}

// Both expected lists share five mouse and five window events. A composited window adds one text
// input event (5 + 1 + 5 = 11), a plain one adds two keyboard events and the text input (5 + 3 + 5
// = 13). Until it is opened, even a host made as composited reports the plain list.
TEST(WindowMachOEvents, HandledEventListsFollowTheWindowKind)
{
	mac_test::reset_platform();
	const std::vector<std::pair<UInt32, UInt32>> mouse = {
		{kEventClassMouse, 1}, {kEventClassMouse, 2}, {kEventClassMouse, 5}, {kEventClassMouse, 6}, {kEventClassMouse, 10}};
	const std::vector<std::pair<UInt32, UInt32>> window = {
		{kEventClassWindow, 2}, {kEventClassWindow, 27}, {kEventClassWindow, 5}, {kEventClassWindow, 6}, {kEventClassWindow, 24}};
	std::vector<std::pair<UInt32, UInt32>> composited = mouse;
	composited.push_back({kEventClassTextInput, 2});
	composited.insert(composited.end(), window.begin(), window.end());
	std::vector<std::pair<UInt32, UInt32>> plain = mouse;
	plain.push_back({kEventClassKeyboard, 1});
	plain.push_back({kEventClassKeyboard, 2});
	plain.push_back({kEventClassTextInput, 2});
	plain.insert(plain.end(), window.begin(), window.end());

	Host host(true);
	int count = -1;
	const EventTypeSpec* list = host.win.get_handled_event_arr(count);
	EXPECT_EQ(13, count);  // not opened yet
	EXPECT_EQ(plain, as_pairs(list, count));
	ASSERT_EQ(0, host.open());
	list = host.win.get_handled_event_arr(count);
	EXPECT_EQ(11, count);
	EXPECT_EQ(composited, as_pairs(list, count));

	Host plain_host(false);
	ASSERT_EQ(0, plain_host.open());
	list = plain_host.win.get_handled_event_arr(count);
	EXPECT_EQ(13, count);
	EXPECT_EQ(plain, as_pairs(list, count));
}

TEST(WindowMachOEvents, WithoutANativeWindowNothingIsHandled)
{
	mac_test::reset_platform();
	Host host(true);
	// The probe covers the whole area, so an empty click list further down means that the event
	// was refused and not that it missed the control.
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(736, 617));
	EventRef e = nullptr;
	// There is no native window to dispatch through, so the event is built by hand and given
	// straight to the handler. The test owns the event and releases it itself.
	CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, kEventAttributeNone, &e);
	EXPECT_FALSE(host.win.handle_event(e));
	ReleaseEvent(e);
	EXPECT_TRUE(p.click_arr.empty());
	host.win.idle();  // nothing to do, nothing breaks
}

// Buttons, Command and the modifier keys, as the press reaches the control.
TEST_P(WindowMachOTest, PressStateAndAltKeys)
{
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(736, 617));
	ASSERT_EQ(0, host.open());
	host.paint();

	// The alt value is a sum of bits: Control 1, Shift 2, Option 4, so Shift with Option gives 6
	// and all three give 7. Command is not part of it; it turns a primary press into state 2, the
	// same as the secondary button. Caps lock counts for nothing.
	struct Row {
		EventMouseButton button;
		UInt32 modifiers;
		int state;
		int alt;
	};
	const Row rows[] = {
		{kEventMouseButtonPrimary, 0, 1, 0},
		{kEventMouseButtonPrimary, cmdKey, 2, 0},
		{kEventMouseButtonSecondary, 0, 2, 0},
		{kEventMouseButtonTertiary, 0, 3, 0},
		{kEventMouseButtonPrimary, shiftKey | optionKey, 1, 6},
		{kEventMouseButtonPrimary, controlKey, 1, 1},
		{kEventMouseButtonPrimary, shiftKey | controlKey | optionKey, 1, 7},
		{kEventMouseButtonPrimary, alphaLock, 1, 0},
		{kEventMouseButtonPrimary, cmdKey | optionKey, 2, 4},  // two of the three: handled
		{kEventMouseButtonPrimary, cmdKey | controlKey, 2, 1},
	};
	const CGPoint g = host.global(40, 30);
	for (const Row& r : rows) {
		SCOPED_TRACE(testing::Message() << "button " << r.button << " modifiers 0x" << std::hex << r.modifiers);
		// Emptied for each row, so that index 0 is this row's press and index 1 its release.
		p.click_arr.clear();
		EXPECT_EQ(noErr, standin::input::mouse_down(g, r.button, r.modifiers, 1));
		EXPECT_EQ(noErr, standin::input::mouse_up(g, r.button, r.modifiers));
		ASSERT_EQ(2u, p.click_arr.size());
		EXPECT_EQ(Coord2D(40, 30), p.click_arr[0].pos);
		EXPECT_EQ(r.state, p.click_arr[0].state);
		EXPECT_EQ(r.alt, p.click_arr[0].alt);
		EXPECT_EQ(0, p.click_arr[0].dbl);
		// The release: state 0, never a multiple click.
		EXPECT_EQ(0, p.click_arr[1].state);
		EXPECT_EQ(0, p.click_arr[1].dbl);
		EXPECT_EQ(r.alt, p.click_arr[1].alt);
	}

	// Command, Option and Control together: the host keeps the press.
	p.click_arr.clear();
	const UInt32 all3 = cmdKey | optionKey | controlKey;
	EXPECT_EQ(OSStatus(eventNotHandledErr), standin::input::mouse_down(g, kEventMouseButtonPrimary, all3, 1));
	EXPECT_TRUE(p.click_arr.empty());
	// The release is still sent, so that the button is up again before the double click below.
	// Whatever it delivered is thrown away by the clear that follows.
	standin::input::mouse_up(g, kEventMouseButtonPrimary, all3);
	p.click_arr.clear();

	// The second press of a double click.
	standin::input::mouse_down(g, kEventMouseButtonPrimary, 0, 2);
	standin::input::mouse_up(g, kEventMouseButtonPrimary, 0);
	ASSERT_EQ(2u, p.click_arr.size());
	EXPECT_EQ(1, p.click_arr[0].dbl);
	EXPECT_EQ(0, p.click_arr[1].dbl);
}

// The plug-in area starts 5 pixels into the host's window: a press left of it is delivered with
// its negative position, but the host gets the event back.
TEST_P(WindowMachOTest, PressOutsideThePluginAreaIsDeliveredButNotHandled)
{
	Host host(GetParam(), Coord2D(736, 617));
	// The probe spans x from -10 to 10, across the left edge of the area. The press at window x 2
	// lies at 2 - 5 = -3 in the area, which is outside the window's bounds but inside this
	// control, so delivery and the answer to the host can be checked separately.
	Probe& edge = host.add_probe(Coord2D(-10, 0), Coord2D(20, 20));
	ASSERT_EQ(0, host.open());
	host.win.set_offset(5, 0);
	const CGPoint outside = standin::input::to_global(host.native, CGPointMake(2, 10));
	EXPECT_EQ(OSStatus(eventNotHandledErr), standin::input::mouse_down(outside));
	standin::input::mouse_up(outside);
	ASSERT_EQ(2u, edge.click_arr.size());
	EXPECT_EQ(Coord2D(-3, 10), edge.click_arr[0].pos);
	EXPECT_EQ(1, edge.click_arr[0].state);
	edge.click_arr.clear();
	// Fractions are cut off, not rounded: 4.75 arrives as 4 and 10.5 as 10.
	EXPECT_EQ(noErr, standin::input::mouse_down(host.global(4.75, 10.5)));
	standin::input::mouse_up(host.global(4.75, 10.5));
	ASSERT_EQ(2u, edge.click_arr.size());
	EXPECT_EQ(Coord2D(4, 10), edge.click_arr[0].pos);
	// The window's size, not its maximum size, bounds what counts as inside.
	host.win.set_size(Coord2D(300, 617));
	// x = 310 is beyond the new width of 300 but well within the original 736, so the two bounds
	// give different answers here.
	EXPECT_EQ(OSStatus(eventNotHandledErr), standin::input::mouse_down(host.global(310, 10)));
	standin::input::mouse_up(host.global(310, 10));
}

TEST_P(WindowMachOTest, MovesWithoutACaptureReachOnlyTheDirectMoveSet)
{
	Host host(GetParam());
	Probe& follower = host.add_probe(Coord2D(100, 40), Coord2D(20, 20));
	Probe& other = host.add_probe(Coord2D(300, 300), Coord2D(50, 50));
	other.capture_type = reviru::MouseCapture::TrackingType_PLAIN;
	ASSERT_EQ(0, host.open());
	// Puts the follower in the set that gets moves without holding the capture. Its positions
	// count from its own corner: the move to (105, 47) arrives as (5, 7), because the control sits
	// at (100, 40).
	reviru::MouseDirectCapture direct(follower);
	EXPECT_EQ(0, follower.send_up(direct));

	standin::input::mouse_move(host.global(105, 47));
	ASSERT_EQ(1u, follower.direct_arr.size());
	EXPECT_EQ(Coord2D(5, 7), follower.direct_arr[0]);
	standin::input::mouse_move(host.global(320, 320));
	EXPECT_TRUE(follower.move_arr.empty());
	EXPECT_TRUE(other.move_arr.empty());

	// With a capture, the capturer gets the moves; the direct set still gets them too.
	standin::input::mouse_down(host.global(320, 320));
	standin::input::mouse_move(host.global(330, 325));
	standin::input::mouse_move(host.global(600, 500));  // far outside the control
	// Captured moves carry window positions, unlike the direct ones: the same move to (600, 500)
	// is (600, 500) for the capturer and (500, 460) for the follower.
	ASSERT_EQ(2u, other.move_arr.size());
	EXPECT_EQ(Coord2D(330, 325), other.move_arr[0]);
	EXPECT_EQ(Coord2D(600, 500), other.move_arr[1]);
	EXPECT_EQ(Coord2D(500, 460), follower.direct_arr.back());
	standin::input::mouse_up(host.global(600, 500));
	EXPECT_EQ(nullptr, host.win.get_mouse_capturer());
	// The release went to the capturer although it lies outside it.
	EXPECT_EQ(0, other.click_arr.back().state);
	standin::input::mouse_move(host.global(330, 330));
	EXPECT_EQ(2u, other.move_arr.size());

	reviru::MouseDirectRelease undirect(follower);
	follower.send_up(undirect);
	// The follower has collected moves all through the test, so the check compares against the
	// count at this point instead of zero.
	const size_t n = follower.direct_arr.size();
	standin::input::mouse_move(host.global(110, 50));
	EXPECT_EQ(n, follower.direct_arr.size());
}

// An endless drag: the control sees the motion since the last event, the cursor stays hidden on
// the press point, and reappears there (or where the control asks) at the release.
TEST_P(WindowMachOTest, RelativeCaptureDeliversMotionAndHoldsTheCursor)
{
	Host host(GetParam());
	Probe& knob = host.add_probe(Coord2D(280, 180), Coord2D(40, 40));
	knob.capture_type = reviru::MouseCapture::TrackingType_RELATIVE;
	ASSERT_EQ(0, host.open());
	const CGPoint start = host.global(300, 200);

	standin::input::mouse_move(start);
	standin::input::mouse_down(start);
	ASSERT_EQ(&knob, host.win.get_mouse_capturer());
	EXPECT_EQ(Coord2D(300, 200), host.win.get_org_mouse_pos());
	// Hiding is counted, so each hide needs its own show. The level must be exactly 1 during the
	// drag and back at 0 after the release, or the cursor would stay invisible.
	EXPECT_EQ(1, standin::cg::get_cursor_state().hide_level);

	standin::input::mouse_move(CGPointMake(start.x + 5, start.y));
	ASSERT_EQ(1u, knob.move_arr.size());
	EXPECT_EQ(Coord2D(5, 0), knob.move_arr[0]);
	EXPECT_EQ(start.x, standin::cg::get_cursor_state().position.x);
	EXPECT_EQ(start.y, standin::cg::get_cursor_state().position.y);
	standin::input::mouse_move(CGPointMake(start.x + 2, start.y - 3));
	// The cursor was put back on the start point after the first step, so this motion counts from
	// there: (2, -3). Measured from the previous event's position it would have been (-3, -3).
	EXPECT_EQ(Coord2D(2, -3), knob.move_arr[1]);
	// Far past the window's edge: still only the step.
	standin::input::mouse_move(CGPointMake(start.x - 250, start.y + 40));
	EXPECT_EQ(Coord2D(-250, 40), knob.move_arr[2]);
	EXPECT_EQ(start.x, standin::cg::get_cursor_state().position.x);

	standin::input::mouse_up(start);
	EXPECT_EQ(nullptr, host.win.get_mouse_capturer());
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
	EXPECT_EQ(start.x, standin::cg::get_cursor_state().position.x);
	EXPECT_EQ(start.y, standin::cg::get_cursor_state().position.y);

	// A release at a place of the control's choosing.
	knob.release_pos_flag = true;
	knob.release_pos = Coord2D(10, 20);
	standin::input::mouse_down(start);
	standin::input::mouse_move(CGPointMake(start.x, start.y + 7));
	standin::input::mouse_up(start);
	// The chosen release place is a window position. It does not count from the knob's corner at
	// (280, 180).
	const CGPoint want = host.global(10, 20);
	EXPECT_EQ(want.x, standin::cg::get_cursor_state().position.x);
	EXPECT_EQ(want.y, standin::cg::get_cursor_state().position.y);
	EXPECT_EQ(0, standin::cg::get_cursor_state().hide_level);
}

TEST_P(WindowMachOTest, WheelGoesToItsAxisWithTheAltKeys)
{
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(200, 200));
	ASSERT_EQ(0, host.open());
	// The wheel's axis decides which of dx and dy is filled, and the other stays 0. The modifiers
	// use the same bits as for a press: Shift gives 2, and Control with Command gives 1 because
	// Command adds nothing.
	standin::input::wheel(host.global(50, 60), kEventMouseWheelAxisY, 3, shiftKey);
	standin::input::wheel(host.global(51, 61), kEventMouseWheelAxisX, -2, controlKey | cmdKey);
	ASSERT_EQ(2u, p.wheel_arr.size());
	EXPECT_EQ(Coord2D(50, 60), p.wheel_arr[0].pos);
	EXPECT_EQ(0.0f, p.wheel_arr[0].dx);
	EXPECT_EQ(3.0f, p.wheel_arr[0].dy);
	EXPECT_EQ(2, p.wheel_arr[0].alt);
	EXPECT_EQ(-2.0f, p.wheel_arr[1].dx);
	EXPECT_EQ(0.0f, p.wheel_arr[1].dy);
	EXPECT_EQ(1, p.wheel_arr[1].alt);
}

// Invalidation and painting ---------------------------------------------------------------

TEST_P(WindowMachOTest, InvalidationIsClippedToTheMaximumSize)
{
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(10, 10), Coord2D(10, 10));
	ASSERT_EQ(0, host.open());
	// Opening leaves an area to paint. It is painted and the records emptied first, so that what
	// is found later comes from the invalidation under test alone.
	host.paint();
	host.background.begin_arr.clear();
	host.background.tile_arr.clear();

	reviru::Invalidate inv(-10, -10, 5000, 5000);
	EXPECT_EQ(0, p.send_up(inv));
	// Only the composited case is checked on the native window's own invalid area. For both kinds
	// the paint below shows the clipped zone.
	if (GetParam()) {
		const ::Rect marked = standin::windows::invalid_rect(host.native);
		EXPECT_EQ(0, marked.left);
		EXPECT_EQ(0, marked.top);
		EXPECT_EQ(736, marked.right);
		EXPECT_EQ(617, marked.bottom);
	}
	host.paint();
	ASSERT_EQ(1u, host.background.begin_arr.size());
	EXPECT_EQ(RRect(0, 0, 736, 617), host.background.begin_arr[0]);
	// Column by column, 256 by 256.
	const std::vector<RRect> tiles = {
		RRect(0, 0, 256, 256), RRect(0, 256, 256, 512), RRect(0, 512, 256, 617),
		RRect(256, 0, 512, 256), RRect(256, 256, 512, 512), RRect(256, 512, 512, 617),
		RRect(512, 0, 736, 256), RRect(512, 256, 736, 512), RRect(512, 512, 736, 617)};
	// The order counts as well: down a column first, then on to the next. The last column and row
	// are cut to what remains, 736 - 512 = 224 wide and 617 - 512 = 105 high.
	EXPECT_EQ(tiles, host.background.tile_arr);

	// A zone with nothing inside the area paints nothing.
	host.background.begin_arr.clear();
	// The zone starts at x = 800, right of the 736 pixels, so clipping leaves nothing of it and no
	// paint may begin.
	reviru::Invalidate off(800, 10, 900, 20);
	p.send_up(off);
	host.paint();
	EXPECT_TRUE(host.background.begin_arr.empty());
}

TEST_P(WindowMachOTest, PaintShowsTheTreesPixelsInTheWindow)
{
	Host host(GetParam());
	host.add_probe(Coord2D(300, 330), Coord2D(100, 50), Rgb{10, 200, 30});
	ASSERT_EQ(0, host.open());
	host.paint();
	// Mismatches are counted and checked once, so that a broken paint gives one failure instead of
	// thousands. The step of 3 keeps the scan short but skips places such as 256, 400 and 616,
	// which is why single pixels are checked afterwards.
	int wrong = 0;
	for (int y = 0; y < 617; y += 3) {
		for (int x = 0; x < 736; x += 3) {
			const bool in_probe = (300 <= x && x < 400 && 330 <= y && y < 380);
			const Rgb want = in_probe ? Rgb{10, 200, 30} : mac_test::background_at(x, y);
			wrong += (host.pixel(x, y) != want) ? 1 : 0;
		}
	}
	EXPECT_EQ(0, wrong);
	// The edges of the tiles and of the window.
	for (const Coord2D c : {Coord2D(255, 255), Coord2D(256, 256), Coord2D(735, 616), Coord2D(511, 512),
	                        Coord2D(0, 616)}) {
		EXPECT_EQ(mac_test::background_at(c.x, c.y), host.pixel(c.x, c.y)) << c.x << ", " << c.y;
	}
	// The control's right and bottom bounds are exclusive: it covers x 300 to 399 and y 330 to
	// 379. Pixels 400 and 380 already show the background.
	EXPECT_EQ((Rgb{10, 200, 30}), host.pixel(300, 379));
	EXPECT_EQ((Rgb{10, 200, 30}), host.pixel(399, 330));
	EXPECT_EQ(mac_test::background_at(300, 380), host.pixel(300, 380));
	EXPECT_EQ(mac_test::background_at(400, 330), host.pixel(400, 330));
}

// The host moved the port's origin: the plug-in area starts (5, 22) into the window.
TEST(WindowMachOPaint, PortWithAMovedOriginPaintsAtTheOffset)
{
	mac_test::reset_platform();
	// The window is the 736 x 617 area plus the margin of 5 and 22. The sizes set next leave that
	// margin out, so that the toolkit's area is not taken to be as large as the window.
	Host host(false, Coord2D(741, 639));
	host.win.set_size(Coord2D(736, 617));
	host.win.set_max_size(Coord2D(736, 617));
	// SetOrigin acts on the current port, so this window's port has to be made current first.
	// Afterwards the port bounds start at (-5, -22), and negating them gives the offset (5, 22).
	SetPortWindowPort(host.native);
	SetOrigin(-5, -22);
	::Rect port_bounds{0, 0, 0, 0};
	GetPortBounds(GetWindowPort(host.native), &port_bounds);
	host.win.set_offset(-port_bounds.left, -port_bounds.top);
	// The tile buffer draws at its own offset in a port: a host that moves the origin gives
	// both the same.
	host.win.get_rd_ptr()->set_offset(-port_bounds.left, -port_bounds.top);
	host.add_probe(Coord2D(0, 0), Coord2D(4, 4), Rgb{1, 2, 3});
	ASSERT_EQ(0, host.open());
	host.paint();
	// The 4 x 4 probe covers window pixels 5 to 8 across and 22 to 25 down. Pixel (9, 22) is the
	// first one past it and shows the background of area position (4, 0).
	EXPECT_EQ((Rgb{1, 2, 3}), host.pixel(5, 22));
	EXPECT_EQ((Rgb{1, 2, 3}), host.pixel(8, 25));
	EXPECT_EQ(mac_test::background_at(4, 0), host.pixel(9, 22));
	EXPECT_EQ(mac_test::background_at(735, 616), host.pixel(740, 638));
	EXPECT_EQ(mac_test::background_at(300, 280), host.pixel(305, 302));
	// Mouse positions count from the same place.
	Probe& p = host.add_probe(Coord2D(100, 100), Coord2D(10, 10));
	standin::input::mouse_down(standin::input::to_global(host.native, CGPointMake(107, 125)));
	standin::input::mouse_up(standin::input::to_global(host.native, CGPointMake(107, 125)));
	ASSERT_FALSE(p.click_arr.empty());
	// Window point (107, 125) less the offset (5, 22) gives (102, 103).
	EXPECT_EQ(Coord2D(102, 103), p.click_arr[0].pos);
}

TEST(WindowMachOPaint, PortWhoseOriginDisagreesWithTheOffsetIsNotPainted)
{
	mac_test::reset_platform();
	sys_test::LogCapture log;
	Host host(false);
	// Only the window's offset is changed; the port's origin stays where it was. The two disagree,
	// so the paint gives up with a warning and never starts on the tree.
	host.win.set_offset(0, 10);
	ASSERT_EQ(0, host.open());
	host.background.begin_arr.clear();
	host.paint();
	EXPECT_TRUE(host.background.begin_arr.empty());
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_WARNING, "WindowMachO::delayed_redraw_non_composited () graf_ptr == 0"));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::set_offset 0, 10"));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::do_open window is NOT composited"));
}

TEST_P(WindowMachOTest, InvalidationsFromAnotherThreadWaitInTheRingUntilIdle)
{
	Host host(GetParam());
	ASSERT_EQ(0, host.open());
	host.paint();
	host.background.begin_arr.clear();

	// 1024 small zones far apart, so that none merges with another.
	std::vector<RRect> zone_arr;
	// Zones of 10 x 9 on a grid of 20 x 18 leave gaps of 10 and 9 pixels. The last one ends at
	// (630, 567), inside 736 x 617, so clipping changes none of them either.
	for (int i = 0; i < 1024; ++i) {
		const int x = (i % 32) * 20;
		const int y = (i / 32) * 18;
		zone_arr.emplace_back(x, y, x + 10, y + 9);
	}
	std::vector<int> answer_arr;
	std::thread writer([&] {
		for (const RRect& z : zone_arr) {
			reviru::Invalidate inv(z);
			answer_arr.push_back(host.win.send_message(inv));
		}
	});
	// Joined before anything is read: the answers are then complete, and the ring is tested while
	// nobody drains it.
	writer.join();
	EXPECT_EQ(std::vector<int>(1024, 0), answer_arr);
	// The ring takes 1023 of the 1024 zones. The last one is dropped although its sender also got
	// 0, so the answer does not tell a caller whether the zone was kept.
	EXPECT_EQ(1023, host.win.get_nbr_pending_invalidations());
	// Nothing reached the dirty rectangles or the view yet.
	standin::windows::update_window(host.native);
	EXPECT_TRUE(host.background.begin_arr.empty());

	host.win.idle();
	EXPECT_EQ(0, host.win.get_nbr_pending_invalidations());
	host.paint();
	std::vector<RRect> want(zone_arr.begin(), zone_arr.end() - 1);  // the last one found the ring full
	EXPECT_EQ(want, host.background.begin_arr);

	// The ring takes in more once drained.
	host.background.begin_arr.clear();
	std::thread again([&] {
		reviru::Invalidate inv(700, 600, 730, 610);
		host.win.send_message(inv);
	});
	again.join();
	// The second paint must add nothing: a zone taken from the ring is painted once.
	host.paint();
	host.paint();
	ASSERT_EQ(1u, host.background.begin_arr.size());
	EXPECT_EQ(RRect(700, 600, 730, 610), host.background.begin_arr[0]);
}

// A window opened and closed again drops zones from its own thread.
TEST_P(WindowMachOTest, ClosedWindowDropsInvalidationsAndTicks)
{
	reviru::ManualClock clock(5.0);
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(10, 10));
	ASSERT_EQ(0, host.open());
	int id = 0;
	reviru::SetTimer set(p, 0.03f, id);
	ASSERT_EQ(0, p.send_up(set));
	EventLoop::use_current().run_once(0);
	EXPECT_EQ(1u, p.notify_arr.size());
	ASSERT_EQ(0, host.win.close());
	EXPECT_EQ(nullptr, host.win.get_mac_window_ref());
	// This comes from the test's own thread and after the close. It is answered with 0 but must
	// not stay behind as a pending zone.
	reviru::Invalidate inv(0, 0, 10, 10);
	EXPECT_EQ(0, host.win.send_message(inv));
	EXPECT_EQ(0, host.win.get_nbr_pending_invalidations());
	// The tick of a closed window is dropped.
	clock.advance(1);
	EventLoop::use_current().run_once(0.2);
	EXPECT_EQ(1u, p.notify_arr.size());
	// Closing silences the timer without removing it: clearing it still finds the id and answers
	// 0.
	reviru::ClearTimer clear(id);
	EXPECT_EQ(0, p.send_up(clear));
}

// Timers -----------------------------------------------------------------------------------

TEST_P(WindowMachOTest, SetTimerTicksAtOnceThenEveryInterval)
{
	reviru::ManualClock clock(12.5);
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(10, 10));
	ASSERT_EQ(0, host.open());

	host.paint();
	// Runs what is already due, so that the count of 1 expected after setting the timer is the
	// first tick and nothing else.
	EventLoop::use_current().run_once(0);

	// Two clocks are in play. The ticks report the manual clock, which the callback moves by 0.03,
	// hence 12.5 and then 12.53. The real spacing between them is measured with the steady clock.
	std::vector<std::chrono::steady_clock::time_point> tick_time_arr;
	p.on_notify = [&](reviru::Notify&) {
		tick_time_arr.push_back(std::chrono::steady_clock::now());
		clock.advance(0.03);
		// Quitting on the second tick ends the loop below with eventLoopQuitErr. Without it the
		// loop would run to its 5 second limit and return another status.
		if (tick_time_arr.size() == 2) {
			QuitEventLoop(GetCurrentEventLoop());
		}
	};
	int id = 0;
	reviru::SetTimer set(p, 0.03f, id);
	ASSERT_EQ(0, p.send_up(set));
	EXPECT_EQ(&p, host.win.get_component_with_timer_id(id));
	EXPECT_EQ(1, EventLoop::use_current().run_once(0));  // at once
	ASSERT_EQ(1u, p.notify_arr.size());
	EXPECT_EQ(id, p.notify_arr[0].first);
	EXPECT_EQ(12.5, p.notify_arr[0].second);

	// The next tick comes one interval later: the loop runs until it did.
	EXPECT_EQ(eventLoopQuitErr, RunCurrentEventLoop(5.0));
	ASSERT_EQ(2u, p.notify_arr.size());
	EXPECT_DOUBLE_EQ(12.53, p.notify_arr[1].second);
	// The bound is below the interval of 0.03 because a first tick that runs late shortens the
	// measured gap.
	EXPECT_GE(std::chrono::duration<double>(tick_time_arr[1] - tick_time_arr[0]).count(), 0.02);
	// The callback refers to tick_time_arr, which is declared after the host and so destroyed
	// before it. It is taken off while both still exist.
	p.on_notify = nullptr;

	reviru::ClearTimer clear(id);
	EXPECT_EQ(0, p.send_up(clear));
	EXPECT_EQ(nullptr, host.win.get_component_with_timer_id(id));
	reviru::ClearTimer again(id);
	EXPECT_EQ(-1, p.send_up(again));
	reviru::ClearTimer unknown(987654);
	EXPECT_EQ(-1, host.win.send_message(unknown));
}

TEST_P(WindowMachOTest, ClearedTimerStopsTicking)
{
	Host host(GetParam());
	Probe& p = host.add_probe(Coord2D(0, 0), Coord2D(10, 10));
	ASSERT_EQ(0, host.open());
	int id = 0;
	reviru::SetTimer set(p, 0.001f, id);
	ASSERT_EQ(0, p.send_up(set));
	// The first tick comes before the callback is installed. The second then clears the timer from
	// inside its own delivery, and the 20 ms wait afterwards, many times the 1 ms interval, must
	// bring no third.
	EventLoop::use_current().run_once(0);
	ASSERT_EQ(1u, p.notify_arr.size());
	// A control that stops its own timer from its tick.
	p.on_notify = [&](reviru::Notify& n) {
		reviru::ClearTimer clear(n.get_id());
		p.send_up(clear);
	};
	EventLoop::use_current().run_once(1.0);
	ASSERT_EQ(2u, p.notify_arr.size());
	EXPECT_EQ(0, EventLoop::use_current().run_once(0.02));
	EXPECT_EQ(2u, p.notify_arr.size());
}

TEST(WindowMachOLife, DestroyedWindowRemovesTheTimersLeftAndItsView)
{
	mac_test::reset_platform();
	sys_test::LogCapture log;
	WindowRef native = nullptr;
	// Top, left, bottom, right: 450 - 50 = 400 wide and 350 - 50 = 300 high, the size given to the
	// toolkit window below.
	const ::Rect bounds{50, 50, 350, 450};
	CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &native);
	// The probe and the native window live outside the inner block and so outlast the toolkit
	// window. That lets the test fire the loop and redraw the view after the destructor has run.
	Probe p(Coord2D(0, 0), Coord2D(10, 10));
	int id = 0;
	{
		reviru::WindowMachO win(Coord2D(400, 300));
		ASSERT_EQ(0, win.open(native));
		reviru::SetTimer set(p, 0.001f, id);
		ASSERT_EQ(0, win.send_message(set));
		EventLoop::use_current().run_once(0);
		ASSERT_EQ(1u, p.notify_arr.size());
		EXPECT_EQ(1, standin::events::count_handlers(GetControlEventTarget(win.get_hi_view_ref()), kEventClassControl,
		                                             kEventControlDraw));
	}
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_ERROR,
	                    "### ERROR WindowMachO::~WindowMachO : Found 1 remaining timers !!! Deleting..."));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "### Deleting timer id = " + std::to_string(id) + "..."));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::~WindowMachO OK"));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::WindowMachO () : using NATIVE HIViewSetNeedsDisplayInRect"));
	EXPECT_EQ(0, EventLoop::use_current().run_once(0.01));
	EXPECT_EQ(1u, p.notify_arr.size());
	// The view's next draw calls nobody.
	InvalWindowRect(native, &bounds);
	HIViewSetNeedsDisplay(HIViewGetRoot(native), true);
	standin::windows::update_window(native);
	DisposeWindow(native);
}

// Window events -----------------------------------------------------------------------------

TEST_P(WindowMachOTest, ActivationAndDrawContentRepaint)
{
	Host host(GetParam());
	ASSERT_EQ(0, host.open());
	host.paint();
	WindowRef other = nullptr;
	const ::Rect b{700, 900, 750, 1000};
	// Showing a second window takes the activation away from the host's. Selecting the host's
	// window then counts as a new activation, which has to repaint the whole area.
	CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &b, &other);
	ShowWindow(other);
	host.background.begin_arr.clear();
	SelectWindow(host.native);  // activated again
	host.paint();
	ASSERT_EQ(1u, host.background.begin_arr.size());
	EXPECT_EQ(RRect(0, 0, 736, 617), host.background.begin_arr[0]);
	DisposeWindow(other);

	// The same through redraw().
	host.background.begin_arr.clear();
	// A plain window paints inside this call, a composited one waits for the next paint. After the
	// paint below, both must have begun exactly once.
	host.win.redraw();
	if (!GetParam()) {
		EXPECT_EQ(1u, host.background.begin_arr.size());  // painted at once
	}
	host.paint();
	EXPECT_EQ(1u, host.background.begin_arr.size());
}

TEST_P(WindowMachOTest, KeysWithoutAnEditAreLeftToTheHost)
{
	Host host(GetParam());
	ASSERT_EQ(0, host.open());
	// Key events go to the window with the user focus, so without this neither kind of window
	// would see the key.
	SetUserFocusWindow(host.native);
	const int before = host.nbr_events;
	EXPECT_EQ(OSStatus(eventNotHandledErr), standin::input::press_key('a', 0));
	// A non-composited window saw the raw key and then the text input; a composited one only the
	// text input.
	EXPECT_EQ(GetParam() ? 1 : 2, host.nbr_events - before);
}

}  // namespace

namespace {

// The drawing view goes into the view the editor names; a window whose attributes cannot be read
// is taken as not composited, and opening still succeeds.
TEST(WindowMachOOpen, ParentViewAndUnreadableAttributes)
{
	mac_test::reset_platform();
	sys_test::LogCapture log;
	{
		Host host(true);
		const ::Rect pb{0, 0, 617, 736};
		HIViewRef parent = nullptr;
		ASSERT_EQ(noErr, CreateUserPaneControl(host.native, &pb, kControlSupportsEmbedding, &parent));
		// Set before opening, because opening is what places the drawing view. The parent is
		// created with embedding support so that it can hold subviews.
		host.win.set_parent_view(parent);
		ASSERT_EQ(0, host.open());
		EXPECT_TRUE(host.win.is_composited());
		EXPECT_EQ(parent, HIViewGetSuperview(host.win.get_hi_view_ref()));
		EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::do_open window is composited"));
		EXPECT_EQ(0, host.win.close());
		EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_INFO, "WindowMachO::do_close removing HIView handler"));
		EXPECT_EQ(nullptr, host.win.get_hi_view_ref());
	}
	reviru::WindowMachO win(Coord2D(100, 100));
	// Reading the attributes of a null window fails with errInvalidWindowRef. That is logged, but
	// the open still answers 0.
	EXPECT_EQ(0, win.open(nullptr));
	EXPECT_TRUE(log.has(quarnel::odbg::LogLevel_ERROR,
	                    "WindowMachO::is_composited GetWindowAttributes failed with error "
	                        + std::to_string(int(errInvalidWindowRef))));
	EXPECT_FALSE(win.is_composited());
	EXPECT_EQ(0, win.close());
}

}  // namespace

namespace {

// Another thread invalidates while the window's thread idles and paints: every zone arrives whole
// (none is torn between two writes) and, as long as the ring never fills, none is lost.
TEST_P(WindowMachOTest, RingCarriesZonesWholeWhileBothThreadsRun)
{
	Host host(GetParam());
	ASSERT_EQ(0, host.open());
	host.paint();
	host.background.begin_arr.clear();

	std::vector<RRect> cell_arr;
	for (int i = 0; i < 1024; ++i) {
		const int x = (i % 32) * 20;
		const int y = (i / 32) * 18;
		cell_arr.emplace_back(x, y, x + 10, y + 9);
	}
	std::atomic<bool> done_flag{false};
	std::thread writer([&] {
		// Six rounds make 6144 zones, far more than the ring holds at once, so its places are
		// reused many times while the other thread reads.
		for (int round = 0; round < 6; ++round) {
			for (const RRect& c : cell_arr) {
				// Waits while fewer than about 8 places are left. This thread is the only one
				// adding zones, so between the check and the send the number pending can only
				// fall, and no zone is dropped for a full ring.
				while (host.win.get_nbr_pending_invalidations() >= reviru::WindowMachO::RING_SIZE - 8) {
					std::this_thread::yield();
				}
				reviru::Invalidate inv(c);
				host.win.send_message(inv);
			}
		}
		done_flag = true;
	});
	// The flag has to be read before the count. Once it is set, all sends are over and an empty
	// ring is final; the other way round, the count could be 0 just before the last zones arrive.
	while (!done_flag || host.win.get_nbr_pending_invalidations() > 0) {
		host.paint();
	}
	writer.join();
	host.paint();

	// Sets, because the rounds repeat the same cells and how often one gets painted depends on
	// timing. A lost cell would be absent from the seen set, and a torn one would appear as a
	// rectangle that is not among the wanted ones.
	std::set<std::tuple<int, int, int, int>> want;
	for (const RRect& c : cell_arr) {
		want.insert(std::make_tuple(c.x1, c.y1, c.x2, c.y2));
	}
	std::set<std::tuple<int, int, int, int>> seen;
	for (const RRect& r : host.background.begin_arr) {
		seen.insert(std::make_tuple(r.x1, r.y1, r.x2, r.y2));
	}
	EXPECT_EQ(want, seen);
}

}  // namespace
