/*
 * Wraps EventLoop in the Carbon timer and run-loop calls. A timer reference is a heap record
 * holding its loop, the id of its current loop entry, and the callback with its argument.
 * Installing creates the record and arms it, changing the fire time moves or renews the loop
 * entry, and removing drops the entry and frees the record, after which the reference is dead.
 */
#include "platform/carbon_events/CarbonEvents.h"
#include "platform/carbon_events/EventLoop.h"

namespace platform {
namespace carbon_events {

struct OpaqueEventLoopTimerRef {
	EventLoop* loop;
	EventLoop::Id id;
	EventLoopTimerUPP proc;
	void* user_data;
};

namespace {

// The record outlives the loop's entry (a fired one-shot timer stays installed until it
// is removed), so the entry only refers to it.
void arm(EventLoopTimerRef timer, EventTimerInterval fire_delay, EventTimerInterval interval)
{
	timer->id = timer->loop->add_timer(fire_delay, interval, [timer]() {
		timer->proc(timer, timer->user_data);
	});
}

}  // namespace

EventLoopRef GetCurrentEventLoop()
{
	return &EventLoop::use_current();
}

EventLoopRef GetMainEventLoop()
{
	return &EventLoop::use_main();
}

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc)
{
	return proc;
}

void DisposeEventLoopTimerUPP(EventLoopTimerUPP)
{
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fire_delay,
                               EventTimerInterval interval, EventLoopTimerUPP proc,
                               void* user_data, EventLoopTimerRef* out_timer)
{
	if (loop == nullptr || proc == nullptr) {
		return paramErr;
	}
	auto* timer = new OpaqueEventLoopTimerRef{loop, 0, proc, user_data};
	arm(timer, fire_delay, interval);
	if (out_timer != nullptr) {
		*out_timer = timer;
	}
	return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
	if (timer == nullptr) {
		return paramErr;
	}
	// The entry goes first because its closure holds the raw pointer that the delete below frees.
	timer->loop->remove_timer(timer->id);
	delete timer;
	return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval next_fire)
{
	if (timer == nullptr) {
		return paramErr;
	}
	// The loop erases a one-shot entry before calling it, so this fails even when a one-shot
	// callback reschedules itself; arm() then stores a fresh id in the same record.
	if (!timer->loop->set_timer_next_fire(timer->id, next_fire)) {
		arm(timer, next_fire, 0.0);  // a one-shot timer that has fired already
	}
	return noErr;
}

OSStatus RunCurrentEventLoop(EventTimeout timeout)
{
	const bool quit = EventLoop::use_current().run(timeout < 0 ? -1.0 : timeout);
	return quit ? eventLoopQuitErr : eventLoopTimedOutErr;
}

OSStatus QuitEventLoop(EventLoopRef loop)
{
	if (loop == nullptr) {
		return paramErr;
	}
	loop->quit();
	return noErr;
}

}  // namespace carbon_events
}  // namespace platform
