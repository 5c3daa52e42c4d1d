// Carbon events: event records with typed parameters, targets with handler lists, dispatch.
#include "platform/carbon_events/CarbonEvents.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <time.h>

// A reference-counted event. The creator owns the first reference, and parameter values are byte
// copies held by the event itself.
struct OpaqueEventRef {
	struct Param {
		EventParamType type;
		std::vector<unsigned char> bytes;
	};
	std::atomic<int> refs{1};
	UInt32 event_class = 0;
	UInt32 kind = 0;
	EventTime when = 0;
	EventAttributes attributes = 0;
	std::map<EventParamName, Param> params;
};

// Shared between its target's list and the chains of running dispatches, so it can outlive its
// removal. Outside code holds only the raw pointer, which is looked up in live_handlers before it
// is used.
struct OpaqueEventHandlerRef {
	EventTargetRef target;
	EventHandlerUPP proc;
	void* user_data;
	std::vector<EventTypeSpec> types;
	// Tells a dispatch that collected this handler earlier to skip it.
	bool removed = false;

	bool wants(UInt32 c, UInt32 k) const
	{
		for (const EventTypeSpec& t : types)
			if (t.eventClass == c && t.eventKind == k) return true;
		return false;
	}
};

struct OpaqueEventTargetRef {
	// Not owned; dispose_target() clears it in the children when the parent goes away.
	EventTargetRef parent = nullptr;
	std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers;  // in installation order
};

// One dispatch: the handlers that wanted the event, in calling order, and the position reached.
struct OpaqueEventHandlerCallRef {
	std::vector<std::shared_ptr<OpaqueEventHandlerRef>> chain;
	// Index of the next handler to call, shared by the dispatch loop and nested
	// CallNextEventHandler() calls.
	size_t next = 0;
};

