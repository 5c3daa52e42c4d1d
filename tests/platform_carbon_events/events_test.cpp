// Carbon events: typed parameters, handler dispatch along targets, removal, and Carbon timers
// on the event loop.
#include "platform/carbon_events/CarbonEvents.h"
#include "platform/carbon_events/EventLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns one event for the length of a scope, so that it is released even when a failed ASSERT
// leaves the test early. It must not be copied: both copies would release the same reference.
struct EventHolder {
	EventRef e = nullptr;
	EventHolder(UInt32 c, UInt32 k) { CreateEvent(nullptr, c, k, 0, kEventAttributeNone, &e); }
	~EventHolder() { ReleaseEvent(e); }
};

}  // namespace

TEST(CarbonEvents, ConstantsHaveTheMacValues)
{
	EXPECT_EQ(0x6D6F7573u, kEventClassMouse);  // 'mous'
	// Each class is four characters packed with the first in the highest byte, as for the mouse
	// class above: 6B 65 79 62 is 'keyb'.
	EXPECT_EQ(0x6B657962u, kEventClassKeyboard);
	EXPECT_EQ(0x74657874u, kEventClassTextInput);
	EXPECT_EQ(0x77696E64u, kEventClassWindow);
	EXPECT_EQ(0x636E746Cu, kEventClassControl);
	// The modifiers are separate single bits, so they can be or'ed into one parameter: shiftKey |
	// optionKey is 0xA00.
	EXPECT_EQ(0x100u, cmdKey);
	EXPECT_EQ(0x200u, shiftKey);
	EXPECT_EQ(0x800u, optionKey);
	EXPECT_EQ(0x1000u, controlKey);
	EXPECT_EQ(-9874, eventNotHandledErr);
	EXPECT_EQ(4u, kEventControlDraw);
	EXPECT_EQ(154u, kEventControlBoundsChanged);
	EXPECT_EQ(27u, kEventWindowBoundsChanged);
	EXPECT_EQ(10u, kEventMouseWheelMoved);
}

TEST(CarbonEvents, ParametersRoundTripWithTheirTypes)
{
	EventHolder ev(kEventClassMouse, kEventMouseDown);
	EXPECT_EQ(kEventClassMouse, GetEventClass(ev.e));
	EXPECT_EQ(kEventMouseDown, GetEventKind(ev.e));
	// EventHolder passes 0 as the time, which Carbon takes as "now", so the event must carry a
	// real time and not the 0.
	EXPECT_GT(GetEventTime(ev.e), 0.0);

	const HIPoint where{412.5, 37.25};
	const UInt32 mods = shiftKey | optionKey;
	const EventMouseButton button = kEventMouseButtonSecondary;
	const UInt32 clicks = 2;
	const EventMouseWheelAxis axis = kEventMouseWheelAxisY;
	const SInt32 delta = -3;
	const char ch = 'q';
	ASSERT_EQ(noErr, SetEventParameter(ev.e, kEventParamMouseLocation, typeHIPoint, sizeof(where), &where));
	SetEventParameter(ev.e, kEventParamKeyModifiers, typeUInt32, sizeof(mods), &mods);
	SetEventParameter(ev.e, kEventParamMouseButton, typeMouseButton, sizeof(button), &button);
	SetEventParameter(ev.e, kEventParamClickCount, typeUInt32, sizeof(clicks), &clicks);
	SetEventParameter(ev.e, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof(axis), &axis);
	SetEventParameter(ev.e, kEventParamMouseWheelDelta, typeSInt32, sizeof(delta), &delta);
	SetEventParameter(ev.e, kEventParamKeyMacCharCodes, typeChar, 1, &ch);

	HIPoint p{0, 0};
	EventParamType actual = 0;
	ByteCount size = 0;
	// The actual type and size are optional results: asked for here, passed as null in the reads
	// that follow.
	ASSERT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseLocation, typeHIPoint, &actual, sizeof(p), &size, &p));
	EXPECT_EQ(typeHIPoint, actual);
	EXPECT_EQ(sizeof(HIPoint), size);
	EXPECT_EQ(412.5, p.x);
	EXPECT_EQ(37.25, p.y);
	// The QuickDraw form of the same point, cut to integers.
	Point qp{0, 0};
	ASSERT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof(qp), nullptr, &qp));
	EXPECT_EQ(412, qp.h);
	EXPECT_EQ(37, qp.v);

	UInt32 m = 0;
	EventMouseButton b = 0;
	UInt32 c = 0;
	// Starts at a value other than the stored axis, so that a read which reports noErr but writes
	// nothing is noticed.
	EventMouseWheelAxis a = 9;
	SInt32 d = 0;
	char k = 0;
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(m), nullptr, &m));
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseButton, typeMouseButton, nullptr, sizeof(b), nullptr, &b));
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamClickCount, typeUInt32, nullptr, sizeof(c), nullptr, &c));
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof(a), nullptr, &a));
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof(d), nullptr, &d));
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &k));
	EXPECT_EQ(mods, m);
	EXPECT_EQ(button, b);
	EXPECT_EQ(2u, c);
	EXPECT_EQ(axis, a);
	EXPECT_EQ(-3, d);
	EXPECT_EQ('q', k);
	// A signed delta read as a 16-bit integer keeps its sign.
	SInt16 d16 = 0;
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamMouseWheelDelta, typeSInt16, nullptr, sizeof(d16), nullptr, &d16));
	EXPECT_EQ(-3, d16);
}

