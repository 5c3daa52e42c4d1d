// The Carbon event-loop calls the plug-in code makes, over EventLoop.
// Times are in seconds. Status 0 is success; paramErr (-50) a bad argument.
#pragma once

#include <cstdint>

namespace platform {
namespace carbon_events {

class EventLoop;
struct OpaqueEventLoopTimerRef;

typedef int32_t OSStatus;
typedef EventLoop* EventLoopRef;
typedef OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef double EventTimerInterval;
typedef double EventTimeout;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* user_data);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

const OSStatus noErr = 0;
const OSStatus paramErr = -50;
const OSStatus eventLoopTimedOutErr = -9875;
const OSStatus eventLoopQuitErr = -9876;

const EventTimerInterval kEventDurationSecond = 1.0;
const EventTimerInterval kEventDurationMillisecond = 1.0 / 1000;
const EventTimerInterval kEventDurationNoWait = 0.0;
const EventTimerInterval kEventDurationForever = -1.0;

EventLoopRef GetCurrentEventLoop();
EventLoopRef GetMainEventLoop();

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc);
void DisposeEventLoopTimerUPP(EventLoopTimerUPP upp);

// Calls proc(timer, user_data) after fire_delay, then every interval (0: once). The
// timer stays installed (also a one-shot one) until RemoveEventLoopTimer.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fire_delay,
                               EventTimerInterval interval, EventLoopTimerUPP proc,
                               void* user_data, EventLoopTimerRef* out_timer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval next_fire);

// Runs the calling thread's loop for at most timeout seconds (kEventDurationForever: until
// QuitEventLoop). eventLoopQuitErr when it was quit, eventLoopTimedOutErr otherwise.
OSStatus RunCurrentEventLoop(EventTimeout timeout);
OSStatus QuitEventLoop(EventLoopRef loop);

}  // namespace carbon_events
}  // namespace platform
