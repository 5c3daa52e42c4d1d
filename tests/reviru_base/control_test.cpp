// The control base: listener chain, refusals, reservations, recursion guard, dispatch by kind,
// show state, hit testing and the way up to the group.
#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/BoundingBoxDefaultChecker.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/reviru/MiscMgrInterface.h"
#include "lib/reviru/RenderingBufferInterface.h"

#include "reviru_base/ToolkitFakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using reviru::Coord2D;
using reviru::MessageDown;
using reviru::MouseMessage;
using reviru::Rect;
using reviru_test::FakeGroup;
using reviru_test::FakeWindow;
using reviru_test::LogListener;

// One string per listener call. Listeners of a test share the same log, so the order of the lines
// shows how calls to different listeners interleave.
typedef std::vector<std::string> Log;

// Records which typed handler ran and counts refreshes and user-action stops.
class ProbeCtrl : public reviru::ControlInterface {
public:
	ProbeCtrl() = default;
	ProbeCtrl(const Coord2D& rel, reviru::EventListenerInterface* l, double v, const Coord2D& size)
	: reviru::ControlInterface(rel, l, v, size)
	{}

	// Counts, then forwards to the base, so the normal refresh still happens while a test watches
	// how often it is asked for.
	void refresh_display() override
	{
		++nbr_refresh;
		reviru::ControlInterface::refresh_display();
	}
	// The base version is not called; only the count matters to the tests.
	void stop_user_action() override { ++nbr_stop; }
	// This and the typed handlers below record their name and return `answer`, so a test can tell
	// both which handler ran and whether send_message passed its result back.
	int redraw(reviru::Redraw&) override { return hit("redraw"); }
	int redraw_begin(reviru::RedrawBegin&) override { return hit("redraw_begin"); }
	int mouse_click(reviru::MouseClick&) override { return hit("mouse_click"); }
	int notify(reviru::Notify&) override { return hit("notify"); }
	int show_object(reviru::ShowObject&) override { return hit("show_object"); }
	int key_pressed(reviru::KeyPressed&) override { return hit("key_pressed"); }
	int mouse_wheel_move(reviru::MouseWheelMove&) override { return hit("mouse_wheel_move"); }
	int text_input_finished(reviru::TextInputFinished&) override { return hit("text_input_finished"); }
	int disconnecting(reviru::Disconnecting&) override { return hit("disconnecting"); }

	int hit(const char* name)
	{
		handled.push_back(name);
		return answer;
	}

	// Handler names in call order. show() adds "show_object" here too, so tests that show the
	// control first clear this before the step they check.
	std::vector<std::string> handled;
	int answer = 0;
	int nbr_refresh = 0;
	int nbr_stop = 0;
};

// Sends the same broadcast a group sends on push_back or erase, so a control can be shown or
// hidden without belonging to one.
void show(reviru::ControlInterface& c, bool flag)
{
	reviru::ShowObject msg(MessageDown::BROADCAST, flag);
	c.send_message(msg);
}

// Each row starts at 0.75 and asks for 0.25. User row: A's user hook makes 0.5, B's change hook
// adds one, so 1.5 is stored. Auto row: A's user factor is not applied, so 0.25 + 1 gives 1.25. In
// the refusing row the old 0.75 must remain.
TEST(ControlValue, ListenerChainStoresTheChainedValue)
{
	struct Case {
		const char* name;
		int nbr_listeners;
		double a_user_mul, b_change_add;
		bool b_refuses;
		bool auto_change;
		double expected_val;
		bool expected_ok;
	};
	const Case case_arr[] = {
		{"no listener, user", 0, 1, 0, false, false, 0.25, true},
		{"no listener, auto", 0, 1, 0, false, true, 0.25, true},
		{"user: A doubles, B adds one", 2, 2, 1, false, false, 1.5, true},
		{"auto: A's user hook is skipped", 2, 2, 1, false, true, 1.25, true},
		{"second refuses", 2, 2, 1, true, false, 0.75, false},
	};
	for (const Case& c : case_arr) {
		Log log;
		LogListener a(log, "A");
		LogListener b(log, "B");
		a.user_mul = c.a_user_mul;
		b.change_add = c.b_change_add;
		b.can_answer = !c.b_refuses;
		ProbeCtrl ctrl;
		// Done before any listener is attached, so nothing can refuse it. No accepted row ends at
		// 0.75, which makes an unchanged value recognisable.
		ctrl.set_val_auto(0.75, 0);
		log.clear();
		// The count works as a switch: zero attaches nobody, any other value attaches both A and
		// B.
		if (c.nbr_listeners > 0) {
			ctrl.push_back_listener(&a);
			ctrl.push_back_listener(&b);
		}
		const bool ok = c.auto_change ? ctrl.set_val_auto(0.25, 200) : ctrl.set_val_user(0.25, 200);
		EXPECT_EQ(ok, c.expected_ok) << c.name;
		EXPECT_DOUBLE_EQ(ctrl.get_val(), c.expected_val) << c.name;
		if (c.b_refuses) {
			// Asked in order, nobody told: A's hooks never ran.
			EXPECT_EQ(log, (Log{"A: can 200", "B: can 200"})) << c.name;
		}
	}
}

