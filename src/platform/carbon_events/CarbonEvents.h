// The Carbon event calls the plug-in code makes.
//
// Timers: over EventLoop; times are in seconds. Events: a class, a kind, a time stamp and named,
// typed parameters. Handlers are installed on event targets (the application, windows, views)
// for a list of (class, kind); an event sent to a target visits its handlers, the most recently
// installed first, then those of the parent targets (view, window, application) until one
// answers something else than eventNotHandledErr. Constants carry the Mac's values, so event
// lists, parameter names and modifier bits read as they do there.
// Status 0 is success; paramErr (-50) a bad argument.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/coregraphics/CoreGraphics.h"

#include <cstdint>

namespace platform {
namespace carbon_events {

class EventLoop;
struct OpaqueEventLoopTimerRef;

using ::OSStatus;
using ::noErr;
using ::paramErr;

typedef EventLoop* EventLoopRef;
typedef OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef double EventTimerInterval;
typedef double EventTimeout;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* user_data);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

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

// The timer calls under their Mac names, for code written against the Mac headers.
using platform::carbon_events::EventLoopRef;
using platform::carbon_events::EventLoopTimerRef;
using platform::carbon_events::EventTimerInterval;
using platform::carbon_events::EventTimeout;
using platform::carbon_events::EventLoopTimerProcPtr;
using platform::carbon_events::EventLoopTimerUPP;
using platform::carbon_events::eventLoopTimedOutErr;
using platform::carbon_events::eventLoopQuitErr;
using platform::carbon_events::kEventDurationSecond;
using platform::carbon_events::kEventDurationMillisecond;
using platform::carbon_events::kEventDurationNoWait;
using platform::carbon_events::kEventDurationForever;
using platform::carbon_events::GetCurrentEventLoop;
using platform::carbon_events::GetMainEventLoop;
using platform::carbon_events::NewEventLoopTimerUPP;
using platform::carbon_events::DisposeEventLoopTimerUPP;
using platform::carbon_events::InstallEventLoopTimer;
using platform::carbon_events::RemoveEventLoopTimer;
using platform::carbon_events::SetEventLoopTimerNextFireTime;
using platform::carbon_events::RunCurrentEventLoop;
using platform::carbon_events::QuitEventLoop;

// ---- Events ---------------------------------------------------------------------------------

struct OpaqueEventRef;
typedef OpaqueEventRef* EventRef;
struct OpaqueEventTargetRef;
typedef OpaqueEventTargetRef* EventTargetRef;
struct OpaqueEventHandlerRef;
typedef OpaqueEventHandlerRef* EventHandlerRef;
struct OpaqueEventHandlerCallRef;
typedef OpaqueEventHandlerCallRef* EventHandlerCallRef;

typedef double EventTime;  // seconds since start-up
typedef UInt32 EventAttributes;
typedef OSType EventParamName;
typedef OSType EventParamType;
typedef UInt32 ItemCount;  // as in the File Manager stand-in
typedef UInt16 EventMouseButton;
typedef UInt16 EventMouseWheelAxis;
typedef CGPoint HIPoint;
typedef CGSize HISize;
typedef CGRect HIRect;
typedef SInt16 ControlPartCode;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef call, EventRef event, void* user_data);
typedef EventHandlerProcPtr EventHandlerUPP;

struct EventTypeSpec {
	UInt32 eventClass;
	UInt32 eventKind;
};

enum : OSStatus {
	eventAlreadyPostedErr = -9860,
	eventTargetBusyErr = -9861,
	eventClassInvalidErr = -9862,
	eventClassIncorrectErr = -9864,
	eventHandlerAlreadyInstalledErr = -9866,
	eventInternalErr = -9868,
	eventKindIncorrectErr = -9869,
	eventParameterNotFoundErr = -9870,
	eventNotHandledErr = -9874,
	errDataSizeMismatch = -1968
};

enum : EventAttributes { kEventAttributeNone = 0,
	                     kEventAttributeUserEvent = 1 };