namespace {

struct Registry {
	std::recursive_mutex lock;
	// The two live sets let a stale pointer be rejected by its address alone, without reading
	// freed memory.
	std::set<OpaqueEventHandlerRef*> live_handlers;
	std::set<EventTargetRef> live_targets;
	// Part of the registry and not listed in live_targets, which is why the checks below compare
	// against its address separately.
	OpaqueEventTargetRef application;
	UInt32 modifiers = 0;
	UInt32 buttons = 0;
};

Registry& registry()
{
	static Registry* r = new Registry;  // never destroyed: handlers may be removed at exit
	return *r;
}

bool is_integer_type(EventParamType t)
{
	return t == typeSInt16 || t == typeUInt16 || t == typeSInt32 || t == typeUInt32 || t == typeBoolean
	       || t == typeMouseButton || t == typeMouseWheelAxis || t == typeControlPartCode;
}

size_t integer_size(EventParamType t)
{
	if (t == typeBoolean) return 1;
	if (t == typeSInt16 || t == typeUInt16 || t == typeMouseButton || t == typeMouseWheelAxis
	    || t == typeControlPartCode)
		return 2;
	// What remains of the integer types is typeSInt32 and typeUInt32.
	return 4;
}

bool is_signed_type(EventParamType t) { return t == typeSInt16 || t == typeSInt32 || t == typeControlPartCode; }

// Widens a stored integer to 64 bits by its own type's signedness: the bytes FF FF give -1 as
// typeSInt16 but 65535 as typeUInt16. Fails if fewer bytes are stored than the type needs; extra
// bytes are ignored.
bool read_integer(EventParamType t, const std::vector<unsigned char>& b, int64_t& v)
{
	const size_t n = integer_size(t);
	if (b.size() < n) return false;
	if (n == 1) {
		v = b[0] != 0;
	} else if (n == 2) {
		uint16_t u;
		std::memcpy(&u, b.data(), 2);
		v = is_signed_type(t) ? int64_t(int16_t(u)) : int64_t(u);
	} else {
		uint32_t u;
		std::memcpy(&u, b.data(), 4);
		v = is_signed_type(t) ? int64_t(int32_t(u)) : int64_t(u);
	}
	return true;
}

// Keeps only the low bits that fit, with no range check: 70000 written as typeUInt16 becomes 4464.
// For typeBoolean any nonzero value becomes 1.
std::vector<unsigned char> write_integer(EventParamType t, int64_t v)
{
	const size_t n = integer_size(t);
	std::vector<unsigned char> b(n);
	if (n == 1) {
		b[0] = v != 0;
	} else if (n == 2) {
		const uint16_t u = uint16_t(v);
		std::memcpy(b.data(), &u, 2);
	} else {
		const uint32_t u = uint32_t(v);
		std::memcpy(b.data(), &u, 4);
	}
	return b;
}

// The stored bytes converted to the desired type, false when they cannot be.
bool coerce(const OpaqueEventRef::Param& p, EventParamType desired, std::vector<unsigned char>& out)
{
	if (desired == typeWildCard || desired == p.type) {
		out = p.bytes;
		return true;
	}
	if (is_integer_type(p.type) && is_integer_type(desired)) {
		int64_t v;
		if (!read_integer(p.type, p.bytes, v)) return false;
		out = write_integer(desired, v);
		return true;
	}
	// The geometry cases also check the stored size, since SetEventParameter() accepts any size
	// for any type and the copy below reads a whole struct.
	if (p.type == typeHIPoint && desired == typeQDPoint && p.bytes.size() == sizeof(HIPoint)) {
		HIPoint hp;
		std::memcpy(&hp, p.bytes.data(), sizeof(hp));
		// The vertical coordinate comes first in a Point, and fractions are cut off: x 10.7, y
		// 20.2 becomes v 20, h 10.
		const Point qp{SInt16(hp.y), SInt16(hp.x)};
		out.assign(reinterpret_cast<const unsigned char*>(&qp), reinterpret_cast<const unsigned char*>(&qp) + sizeof(qp));
		return true;
	}
	if (p.type == typeQDPoint && desired == typeHIPoint && p.bytes.size() == sizeof(Point)) {
		Point qp;
		std::memcpy(&qp, p.bytes.data(), sizeof(qp));
		const HIPoint hp{double(qp.h), double(qp.v)};
		out.assign(reinterpret_cast<const unsigned char*>(&hp), reinterpret_cast<const unsigned char*>(&hp) + sizeof(hp));
		return true;
	}
	if (p.type == typeHIRect && desired == typeQDRectangle && p.bytes.size() == sizeof(HIRect)) {
		HIRect hr;
		std::memcpy(&hr, p.bytes.data(), sizeof(hr));
		// Right and bottom are summed before the fraction is cut, so the edges are truncated and
		// not the size: x 1.6 with width 2.6 gives left 1 and right 4, a width of 3.
		const Rect qr{SInt16(hr.origin.y), SInt16(hr.origin.x), SInt16(hr.origin.y + hr.size.height),
		              SInt16(hr.origin.x + hr.size.width)};
		out.assign(reinterpret_cast<const unsigned char*>(&qr), reinterpret_cast<const unsigned char*>(&qr) + sizeof(qr));
		return true;
	}
	if (p.type == typeQDRectangle && desired == typeHIRect && p.bytes.size() == sizeof(Rect)) {
		Rect qr;
		std::memcpy(&qr, p.bytes.data(), sizeof(qr));
		// Edges become origin and size: left 10 and right 110 give x 10 and width 100.
		const HIRect hr = CGRectMake(qr.left, qr.top, qr.right - qr.left, qr.bottom - qr.top);
		out.assign(reinterpret_cast<const unsigned char*>(&hr), reinterpret_cast<const unsigned char*>(&hr) + sizeof(hr));
		return true;
	}
	return false;
}

// Calls the remaining handlers until one gives an answer other than eventNotHandledErr. Runs
// without the registry lock, so handlers can install, remove or send in their turn.
OSStatus run_chain(EventHandlerCallRef call, EventRef event)
{
	while (call->next < call->chain.size()) {
		// The index moves on before the call, so a handler that uses CallNextEventHandler()
		// continues behind itself. With handlers A, B and C, if A passes the event on and B and C
		// decline, the index is 3 when A returns; should A decline too, the loop ends and nobody
		// is called twice.
		const std::shared_ptr<OpaqueEventHandlerRef> h = call->chain[call->next++];
		if (h->removed) continue;  // removed by an earlier handler of this dispatch
		const OSStatus st = h->proc(call, event, h->user_data);
		if (st != eventNotHandledErr) return st;
	}
	return eventNotHandledErr;
}

}  // namespace