// A user change makes two full passes over the list after the permission pass. 2 becomes 4 in A's
// user hook, B's user hook and both change hooks receive 4, and B's change hook returns 5. Calling
// both hooks of A before turning to B would put "A: change" ahead of "B: user".
TEST(ControlValue, EveryUserHookRunsBeforeAnyChangeHook)
{
	Log log;
	LogListener a(log, "A");
	LogListener b(log, "B");
	a.user_mul = 2.0;
	b.change_add = 1.0;
	// The listener given to the constructor takes the first place in the list, so B, pushed
	// afterwards, comes second.
	ProbeCtrl ctrl(Coord2D(), &a, 0.0, Coord2D(10, 10));
	ctrl.push_back_listener(&b);
	EXPECT_TRUE(ctrl.set_val_user(2.0, 200));
	EXPECT_DOUBLE_EQ(ctrl.get_val(), 5.0);
	// The log holds the value each hook received, not what it returned, so B's added one shows
	// only in the stored value.
	EXPECT_EQ(log, (Log{"A: can 200", "B: can 200", "A: user 2 200", "B: user 4 200",
	                    "A: change 4 200", "B: change 4 200"}));
}

// With auto update off, a user change stores the value without a refresh, while an automatic
// change still refreshes once. The value is checked in every row, because skipping the refresh
// must not skip the store.
TEST(ControlValue, AutoUpdateSwitchesOnlyTheUserRefresh)
{
	struct Case {
		bool auto_update;
		bool user;
		int refreshes;
	};
	const Case case_arr[] = {
		{true, true, 1},
		{false, true, 0},
		{true, false, 1},
		{false, false, 1},
	};
	for (const Case& c : case_arr) {
		ProbeCtrl ctrl;
		ctrl.need_auto_update(c.auto_update);
		if (c.user) {
			ctrl.set_val_user(0.3, 200);
		} else {
			ctrl.set_val_auto(0.3, 100);
		}
		EXPECT_EQ(ctrl.nbr_refresh, c.refreshes);
		EXPECT_DOUBLE_EQ(ctrl.get_val(), 0.3);
	}
	// A refused change refreshes nothing.
	Log log;
	LogListener no(log, "N");
	no.can_answer = false;
	ProbeCtrl ctrl;
	ctrl.set_listener(&no);
	EXPECT_FALSE(ctrl.set_val_auto(0.3, 100));
	EXPECT_EQ(ctrl.nbr_refresh, 0);
}

// The reset runs the whole user chain with the given tag, so listeners can refuse or alter it like
// any other user change. The neutral value is 0.5 until set, independent of the initial 0.9.
TEST(ControlValue, ResetToNeutralIsAUserChange)
{
	Log log;
	LogListener a(log, "A");
	ProbeCtrl ctrl(Coord2D(), &a, 0.9, Coord2D(1, 1));
	EXPECT_DOUBLE_EQ(ctrl.get_neutral_val(), 0.5);
	ctrl.set_neutral_val(0.2);
	EXPECT_TRUE(ctrl.reset_to_neutral(1));
	EXPECT_DOUBLE_EQ(ctrl.get_val(), 0.2);
	EXPECT_EQ(log, (Log{"A: can 1", "A: user 0.2 1", "A: change 0.2 1"}));
}