// Event classes.
enum : UInt32 {
	kEventClassMouse = make_fcc("mous"),
	kEventClassKeyboard = make_fcc("keyb"),
	kEventClassTextInput = make_fcc("text"),
	kEventClassApplication = make_fcc("appl"),
	kEventClassAppleEvent = make_fcc("eppc"),
	kEventClassMenu = make_fcc("menu"),
	kEventClassWindow = make_fcc("wind"),
	kEventClassControl = make_fcc("cntl"),
	kEventClassCommand = make_fcc("cmds")
};

// Mouse kinds.
enum : UInt32 {
	kEventMouseDown = 1,
	kEventMouseUp = 2,
	kEventMouseMoved = 5,
	kEventMouseDragged = 6,
	kEventMouseEntered = 8,
	kEventMouseExited = 9,
	kEventMouseWheelMoved = 10
};

// Keyboard kinds.
enum : UInt32 {
	kEventRawKeyDown = 1,
	kEventRawKeyRepeat = 2,
	kEventRawKeyUp = 3,
	kEventRawKeyModifiersChanged = 4
};

// Text input kinds.
enum : UInt32 {
	kEventTextInputUpdateActiveInputArea = 1,
	kEventTextInputUnicodeForKeyEvent = 2
};

// Window kinds.
enum : UInt32 {
	kEventWindowUpdate = 1,
	kEventWindowDrawContent = 2,
	kEventWindowActivated = 5,
	kEventWindowDeactivated = 6,
	kEventWindowShown = 24,
	kEventWindowHidden = 25,
	kEventWindowBoundsChanging = 26,
	kEventWindowBoundsChanged = 27,
	kEventWindowClose = 72,
	kEventWindowClosed = 73,
	kEventWindowFocusAcquired = 200,
	kEventWindowFocusRelinquish = 201
};

// Control (view) kinds.
enum : UInt32 {
	kEventControlHit = 1,
	kEventControlDraw = 4,
	kEventControlSetFocusPart = 7,
	kEventControlGetFocusPart = 8,
	kEventControlBoundsChanged = 154
};

// Application kinds.
enum : UInt32 {
	kEventAppActivated = 1,
	kEventAppDeactivated = 2
};

// Parameter names.
enum : EventParamName {
	kEventParamDirectObject = make_fcc("----"),
	kEventParamPostTarget = make_fcc("ptrg"),
	kEventParamWindowRef = make_fcc("wind"),
	kEventParamMouseLocation = make_fcc("mloc"),
	kEventParamWindowMouseLocation = make_fcc("wmou"),
	kEventParamMouseButton = make_fcc("mbtn"),
	kEventParamClickCount = make_fcc("ccnt"),
	kEventParamMouseWheelAxis = make_fcc("mwax"),
	kEventParamMouseWheelDelta = make_fcc("mwdl"),
	kEventParamMouseDelta = make_fcc("mdta"),
	kEventParamMouseChord = make_fcc("chor"),
	kEventParamKeyModifiers = make_fcc("kmod"),
	kEventParamKeyCode = make_fcc("kcod"),
	kEventParamKeyMacCharCodes = make_fcc("kchr"),
	kEventParamKeyUnicodes = make_fcc("kuni"),
	kEventParamKeyboardType = make_fcc("kbdt"),
	kEventParamTextInputSendKeyboardEvent = make_fcc("tske"),
	kEventParamTextInputSendText = make_fcc("tstx"),
	kEventParamCGContextRef = make_fcc("cntx"),
	kEventParamCurrentBounds = make_fcc("crct"),
	kEventParamPreviousBounds = make_fcc("prct"),
	kEventParamOriginalBounds = make_fcc("orct"),
	kEventParamAttributes = make_fcc("attr"),
	kEventParamControlPart = make_fcc("cprt"),
	kEventParamRgnHandle = make_fcc("rgnh")
};