OSStatus CreateEvent(void*, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags, EventRef* outEvent)
{
	if (outEvent == nullptr) return paramErr;
	auto* e = new OpaqueEventRef;
	e->event_class = eventClass;
	e->kind = kind;
	// A time of 0 stands for the current time.
	e->when = when != 0 ? when : GetCurrentEventTime();
	e->attributes = flags;
	*outEvent = e;
	return noErr;
}

EventRef CopyEvent(EventRef event)
{
	if (event == nullptr) return nullptr;
	auto* e = new OpaqueEventRef;
	e->event_class = event->event_class;
	e->kind = event->kind;
	e->when = event->when;
	e->attributes = event->attributes;
	// The parameters are copied in full, so later changes to either event don't show in the other.
	// The copy starts with its own single reference, whatever the original's count.
	e->params = event->params;
	return e;
}

EventRef RetainEvent(EventRef event)
{
	if (event != nullptr) event->refs.fetch_add(1);
	return event;
}

void ReleaseEvent(EventRef event)
{
	// fetch_sub returns the count before the decrement, so 1 means this was the last reference.
	if (event != nullptr && event->refs.fetch_sub(1) == 1) delete event;
}

ItemCount GetEventRetainCount(EventRef event) { return event == nullptr ? 0 : ItemCount(event->refs.load()); }
UInt32 GetEventClass(EventRef event) { return event == nullptr ? 0 : event->event_class; }
UInt32 GetEventKind(EventRef event) { return event == nullptr ? 0 : event->kind; }
EventTime GetEventTime(EventRef event) { return event == nullptr ? 0 : event->when; }

OSStatus SetEventTime(EventRef event, EventTime when)
{
	if (event == nullptr) return paramErr;
	event->when = when;
	return noErr;
}

EventTime GetCurrentEventTime()
{
	timespec ts;
	::clock_gettime(CLOCK_MONOTONIC, &ts);
	return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data)
{
	// Null data is accepted with size 0 and stores an empty value, which still counts as present.
	if (event == nullptr || (data == nullptr && size > 0)) return paramErr;
	OpaqueEventRef::Param& p = event->params[name];
	p.type = type;
	const unsigned char* b = static_cast<const unsigned char*>(data);
	p.bytes.assign(b, b + size);
	return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize, void* outData)
{
	if (event == nullptr) return paramErr;
	const auto it = event->params.find(name);
	if (it == event->params.end()) return eventParameterNotFoundErr;
	std::vector<unsigned char> value;
	if (!coerce(it->second, desiredType, value)) return errAECoercionFail;
	// The converted size is what counts: a typeUInt32 value read as typeSInt16 fits a two-byte
	// buffer. With a null outData the call only reports type and size. Failures return before any
	// output is written.
	if (outData != nullptr && value.size() > bufferSize) return errDataSizeMismatch;
	if (outActualType != nullptr) *outActualType = desiredType == typeWildCard ? it->second.type : desiredType;
	if (outActualSize != nullptr) *outActualSize = value.size();
	if (outData != nullptr && !value.empty()) std::memcpy(outData, value.data(), value.size());
	return noErr;
}

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
	if (target == nullptr || handler == nullptr || (numTypes > 0 && list == nullptr)) return paramErr;
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	if (target != &r.application && r.live_targets.count(target) == 0) return paramErr;
	auto h = std::make_shared<OpaqueEventHandlerRef>();
	h->target = target;
	h->proc = handler;
	h->user_data = userData;
	// The list may be empty; such a handler gets no events until AddEventTypesToHandler() gives it
	// some.
	h->types.assign(list, list + numTypes);
	target->handlers.push_back(h);
	r.live_handlers.insert(h.get());
	if (outRef != nullptr) *outRef = h.get();
	return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	// Erasing doubles as the validity test, so a second removal gets paramErr without touching the
	// record.
	if (handler == nullptr || r.live_handlers.erase(handler) == 0) return paramErr;
	handler->removed = true;
	// Bound before the erase, which may release the last reference to the handler and with it
	// handler->target.
	auto& list = handler->target->handlers;
	list.erase(std::remove_if(list.begin(), list.end(),
	                          [handler](const std::shared_ptr<OpaqueEventHandlerRef>& h) { return h.get() == handler; }),
	           list.end());
	return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	if (handler == nullptr || r.live_handlers.count(handler) == 0 || (numTypes > 0 && list == nullptr)) return paramErr;
	// Pairs the handler already has are skipped, including repeats within the list itself.
	for (ItemCount i = 0; i < numTypes; ++i)
		if (!handler->wants(list[i].eventClass, list[i].eventKind)) handler->types.push_back(list[i]);
	return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	if (handler == nullptr || r.live_handlers.count(handler) == 0 || (numTypes > 0 && list == nullptr)) return paramErr;
	// Affects later dispatches only: a chain already collected checks the removed flag, not the
	// types.
	for (ItemCount i = 0; i < numTypes; ++i) {
		auto& t = handler->types;
		t.erase(std::remove_if(t.begin(), t.end(),
		                       [&](const EventTypeSpec& s) {
								   return s.eventClass == list[i].eventClass && s.eventKind == list[i].eventKind;
							   }),
		        t.end());
	}
	return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event)
{
	if (call == nullptr || event == nullptr) return paramErr;
	return run_chain(call, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
	if (event == nullptr || target == nullptr) return paramErr;
	// Lives on the stack, so the call reference passed to handlers is valid only until this
	// dispatch returns. The chain is fixed under the lock: a handler installed meanwhile does not
	// see this event.
	OpaqueEventHandlerCallRef call;
	{
		Registry& r = registry();
		std::lock_guard<std::recursive_mutex> g(r.lock);
		if (target != &r.application && r.live_targets.count(target) == 0) return paramErr;
		// The target's handlers, most recent first, then its parents'.
		for (EventTargetRef t = target; t != nullptr; t = t->parent) {
			for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it)
				if ((*it)->wants(event->event_class, event->kind)) call.chain.push_back(*it);
			// The application target ends the walk; nothing above it is visited.
			if (t == &r.application) break;
		}
	}
	// Keeps the event alive to the end of the chain even if a handler releases the sender's
	// reference.
	RetainEvent(event);
	const OSStatus st = run_chain(&call, event);
	ReleaseEvent(event);
	return st;
}