// Reservation takes two passes: permission from each listener, then the reserve call on each. The
// last reserve answer wins, so A true and B false gives false, and A false and B true gives true.
// A refusal in the first pass ends everything, so B is not even asked in the third row.
TEST(ControlValue, ReserveAsksEveryoneThenKeepsTheLastAnswer)
{
	struct Case {
		bool a_reserve, b_reserve, a_can, expected;
		Log expected_log;
	};
	const Case case_arr[] = {
		{true, false, true, false, {"A: can 7", "B: can 7", "A: reserve 7", "B: reserve 7"}},
		{false, true, true, true, {"A: can 7", "B: can 7", "A: reserve 7", "B: reserve 7"}},
		{true, true, false, false, {"A: can 7"}},
	};
	for (const Case& c : case_arr) {
		Log log;
		LogListener a(log, "A");
		LogListener b(log, "B");
		a.reserve_answer = c.a_reserve;
		b.reserve_answer = c.b_reserve;
		a.can_answer = c.a_can;
		ProbeCtrl ctrl;
		ctrl.push_back_listener(&a);
		ctrl.push_back_listener(&b);
		EXPECT_EQ(ctrl.reserve_val(7), c.expected);
		EXPECT_EQ(log, c.expected_log);
	}
	// With no listener there is nobody to object, so the reservation succeeds.
	ProbeCtrl lonely;
	EXPECT_TRUE(lonely.reserve_val(7));

	Log log;
	LogListener a(log, "A");
	LogListener b(log, "B");
	ProbeCtrl ctrl;
	ctrl.push_back_listener(&a);
	ctrl.push_back_listener(&b);
	// Release and custom events have no answer to collect and reach both listeners in list order.
	ctrl.release_val(9);
	ctrl.send_custom_event(2, nullptr);
	EXPECT_EQ(log, (Log{"A: release 9", "B: release 9", "A: custom 2", "B: custom 2"}));
}

// The list may hold duplicates and keeps insertion order. Starting from L, M, L, the unique push
// drops both L entries and appends one, leaving M, L.
TEST(ControlListeners, EditingTheListKeepsOrderAndAttachesTheControl)
{
	Log log;
	LogListener l(log, "L");
	LogListener m(log, "M");
	ProbeCtrl ctrl;
	ctrl.push_back_listener(&l);
	ctrl.push_back_listener(&m);
	ctrl.push_back_listener(&l);
	// A null pointer is ignored rather than stored, so the count stays at three.
	ctrl.push_back_listener(nullptr);
	ASSERT_EQ(ctrl.get_nbr_listeners(), 3);
	ctrl.push_back_listener_unique(&l);
	ASSERT_EQ(ctrl.get_nbr_listeners(), 2);
	EXPECT_EQ(ctrl.get_listener(0), &m);
	EXPECT_EQ(ctrl.get_listener(1), &l);
	// Without an index, get_listener gives the front of the list.
	EXPECT_EQ(ctrl.get_listener(), &m);
	EXPECT_EQ(l.use_ci(), &ctrl);

	ctrl.remove_listener(&m);
	EXPECT_EQ(ctrl.get_listener(), &l);
	// Replaces the whole list, not just the first entry; with null it leaves the list empty, and
	// get_listener then returns null.
	ctrl.set_listener(&m);
	EXPECT_EQ(ctrl.get_nbr_listeners(), 1);
	EXPECT_EQ(ctrl.get_listener(), &m);
	ctrl.set_listener(nullptr);
	EXPECT_EQ(ctrl.get_listener(), nullptr);

	// A listener on two controls names the last one.
	ProbeCtrl other;
	other.push_back_listener(&l);
	ctrl.push_back_listener(&l);
	EXPECT_EQ(l.use_ci(), &ctrl);
}

// Tries one list edit from inside a listener callback.
class EditingListener : public reviru::DefaultEventListener {
public:
	// The list edit to try; each has its own error text in the control.
	enum Edit { SET,
		        PUSH,
		        REMOVE };
	// The callback from which the edit is tried, one for each kind of listener walk under test.
	enum Hook { CAN,
		        CHANGE,
		        SPY,
		        ACTIVATE,
		        CUSTOM,
		        RESERVE };

	EditingListener(Edit edit, Hook hook)
	: _edit(edit)
	, _hook(hook)
	{}

	// Like the other hooks here, it returns a permissive answer after the attempt, so the walk
	// carries on and the later steps of the test are reached.
	bool can_num_val_be_changed(int) override
	{
		attempt(CAN);
		return true;
	}
	bool reserve_num_val(int) override
	{
		attempt(RESERVE);
		return true;
	}
	double change_num_val(double v, int) override
	{
		attempt(CHANGE);
		return v;
	}
	void spy_message_pre(const reviru::MessageInterface&) override { attempt(SPY); }
	void activate() override { attempt(ACTIVATE); }
	void send_custom_event(long, void*) override { attempt(CUSTOM); }