// Parameter types.
enum : EventParamType {
	typeWildCard = make_fcc("****"),
	typeBoolean = make_fcc("bool"),
	typeChar = make_fcc("TEXT"),
	typeUnicodeText = make_fcc("utxt"),
	typeSInt16 = make_fcc("shor"),
	typeUInt16 = make_fcc("ushr"),
	typeSInt32 = make_fcc("long"),
	typeUInt32 = make_fcc("magn"),
	typeFloat = make_fcc("sing"),
	typeIEEE64BitFloatingPoint = make_fcc("doub"),
	typeHIPoint = make_fcc("hipt"),
	typeHISize = make_fcc("hisz"),
	typeHIRect = make_fcc("hir "),
	typeQDPoint = make_fcc("QDpt"),
	typeQDRectangle = make_fcc("qdrt"),
	typeWindowRef = make_fcc("wind"),
	typeControlRef = make_fcc("ctrl"),
	typeControlPartCode = make_fcc("cprt"),
	typeMenuRef = make_fcc("menu"),
	typeEventRef = make_fcc("evrf"),
	typeEventTargetRef = make_fcc("etrg"),
	typeCGContextRef = make_fcc("cntx"),
	typeMouseButton = make_fcc("mbtn"),
	typeMouseWheelAxis = make_fcc("mwax")
};

// Modifier keys (kEventParamKeyModifiers).
enum : UInt32 {
	activeFlagBit = 0,
	btnStateBit = 7,
	cmdKeyBit = 8,
	shiftKeyBit = 9,
	alphaLockBit = 10,
	optionKeyBit = 11,
	controlKeyBit = 12,
	activeFlag = 1 << activeFlagBit,
	btnState = 1 << btnStateBit,
	cmdKey = 1 << cmdKeyBit,
	shiftKey = 1 << shiftKeyBit,
	alphaLock = 1 << alphaLockBit,
	optionKey = 1 << optionKeyBit,
	controlKey = 1 << controlKeyBit
};

enum : EventMouseButton {
	kEventMouseButtonPrimary = 1,
	kEventMouseButtonSecondary = 2,
	kEventMouseButtonTertiary = 3
};

enum : EventMouseWheelAxis {
	kEventMouseWheelAxisX = 0,
	kEventMouseWheelAxisY = 1
};

// Virtual key codes of the keys the toolkit tells apart (kEventParamKeyCode).
enum : UInt32 {
	kVK_Return = 0x24,
	kVK_Tab = 0x30,
	kVK_Space = 0x31,
	kVK_Delete = 0x33,
	kVK_Escape = 0x35,
	kVK_ANSI_KeypadEnter = 0x4C,
	kVK_ForwardDelete = 0x75,
	kVK_LeftArrow = 0x7B,
	kVK_RightArrow = 0x7C,
	kVK_DownArrow = 0x7D,
	kVK_UpArrow = 0x7E
};

OSStatus CreateEvent(void* allocator, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
                     EventRef* outEvent);
EventRef CopyEvent(EventRef event);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
ItemCount GetEventRetainCount(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
OSStatus SetEventTime(EventRef event, EventTime when);
EventTime GetCurrentEventTime();

// Stores a copy of the bytes under the name, replacing an earlier value.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data);
// Copies the value into outData (at most bufferSize bytes). desiredType typeWildCard takes it as
// stored; otherwise it must be the stored type or one it converts to: the integer types into each
// other, typeHIPoint and typeQDPoint, typeHIRect and typeQDRectangle. eventParameterNotFoundErr
// when the event has no such parameter, errAECoercionFail when it cannot be converted,
// errDataSizeMismatch when the buffer is too small (nothing is copied then).
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize,
                           void* outData);

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
// paramErr for a handler that is not installed (already removed, or its target is gone).
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
// Lets the handlers after the calling one see the event now; their answer.
OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
EventTargetRef GetApplicationEventTarget();

// The keys held and mouse buttons pressed as the last input event left them.
UInt32 GetCurrentKeyModifiers();
UInt32 GetCurrentEventKeyModifiers();
UInt32 GetCurrentEventButtonState();

namespace standin {
namespace events {

// Event targets of other stand-ins (windows, views); parent may be null (no propagation).
EventTargetRef create_target(EventTargetRef parent);
void set_target_parent(EventTargetRef target, EventTargetRef parent);
// Removes the target's handlers too.
void dispose_target(EventTargetRef target);
// Number of handlers installed on the target for (class, kind).
int count_handlers(EventTargetRef target, UInt32 eventClass, UInt32 kind);
void set_current_key_modifiers(UInt32 modifiers);
void set_current_button_state(UInt32 buttons);

}  // namespace events
}  // namespace standin