TEST(CarbonEvents, ParameterFailures)
{
	EventHolder ev(kEventClassControl, kEventControlBoundsChanged);
	// A Rect lists top, left, bottom, right: here top 22, left 5, bottom 639, right 741.
	const Rect bounds{22, 5, 639, 741};
	SetEventParameter(ev.e, kEventParamCurrentBounds, typeQDRectangle, sizeof(bounds), &bounds);
	Rect r{0, 0, 0, 0};
	EXPECT_EQ(eventParameterNotFoundErr,
	          GetEventParameter(ev.e, kEventParamPreviousBounds, typeQDRectangle, nullptr, sizeof(r), nullptr, &r));
	// The parameter exists, but a rectangle does not convert to a point; that has its own error,
	// apart from the one for a missing parameter.
	EXPECT_EQ(errAECoercionFail,
	          GetEventParameter(ev.e, kEventParamCurrentBounds, typeHIPoint, nullptr, sizeof(r), nullptr, &r));
	char small[4];
	// A Rect is four 16-bit sides, 8 bytes, and does not fit into these 4.
	EXPECT_EQ(errDataSizeMismatch,
	          GetEventParameter(ev.e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof(small), nullptr, small));
	// Size only, then the value; the rectangle also reads as an HIRect.
	ByteCount size = 0;
	// The wildcard accepts whatever type is stored, and with no buffer only the size is reported,
	// so a caller can ask for it before allocating.
	EXPECT_EQ(noErr, GetEventParameter(ev.e, kEventParamCurrentBounds, typeWildCard, nullptr, 0, &size, nullptr));
	EXPECT_EQ(sizeof(Rect), size);
	HIRect hr;
	ASSERT_EQ(noErr, GetEventParameter(ev.e, kEventParamCurrentBounds, typeHIRect, nullptr, sizeof(hr), nullptr, &hr));
	// The conversion turns edges into origin and size: x = left 5, y = top 22, width = 741 - 5 =
	// 736, height = 639 - 22 = 617.
	EXPECT_EQ(5, hr.origin.x);
	EXPECT_EQ(22, hr.origin.y);
	EXPECT_EQ(736, hr.size.width);
	EXPECT_EQ(617, hr.size.height);
	// A later value replaces the earlier one.
	const Rect other{1, 2, 3, 4};
	SetEventParameter(ev.e, kEventParamCurrentBounds, typeQDRectangle, sizeof(other), &other);
	ASSERT_EQ(noErr, GetEventParameter(ev.e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof(r), nullptr, &r));
	EXPECT_EQ(4, r.right);
}