	// Text of the exception caught in attempt(); it stays empty if the edit went through, which
	// then fails the comparison in the test.
	std::string error;

private:
	// Runs the edit only when called from the selected hook. The exception is caught here, inside
	// the callback, so it does not unwind the control's walk and the test can read the text
	// afterwards.
	void attempt(Hook hook)
	{
		if (hook != _hook) {
			return;
		}
		// The control comes from use_ci(), which is set when the listener is attached; the
		// listener must therefore be on a control before a hook fires.
		reviru::ControlInterface& c = *use_ci();
		try {
			switch (_edit) {
			case SET: c.set_listener(nullptr); break;
			case PUSH: c.push_back_listener(&_spare); break;
			case REMOVE: c.remove_listener(this); break;
			}
		} catch (const std::runtime_error& e) {
			error = e.what();
		}
	}

	Edit _edit;
	Hook _hook;
	// The listener offered by PUSH. It lives as long as this object, and had it been accepted it
	// would show up as a second entry in the list.
	reviru::DefaultEventListener _spare;
};

// While the control walks its listeners, an edit of the list must throw and leave it as it was,
// since changing a list under iteration could invalidate the walk. The three edits are spread over
// six hooks, so each edit is tried from two different walks.
TEST(ControlListeners, EditsFromInsideAWalkThrowAndChangeNothing)
{
	struct Case {
		EditingListener::Edit edit;
		EditingListener::Hook hook;
		const char* text;
	};
	const char* set_text = "reviru::ControlInterface::set_listener() : Recursive call.";
	const char* push_text = "reviru::ControlInterface::push_back_listener() : Recursive call.";
	const char* remove_text = "reviru::ControlInterface::remove_listener() : Recursive call.";
	const Case case_arr[] = {
		{EditingListener::SET, EditingListener::CAN, set_text},
		{EditingListener::PUSH, EditingListener::CHANGE, push_text},
		{EditingListener::REMOVE, EditingListener::SPY, remove_text},
		{EditingListener::SET, EditingListener::ACTIVATE, set_text},
		{EditingListener::PUSH, EditingListener::CUSTOM, push_text},
		{EditingListener::REMOVE, EditingListener::RESERVE, remove_text},
	};
	for (const Case& c : case_arr) {
		EditingListener l(c.edit, c.hook);
		ProbeCtrl ctrl;
		ctrl.push_back_listener(&l);
		// All the walks run for each row, so whichever hook the row selects is reached. The Notify
		// message is there to trigger the spy walk.
		ctrl.set_val_user(0.5, 200);
		ctrl.reserve_val(200);
		ctrl.activate();
		ctrl.send_custom_event(0, nullptr);
		reviru::Notify tick(1, 0.0);
		ctrl.send_message(tick);
		EXPECT_EQ(l.error, c.text);
		ASSERT_EQ(ctrl.get_nbr_listeners(), 1);
		EXPECT_EQ(ctrl.get_listener(), &l);
		// The guard is down again once the walks are over.
		ctrl.remove_listener(&l);
		EXPECT_EQ(ctrl.get_nbr_listeners(), 0);
	}
}

// The exception leaves set_val_user in the middle of a walk. The guard must come down during
// unwinding, otherwise the following set_listener would be rejected as a recursive call.
TEST(ControlListeners, AThrowingListenerDoesNotLeaveTheGuardUp)
{
	class Thrower : public reviru::DefaultEventListener {
	public:
		double change_num_val(double, int) override { throw std::runtime_error("boom"); }
	};
	Thrower t;
	ProbeCtrl ctrl;
	ctrl.set_listener(&t);
	EXPECT_THROW(ctrl.set_val_user(0.1, 200), std::runtime_error);
	EXPECT_NO_THROW(ctrl.set_listener(nullptr));
}