EventTargetRef GetApplicationEventTarget() { return &registry().application; }

UInt32 GetCurrentKeyModifiers()
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	return r.modifiers;
}

UInt32 GetCurrentEventKeyModifiers() { return GetCurrentKeyModifiers(); }

UInt32 GetCurrentEventButtonState()
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	return r.buttons;
}

namespace standin {
namespace events {

// The target belongs to the caller until dispose_target(). The parent is stored unchecked and not
// owned.
EventTargetRef create_target(EventTargetRef parent)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	auto* t = new OpaqueEventTargetRef;
	t->parent = parent;
	r.live_targets.insert(t);
	return t;
}

void set_target_parent(EventTargetRef target, EventTargetRef parent)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	// The application target is not in live_targets, so this leaves its parent alone.
	if (target != nullptr && r.live_targets.count(target) > 0) target->parent = parent;
}

void dispose_target(EventTargetRef target)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	// Null, already disposed targets and the application target all end here.
	if (target == nullptr || r.live_targets.erase(target) == 0) return;
	for (auto& h : target->handlers) {
		// A running dispatch may still hold these handlers in its chain; the flag makes it skip
		// them after the target is gone.
		h->removed = true;
		r.live_handlers.erase(h.get());
	}
	// Children would otherwise keep a dangling parent. They are not handed to the grandparent, so
	// their events stop at them until set_target_parent() gives them a new one.
	for (EventTargetRef t : r.live_targets)
		if (t->parent == target) t->parent = nullptr;
	delete target;
}

int count_handlers(EventTargetRef target, UInt32 eventClass, UInt32 kind)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	if (target == nullptr || (target != &r.application && r.live_targets.count(target) == 0)) return 0;
	int n = 0;
	// Counts the target's own handlers, not those its events would reach through parents. A
	// handler listing the same pair twice counts once.
	for (const auto& h : target->handlers)
		if (h->wants(eventClass, kind)) ++n;
	return n;
}

void set_current_key_modifiers(UInt32 modifiers)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	// Replaces the whole mask; the getters return just what was last stored here, 0 at the start.
	r.modifiers = modifiers;
}

void set_current_button_state(UInt32 buttons)
{
	Registry& r = registry();
	std::lock_guard<std::recursive_mutex> g(r.lock);
	r.buttons = buttons;
}

}  // namespace events
}  // namespace standin
