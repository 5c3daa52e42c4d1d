// Mouse and keyboard input as Carbon events: what the display back end turns its input into, and
// what tests inject off-screen. Each call builds the event with the parameters Carbon gives it and
// sends it to the target Carbon would, answering that dispatch's status (noErr: handled,
// eventNotHandledErr: no handler took it).
//
// Mouse events carry kEventParamMouseLocation (HIPoint, global), kEventParamWindowRef,
// kEventParamWindowMouseLocation (HIPoint, relative to the content's top-left),
// kEventParamKeyModifiers, kEventParamMouseButton, kEventParamClickCount and kEventParamMouseChord;
// moves and drags also kEventParamMouseDelta; wheel events kEventParamMouseWheelAxis and
// kEventParamMouseWheelDelta. A press goes to the front window under the mouse; drags and the
// release go to the window of the press, moves to the window under the mouse; without a window,
// to the application target.
//
// Keys go to the user focus window as kEventRawKeyDown / Repeat / Up with kEventParamKeyMacCharCodes
// (one Mac Roman byte), kEventParamKeyCode, kEventParamKeyModifiers and kEventParamKeyUnicodes; a
// down or repeat that no handler takes comes again as kEventTextInputUnicodeForKeyEvent carrying the
// raw event (kEventParamTextInputSendKeyboardEvent) and the text (kEventParamTextInputSendText).
//
// While a classic modal loop waits in GetNextEvent, all of this input is its own: mouse and key
// downs come to its queue as classic events instead, key ups, repeats and the wheel go nowhere.
#pragma once

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/windows/MacWindows.h"

#include <functional>
#include <string>

namespace standin {
namespace input {

// Global position of a point given relative to the window's content top-left.
CGPoint to_global(WindowRef window, CGPoint local);

// click_count 0: counted here, as the system does (a press within GetDblTime ticks and 4 pixels
// of the previous press of the same button counts one more).
OSStatus mouse_down(CGPoint global, EventMouseButton button = kEventMouseButtonPrimary, UInt32 modifiers = 0,
                    UInt32 click_count = 0);
OSStatus mouse_up(CGPoint global, EventMouseButton button = kEventMouseButtonPrimary, UInt32 modifiers = 0);
// A drag while a button is held, a move otherwise.
OSStatus mouse_move(CGPoint global, UInt32 modifiers = 0);
// Axis kEventMouseWheelAxisY: positive delta away from the user (up); X: positive to the left.
OSStatus wheel(CGPoint global, EventMouseWheelAxis axis, SInt32 delta, UInt32 modifiers = 0);
// kind: kEventRawKeyDown, kEventRawKeyRepeat or kEventRawKeyUp.
OSStatus key(UInt32 kind, unsigned char mac_char, UInt32 key_code, UInt32 modifiers = 0);
// Down then up; the answer of the down.
OSStatus press_key(unsigned char mac_char, UInt32 key_code, UInt32 modifiers = 0);
// Each byte as a key press (virtual key code 0 for characters without a key code of their own).
void type_text(const std::string& mac_roman);
// Releases any held button and forgets the press (between tests).
void reset();
// A modal tracking loop (a pop-up menu on the display) took the release of a held button: the
// button is up, no event goes out, and the press is forgotten once no button is held.
void release_taken(EventMouseButton button);

// The clock the click counter reads (seconds); GetCurrentEventTime unless set. Null resets.
void set_clock(std::function<double()> clock);
// The window that holds the mouse (the window of the held press), or null.
WindowRef pressed_window();

}  // namespace input
}  // namespace standin