TEST(ControlDispatch, EachKindReachesItsHandler)
{
	FakeWindow window;
	struct Case {
		reviru::MessageInterface* msg_ptr;
		const char* handler;
	};
	// The messages are locals that outlive the table, which only points at them.
	reviru::Notify notify(1, 0.0);
	// Braces are needed: with round brackets, `key(Rect())` would declare a function instead of a
	// message.
	reviru::KeyPressed key{Rect()};
	reviru::MouseWheelMove wheel(Rect(), Coord2D(), 0.f, 1.f, MouseMessage::AltKeys_NONE);
	reviru::TextInputFinished finished("x", true);
	reviru::Disconnecting disc;
	reviru::RedrawBegin begin{Rect()};
	const Case case_arr[] = {
		{&notify, "notify"},
		{&key, "key_pressed"},
		{&wheel, "mouse_wheel_move"},
		{&finished, "text_input_finished"},
		{&disc, "disconnecting"},
		{&begin, "redraw_begin"},
	};
	for (const Case& c : case_arr) {
		ProbeCtrl ctrl;
		// A hidden control answers drawing messages itself, so without this the redraw_begin row
		// would never reach its handler.
		show(ctrl, true);
		ctrl.handled.clear();
		// A value that neither the default 0 nor the error -1 could be mistaken for, proving that
		// the handler's result is returned.
		ctrl.answer = 3;
		EXPECT_EQ(ctrl.send_message(*c.msg_ptr), 3);
		EXPECT_EQ(ctrl.handled, (std::vector<std::string>{c.handler}));
	}
	// A down message of an unknown kind: -1.
	class Stray : public reviru::MessageDown {
	public:
		Stray()
		: reviru::MessageDown(Rect())
		{}
	} stray;
	ProbeCtrl ctrl;
	EXPECT_EQ(ctrl.send_message(stray), -1);
	EXPECT_TRUE(ctrl.handled.empty());
}

// Both pre calls come before both post calls, each pass in list order. The message is an up
// message that fails for want of a group, which shows that the spies are not tied to a successful
// delivery.
TEST(ControlDispatch, SpiesSeeEveryMessageAroundTheHandler)
{
	Log log;
	LogListener a(log, "A");
	LogListener b(log, "B");
	// Spy lines are off by default, so the exact logs and log sizes expected in other tests are
	// not mixed with them.
	a.log_spies = true;
	b.log_spies = true;
	ProbeCtrl ctrl;
	ctrl.push_back_listener(&a);
	ctrl.push_back_listener(&b);
	reviru::Invalidate up;  // no group: -1, spies still run
	EXPECT_EQ(ctrl.send_message(up), -1);
	EXPECT_EQ(log, (Log{"A: pre", "B: pre", "A: post", "B: post"}));
}

TEST(ControlDispatch, HiddenControlsDrawNothing)
{
	// Just enough of a buffer to build a Redraw message; the null data pointer is harmless here
	// because the probe's redraw handler draws nothing.
	class NoBuffer : public reviru::RenderingBufferInterface {
	public:
		NoBuffer()
		: reviru::RenderingBufferInterface(Coord2D(256, 256))
		{}
		reviru::AlphaRGB* get_data_ptr() override { return nullptr; }
		void blit(const Coord2D&, const Coord2D&) override {}
	} buffer;
	ProbeCtrl ctrl;
	// Set before the control is shown: a result of 0 below must then come from the hidden check,
	// since a handler would have returned 5.
	ctrl.answer = 5;
	reviru::Redraw tile(buffer, Rect(0, 0, 256, 256));
	EXPECT_EQ(ctrl.send_message(tile), 0);
	reviru::RedrawBegin begin(Rect(0, 0, 256, 256));
	reviru::RedrawEnd end(Rect(0, 0, 256, 256));
	EXPECT_EQ(ctrl.send_message(begin), 0);
	EXPECT_EQ(ctrl.send_message(end), 0);
	EXPECT_TRUE(ctrl.handled.empty());
	show(ctrl, true);
	ctrl.handled.clear();
	EXPECT_TRUE(ctrl.is_shown());
	EXPECT_EQ(ctrl.send_message(begin), 5);
	EXPECT_EQ(ctrl.send_message(tile), 5);
	EXPECT_EQ(ctrl.handled, (std::vector<std::string>{"redraw_begin", "redraw"}));
}