TEST(CarbonEvents, NestedEventParameterKeepsTheRawKeyEvent)
{
	// Declared before the text event that refers to it, so it is destroyed after that one.
	EventHolder raw(kEventClassKeyboard, kEventRawKeyDown);
	const char ch = 27;
	SetEventParameter(raw.e, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
	EventHolder text(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
	// The value stored is the reference itself, hence the address of raw.e and the size of an
	// EventRef. The same reference must come back, with its own parameters still readable.
	SetEventParameter(text.e, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof(EventRef), &raw.e);
	EventRef got = nullptr;
	ASSERT_EQ(noErr, GetEventParameter(text.e, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
	                                   sizeof(got), nullptr, &got));
	ASSERT_EQ(raw.e, got);
	char c = 0;
	GetEventParameter(got, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &c);
	EXPECT_EQ(27, c);
}

namespace {

// User data shared by the dispatch handlers. Each handler appends its name, so the vector shows
// the order of the calls; the two answers can be changed between sends and by default let the
// event travel on.
struct Log {
	std::vector<std::string> calls;
	OSStatus answer_window = eventNotHandledErr;
	OSStatus answer_view = eventNotHandledErr;
};

OSStatus view_handler(EventHandlerCallRef, EventRef, void* user)
{
	auto* log = static_cast<Log*>(user);
	log->calls.push_back("view");
	return log->answer_view;
}

OSStatus window_handler(EventHandlerCallRef, EventRef, void* user)
{
	auto* log = static_cast<Log*>(user);
	log->calls.push_back("window");
	return log->answer_window;
}

// Wraps the rest of the chain: everything that runs inside CallNextEventHandler is logged between
// its two entries. The status it got is part of the second entry, "late-after:0" for noErr, and is
// passed on as its own answer.
OSStatus late_window_handler(EventHandlerCallRef call, EventRef event, void* user)
{
	auto* log = static_cast<Log*>(user);
	log->calls.push_back("late-before");
	// Lets the earlier handlers answer first, then says what it would.
	const OSStatus st = CallNextEventHandler(call, event);
	log->calls.push_back("late-after:" + std::to_string(st));
	return st;
}

// Answers every event it gets, so a chain that reaches the application ends as handled.
OSStatus app_handler(EventHandlerCallRef, EventRef, void* user)
{
	static_cast<Log*>(user)->calls.push_back("app");
	return noErr;
}

}  // namespace

TEST(CarbonEvents, DispatchVisitsTargetThenParentsUntilHandled)
{
	using namespace standin::events;
	// Builds the chain that the sends climb: view, then window, then application.
	EventTargetRef window = create_target(GetApplicationEventTarget());
	EventTargetRef view = create_target(window);
	Log log;
	const EventTypeSpec mouse_down{kEventClassMouse, kEventMouseDown};
	const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
	EventHandlerRef hv = nullptr, hw = nullptr, hl = nullptr, ha = nullptr;
	ASSERT_EQ(noErr, InstallEventHandler(view, NewEventHandlerUPP(view_handler), 1, &draw, &log, &hv));
	ASSERT_EQ(noErr, InstallEventHandler(window, NewEventHandlerUPP(window_handler), 1, &mouse_down, &log, &hw));
	ASSERT_EQ(noErr, InstallEventHandler(window, NewEventHandlerUPP(late_window_handler), 1, &mouse_down, &log, &hl));
	ASSERT_EQ(noErr, InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(app_handler), 1, &mouse_down,
	                                     &log, &ha));
	// Only the window's own two handlers count; the one on its parent, the application, does not.
	EXPECT_EQ(2, count_handlers(window, kEventClassMouse, kEventMouseDown));

	// A mouse-down sent to the view: the view does not want it; the window's handlers run, the
	// later installed first; nobody answers, so the application's runs.
	{
		EventHolder ev(kEventClassMouse, kEventMouseDown);
		EXPECT_EQ(noErr, SendEventToEventTarget(ev.e, view));
		// "late-after:0" comes last because the application's handler also runs inside
		// CallNextEventHandler: the call goes on to the parent target, not just to the next
		// handler on the window.
		EXPECT_EQ((std::vector<std::string>{"late-before", "window", "app", "late-after:0"}), log.calls);
	}
	// The window answers: the application sees nothing.
	log.calls.clear();
	log.answer_window = noErr;
	{
		EventHolder ev(kEventClassMouse, kEventMouseDown);
		EXPECT_EQ(noErr, SendEventToEventTarget(ev.e, window));
		EXPECT_EQ((std::vector<std::string>{"late-before", "window", "late-after:0"}), log.calls);
	}
	// Kinds nobody asked for are not handled.
	log.calls.clear();
	{
		EventHolder ev(kEventClassMouse, kEventMouseUp);
		EXPECT_EQ(eventNotHandledErr, SendEventToEventTarget(ev.e, view));
		EXPECT_TRUE(log.calls.empty());
	}
	// Removal: the handler is gone, and a second removal is refused.
	EXPECT_EQ(noErr, RemoveEventHandler(hl));
	EXPECT_EQ(paramErr, RemoveEventHandler(hl));
	log.calls.clear();
	{
		EventHolder ev(kEventClassMouse, kEventMouseDown);
		SendEventToEventTarget(ev.e, window);
		// The window still answers noErr from the case above, so the application stays out of the
		// log.
		EXPECT_EQ((std::vector<std::string>{"window"}), log.calls);
	}
	// Types added to and removed from a handler.
	EXPECT_EQ(noErr, AddEventTypesToHandler(hv, 1, &mouse_down));
	// With noErr the view ends the dispatch; otherwise the window's handler would add its entry
	// too.
	log.answer_view = noErr;
	log.calls.clear();
	{
		EventHolder ev(kEventClassMouse, kEventMouseDown);
		SendEventToEventTarget(ev.e, view);
		EXPECT_EQ((std::vector<std::string>{"view"}), log.calls);
	}
	// Takes away only the mouse-down; the handler stays installed with its draw type until its
	// target is disposed.
	EXPECT_EQ(noErr, RemoveEventTypesFromHandler(hv, 1, &mouse_down));
	EXPECT_EQ(0, count_handlers(view, kEventClassMouse, kEventMouseDown));
	// A disposed target takes its handlers with it; removing them later is refused, not a crash.
	dispose_target(view);
	EXPECT_EQ(paramErr, RemoveEventHandler(hv));
	dispose_target(window);
	EXPECT_EQ(paramErr, RemoveEventHandler(hw));
	// The application target outlives the test, so its handler has to be removed by hand: it holds
	// a pointer to the local log.
	EXPECT_EQ(noErr, RemoveEventHandler(ha));
}

namespace {

// Both handlers count into the same field, so a total of 1 shows that only one of them ran.
struct SelfRemover {
	EventHandlerRef self = nullptr;
	EventHandlerRef other = nullptr;
	int calls = 0;
};

// Removes itself while it is running, and the handler due next. It answers "not handled" so that
// the dispatch would go on to that handler; with noErr the test would pass without proving
// anything.
OSStatus remove_both(EventHandlerCallRef, EventRef, void* user)
{
	auto* s = static_cast<SelfRemover*>(user);
	++s->calls;
	RemoveEventHandler(s->self);
	RemoveEventHandler(s->other);
	return eventNotHandledErr;
}

OSStatus never_called(EventHandlerCallRef, EventRef, void* user)
{
	++static_cast<SelfRemover*>(user)->calls;
	return noErr;
}

}  // namespace

TEST(CarbonEvents, HandlerRemovedDuringDispatchIsNotCalled)
{
	// Without a parent the chain ends at this target, so no other handler can change the status.
	EventTargetRef target = standin::events::create_target(nullptr);
	SelfRemover s;
	const EventTypeSpec spec{kEventClassWindow, kEventWindowActivated};
	// The order matters: the later installed handler runs first, so the one that removes must be
	// installed second to act before this one's turn.
	InstallEventHandler(target, never_called, 1, &spec, &s, &s.other);
	InstallEventHandler(target, remove_both, 1, &spec, &s, &s.self);
	EventHolder ev(kEventClassWindow, kEventWindowActivated);
	EXPECT_EQ(eventNotHandledErr, SendEventToEventTarget(ev.e, target));
	EXPECT_EQ(1, s.calls);
	EXPECT_EQ(0, standin::events::count_handlers(target, kEventClassWindow, kEventWindowActivated));
	standin::events::dispose_target(target);
}

namespace {

// User data of one timer. The install fills in the timer field, which the tick compares with the
// timer it is given.
struct TimerLog {
	std::vector<double> times;
	EventLoopTimerRef timer = nullptr;
	int stop_after = 0;
};

void carbon_tick(EventLoopTimerRef timer, void* user)
{
	auto* log = static_cast<TimerLog*>(user);
	EXPECT_EQ(log->timer, timer);
	log->times.push_back(GetCurrentEventTime());
	// Compared for equality after the push, so a stop_after of -1 never ends the loop.
	if (int(log->times.size()) == log->stop_after) QuitEventLoop(GetCurrentEventLoop());
}

}  // namespace

TEST(CarbonEvents, EventLoopTimerFiresAtOnceThenEveryIntervalUntilRemoved)
{
	TimerLog log;
	log.stop_after = 4;
	// Taken before the install, so the time measured from it cannot come out shorter than the
	// timer's own.
	const EventTime installed = GetCurrentEventTime();
	ASSERT_EQ(noErr, InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0.03, NewEventLoopTimerUPP(carbon_tick), &log,
	                                       &log.timer));
	// The 10 s are only a limit against hanging; the quit status tells that the fourth tick ended
	// the run, not the limit.
	EXPECT_EQ(eventLoopQuitErr, RunCurrentEventLoop(10.0));
	ASSERT_EQ(4u, log.times.size());
	// Then every 0.03 s from the start: the fourth call is due 0.09 s after the install (a
	// first call that a busy machine runs late brings the next ones no earlier than that).
	EXPECT_GE(log.times[3] - installed, 0.09 - 1e-3);
	EXPECT_EQ(noErr, RemoveEventLoopTimer(log.timer));
	// Removed: running the loop again calls nothing.
	log.stop_after = -1;
	// Longer than the 0.03 s interval, so a timer still installed would get its turn and show up
	// in the count.
	EXPECT_EQ(eventLoopTimedOutErr, RunCurrentEventLoop(0.05));
	EXPECT_EQ(4u, log.times.size());

	// The first call comes right away, long before one interval of a slow timer (bounded
	// generously: a shared machine may be slow to run it).
	TimerLog slow;
	slow.stop_after = 1;
	const EventTime t1 = GetCurrentEventTime();
	ASSERT_EQ(noErr, InstallEventLoopTimer(GetCurrentEventLoop(), 0, 20.0, NewEventLoopTimerUPP(carbon_tick), &slow,
	                                       &slow.timer));
	// The limit lies beyond the 20 s interval: a first call that wrongly waited one interval would
	// still be recorded, and then fail the 10 s bound below.
	EXPECT_EQ(eventLoopQuitErr, RunCurrentEventLoop(30.0));
	ASSERT_EQ(1u, slow.times.size());
	EXPECT_LT(slow.times[0] - t1, 10.0);
	// The timer repeats and points at a local log, so it must be gone before the test returns.
	EXPECT_EQ(noErr, RemoveEventLoopTimer(slow.timer));
}