// A press with any tested state other than NONE activates an enabled control. A disabled one stays
// inactive, yet its mouse_click handler still runs, so handlers cannot take a call as proof that
// the control is enabled.
TEST(ControlDispatch, PressesActivateOnlyEnabledControls)
{
	struct Case {
		bool enabled;
		MouseMessage::MouseState state;
		bool activated;
	};
	const Case case_arr[] = {
		{true, MouseMessage::MouseState_MAIN, true},
		{true, MouseMessage::MouseState_SECONDARY, true},
		{true, MouseMessage::MouseState(5), true},
		{true, MouseMessage::MouseState_NONE, false},
		{false, MouseMessage::MouseState_MAIN, false},
		{false, MouseMessage::MouseState_NONE, false},
	};
	for (const Case& c : case_arr) {
		Log log;
		LogListener l(log, "L");
		ProbeCtrl ctrl;
		ctrl.set_listener(&l);
		if (!c.enabled) {
			ctrl.disable();
		}
		reviru::MouseClick click(Rect(), Coord2D(), c.state, MouseMessage::AltKeys_NONE,
		                         MouseMessage::MouseState_NONE);
		ctrl.send_message(click);
		EXPECT_EQ(ctrl.is_activated(), c.activated);
		EXPECT_EQ(ctrl.handled, (std::vector<std::string>{"mouse_click"}));
		// The only line expected is "activate"; moves without a button and presses on a disabled
		// control must tell the listener nothing.
		EXPECT_EQ(log.size(), c.activated ? 1u : 0u);
	}
	Log log;
	LogListener l(log, "L");
	ProbeCtrl ctrl;
	ctrl.set_listener(&l);
	ctrl.activate();
	ctrl.deactivate();
	EXPECT_FALSE(ctrl.is_activated());
	EXPECT_EQ(log, (Log{"L: activate", "L: deactivate"}));
}

// Showing does not stop the user action, hiding does, and disabling does so again even though the
// control is already hidden, so stop_user_action must cope with repeated calls.
TEST(ControlState, HidingAndDisablingStopTheUserAction)
{
	ProbeCtrl ctrl;
	show(ctrl, true);
	EXPECT_EQ(ctrl.nbr_stop, 0);
	EXPECT_EQ(ctrl.handled, (std::vector<std::string>{"show_object"}));
	show(ctrl, false);
	EXPECT_EQ(ctrl.nbr_stop, 1);
	EXPECT_FALSE(ctrl.is_shown());
	ctrl.disable();
	EXPECT_EQ(ctrl.nbr_stop, 2);
	EXPECT_FALSE(ctrl.is_enable());
	ctrl.enable();
	EXPECT_TRUE(ctrl.is_enable());

	// Highlight flags are kept per index and start off; setting index 2 must leave index 0 alone.
	for (int i = 0; i < 4; ++i) {
		EXPECT_FALSE(ctrl.is_highlighted(i));
	}
	ctrl.highlight(2, true);
	EXPECT_TRUE(ctrl.is_highlighted(2));
	EXPECT_FALSE(ctrl.is_highlighted(0));
}

TEST(ControlHitTest, BoxesAndCheckers)
{
	// A checker with its default box contains no point, not even at the lowest coordinates.
	const reviru::BoundingBoxDefaultChecker nothing;
	for (const Coord2D& p : {Coord2D(0, 0), Coord2D(INT32_MIN, INT32_MIN), Coord2D(-1, -1)}) {
		EXPECT_FALSE(nothing.check_point(p));
	}

	// The control's box is relative to its coordinate; points are in window coordinates.
	ProbeCtrl ctrl(Coord2D(), nullptr, 0.0, Coord2D(20, 10));
	ctrl.refresh_coord(Coord2D(100, 50));
	// The box is 20 by 10 at (100, 50), so x runs from 100 to 119 and y from 50 to 59. The far
	// edges are exclusive: (119, 59) is inside and x = 120 is not. (5, 5) would only hit if the
	// control's coordinate were ignored.
	EXPECT_TRUE(ctrl.check_point(Coord2D(100, 50)));
	EXPECT_TRUE(ctrl.check_point(Coord2D(119, 59)));
	EXPECT_FALSE(ctrl.check_point(Coord2D(120, 55)));
	EXPECT_FALSE(ctrl.check_point(Coord2D(5, 5)));

	// A custom checker alone decides and sees control coordinates.
	class RightHalf : public reviru::BoundingBoxCustomChecker {
	public:
		bool check_point(const Coord2D& p) override
		{
			seen.push_back(p);
			// With a width of 20 the limit is x = 10. Window point (105, 55) arrives as (5, 5) and
			// misses; (115, 55) arrives as (15, 5) and hits. (500, 500) hits as well, since the
			// control does not test its own box first.
			return p.x >= get_def()->get_box().get_width() / 2;
		}
		std::vector<Coord2D> seen;
	} half;
	ctrl.set_custom_checker(half);
	// Setting the checker also links it back to the control, which the checker needs to read the
	// box.
	EXPECT_EQ(half.get_def(), &ctrl);
	EXPECT_FALSE(ctrl.check_point(Coord2D(105, 55)));
	EXPECT_TRUE(ctrl.check_point(Coord2D(115, 55)));
	EXPECT_TRUE(ctrl.check_point(Coord2D(500, 500)));
	EXPECT_EQ(half.seen.front(), Coord2D(5, 5));

	reviru::BoundingBoxNullChecker null_checker;
	// Replaces the previous checker and rejects even points that lie inside the control's box.
	ctrl.set_custom_checker(null_checker);
	for (const Coord2D& p : {Coord2D(100, 50), Coord2D(110, 55), Coord2D(0, 0)}) {
		EXPECT_FALSE(ctrl.check_point(p));
	}
}

// Follows one control from no group, to shown in a group, to hidden, to erased, checking at each
// stage what reaches the window. The steps build on each other, as the window's counters are not
// reset.
TEST(ControlGroup, UpMessagesClimbThroughTheGroup)
{
	FakeWindow window;
	FakeGroup group(&window, Coord2D(-8, -9));
	ProbeCtrl ctrl(Coord2D(30, 40), nullptr, 0.0, Coord2D(20, 10));

	// Without a group: -1 and nothing sent.
	show(ctrl, true);
	EXPECT_EQ(ctrl.invalidate_all(), -1);
	reviru::MenuStop menu_stop;
	EXPECT_EQ(ctrl.send_message(menu_stop), -1);

	group.push_back(ctrl, true);
	// The coordinate is not computed on push_back; set_rel_coord while shown does it.
	EXPECT_EQ(ctrl.get_coord(), Coord2D(0, 0));
	ctrl.set_rel_coord(Coord2D(30, 40));
	EXPECT_EQ(ctrl.get_coord(), Coord2D(22, 31));
	// The group's origin (-8, -9) plus the relative (30, 40) gives (22, 31); adding the 20 by 10
	// size gives the far corner (42, 41) of the zone the window receives.
	EXPECT_EQ(ctrl.invalidate_all(), 0);
	ASSERT_EQ(window.zone_arr.size(), 1u);
	EXPECT_EQ(window.zone_arr[0], Rect(22, 31, 42, 41));

	// Other up messages go up too, with the window's answer.
	window.other_up_answer = 4;
	EXPECT_EQ(ctrl.send_message(menu_stop), 4);
	// Exactly one: the earlier MenuStop, sent without a group, never left the control.
	EXPECT_EQ(window.nbr_other_up, 1);

	// Hidden: invalidate_all sends nothing; set_rel_coord keeps the coordinate.
	show(ctrl, false);
	// Being hidden counts as success with nothing to do, unlike the -1 for a missing group.
	EXPECT_EQ(ctrl.invalidate_all(), 0);
	ctrl.set_rel_coord(Coord2D(0, 0));
	// Recomputing would have given (-8, -9); the old coordinate stays while the control is hidden.
	EXPECT_EQ(ctrl.get_coord(), Coord2D(22, 31));
	EXPECT_EQ(window.zone_arr.size(), 1u);

	group.erase(ctrl);
	EXPECT_EQ(ctrl.use_group(), nullptr);

	// A control with the default empty box asks for an empty zone, even moved off the origin.
	reviru::EmptyCtrl empty;
	group.push_back(empty, true);
	empty.refresh_coord(Coord2D(-8, -9));
	EXPECT_EQ(empty.invalidate_all(), 0);
	EXPECT_EQ(window.zone_arr.back().get_width(), 0);
	EXPECT_FALSE(empty.check_point(Coord2D(INT32_MIN, INT32_MIN)));
	group.erase(empty);
}

// The value chain works as for any control, but a click is answered with 0 and no point hits.
TEST(EmptyCtrl, CarriesAValueButTakesNoInput)
{
	Log log;
	LogListener l(log, "L");
	reviru::EmptyCtrl empty;
	EXPECT_FALSE(empty.is_shown());
	EXPECT_FALSE(empty.check_point(Coord2D(0, 0)));
	empty.set_listener(&l);
	EXPECT_TRUE(empty.set_val_user(0.7, 200));
	EXPECT_DOUBLE_EQ(empty.get_val(), 0.7);
	reviru::MouseClick click(Rect(), Coord2D(), MouseMessage::MouseState_MAIN,
	                         MouseMessage::AltKeys_NONE, MouseMessage::MouseState_NONE);
	EXPECT_EQ(empty.send_message(click), 0);
}

// A linked-editing manager that logs what it hears.
class LogMgr : public reviru::MiscMgrInterface {
public:
	explicit LogMgr(Log& log)
	: _log(log)
	{}
	// Formats values as LogListener does, without a name prefix, so manager lines can be compared
	// in the same log as listener lines.
	void misc_change_num_val(double value, int tag) override
	{
		_log.push_back("misc " + LogListener::fmt(value) + " " + std::to_string(tag));
	}
	void misc_spy_message_pre(const reviru::MessageInterface&) override { _log.push_back("misc pre"); }
	void misc_spy_message_post(const reviru::MessageInterface&) override { _log.push_back("misc post"); }
private:
	Log& _log;
};

// The linked listener logs nothing itself; its manager's line between F and Z marks its place in
// the chain. F's user hook turns 0.5 into 1.5, and that is what the manager hears. Permission
// queries and user hooks are not passed on to it.
TEST(MiscMgr, HearsAcceptedChangesAtItsListenersPlace)
{
	Log log;
	LogMgr mgr(log);
	LogListener first(log, "F");
	first.user_mul = 3.0;
	reviru::DefaultEventListener linked;
	LogListener last(log, "Z");
	// Links both ways: the listener forwards to the manager, and the manager can name the
	// listener.
	linked.set_misc_mgr(mgr);
	EXPECT_EQ(mgr.get_def_list_ptr(), &linked);

	ProbeCtrl ctrl;
	ctrl.push_back_listener(&first);
	ctrl.push_back_listener(&linked);
	ctrl.push_back_listener(&last);
	EXPECT_TRUE(ctrl.set_val_user(0.5, 200));
	// The manager sees what reached the linked listener; its change returns the value as is.
	EXPECT_EQ(log, (Log{"F: can 200", "Z: can 200", "F: user 0.5 200", "Z: user 1.5 200",
	                    "F: change 1.5 200", "misc 1.5 200", "Z: change 1.5 200"}));
	EXPECT_DOUBLE_EQ(ctrl.get_val(), 1.5);

	log.clear();
	// The refusal comes from the last listener, after the linked one has already agreed, so the
	// manager must not be told at the permission stage.
	last.can_answer = false;
	EXPECT_FALSE(ctrl.set_val_auto(0.1, 100));
	for (const std::string& line : log) {
		EXPECT_EQ(line.find("misc"), std::string::npos) << line;
	}

	log.clear();
	reviru::Notify tick(1, 0.0);
	ctrl.send_message(tick);
	// F and Z have spy logging off, so only the manager's two lines appear.
	EXPECT_EQ(log, (Log{"misc pre", "misc post"}));

	// Registration replaces: the manager names the last listener registered.
	reviru::DefaultEventListener other;
	other.set_misc_mgr(mgr);
	EXPECT_EQ(mgr.get_def_list_ptr(), &other);
}

TEST(DefaultEventListener, WithoutManagerChangesNothing)
{
	reviru::DefaultEventListener a;
	reviru::DefaultEventListener b;
	ProbeCtrl ctrl;
	ctrl.push_back_listener(&a);
	ctrl.push_back_listener(&b);
	// Values below 0 and far above 1 are included to show that nothing clamps them. Exact equality
	// is used instead of a tolerance because the chain must return the number untouched.
	for (double v : {-3.0, 0.0, 0.123456789, 1e9}) {
		EXPECT_TRUE(ctrl.set_val_user(v, 200));
		EXPECT_EQ(ctrl.get_val(), v);
		EXPECT_TRUE(ctrl.set_val_auto(v * 2, 1));
		EXPECT_EQ(ctrl.get_val(), v * 2);
	}
	// The default conversions between normalised value and control position are the identity in
	// both directions.
	EXPECT_EQ(a.convert_norm_val_to_ctrl_pos(0.3), 0.3);
	EXPECT_EQ(a.convert_ctrl_pos_to_norm_val(0.7), 0.7);
	EXPECT_TRUE(a.reserve_num_val(0));
	EXPECT_TRUE(a.can_num_val_be_changed(0));
}

}  // namespace
