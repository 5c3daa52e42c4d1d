// The base of every control: a value with a neutral value, an ordered list of listeners asked
// before and told after every change, the enabled / activated / shown / highlight state, the
// position inside its group and a hit box. Every message arrives through send_message, is shown
// to the listeners' spies and goes to one typed handler; the base handlers of up messages pass
// them to the group, from where they climb to the window.
//
// Timers: a SetTimer that the control sends for itself (through send_message or its set_timer
// handler) and that the window accepts is remembered until the matching ClearTimer passes. When
// the control leaves its group, or is destroyed while still in one, every timer it still owns
// is cleared through the group, so the window never ticks a control that is gone. The same
// holds for a mouse capture or direct capture the control took for itself: it is released when
// the control leaves its group, so the window never sends mouse messages to a control that
// is gone. A control
// that keeps a timer id of its own should forget it in stop_user_action(), which runs before
// the control leaves its group (the group hides it first).
//
// One thread drives a control (the window's), except set_val_auto, which a parameter change on
// another thread may call: the value, the shown flag and the listener-walk depth are atomics.
#pragma once

#include "lib/reviru/BoundingBoxDefaultChecker.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/HighlightInfo.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/Rect.h"

#include <atomic>
#include <vector>

namespace reviru {

class EventListenerInterface;

class ControlInterface : public BoundingBoxDefaultChecker, public MessageHandlerInterface {
public:
	ControlInterface();
	// rel_coord: position in the group; size: the box (0, 0, size.x, size.y).
	ControlInterface(const Coord2D& rel_coord, EventListenerInterface* listener_ptr, double val,
	                 const Coord2D& size);
	// Tells neither the listeners nor the group: erase the control from its group first.
	~ControlInterface() override;
	ControlInterface(const ControlInterface&) = delete;
	ControlInterface& operator=(const ControlInterface&) = delete;

	// p in window coordinates; a custom checker receives control coordinates.
	bool check_point(const Coord2D& p) const override;
	virtual void refresh_display();
	// Ends a drag or an edit in progress.
	virtual void stop_user_action();
	int send_message(MessageInterface& msg) override;

	// Value ------------------------------------------------------------------------------

	double get_val() const { return _val.load(std::memory_order_acquire); }
	double get_neutral_val() const { return _neutral_val; }
	void set_neutral_val(double val) { _neutral_val = val; }
	// A change made by the user; false when a listener refused it.
	bool set_val_user(double val, int tag);
	// A change made by the program (automation, preset load); always refreshes the display.
	bool set_val_auto(double val, int tag);
	bool reset_to_neutral(int tag) { return set_val_user(_neutral_val, tag); }
	// Bracket a gesture.
	bool reserve_val(int tag);
	void release_val(int tag);
	void send_custom_event(long id, void* data_ptr);
	// Whether set_val_user refreshes the display.
	void need_auto_update(bool flag) { _auto_update_flag = flag; }
	bool need_auto_update() const { return _auto_update_flag; }

	// Listeners (not owned) ----------------------------------------------------------------
	// The three editing calls throw std::runtime_error while the control walks its list.

	// Replaces the list by this listener, or empties it for null.
	void set_listener(EventListenerInterface* listener_ptr);
	void push_back_listener(EventListenerInterface* listener_ptr);
	// Listed once, last.
	void push_back_listener_unique(EventListenerInterface* listener_ptr);
	// Removes every occurrence; the listener is not told.
	void remove_listener(EventListenerInterface* listener_ptr);
	EventListenerInterface* get_listener() const;
	EventListenerInterface* get_listener(int index) const;
	int get_nbr_listeners() const { return int(_listener_arr.size()); }

	// State ------------------------------------------------------------------------------

	void activate();
	void deactivate();
	bool is_activated() const { return _activated_flag; }
	// Neither redraws.
	void enable();
	void disable();
	bool is_enable() const { return _enabled_flag; }
	// index 0 to 3.
	void highlight(int index, bool on);
	bool is_highlighted(int index) const;
	// Changed only by ShowObject messages.
	bool is_shown() const { return _shown_flag.load(std::memory_order_acquire); }

	// Position ---------------------------------------------------------------------------

	const Coord2D& get_coord() const { return _coord; }
	const Coord2D& get_rel_coord() const { return _rel_coord; }
	// In a group and shown, also moves the absolute coordinate. Does not redraw.
	void set_rel_coord(const Coord2D& rel_coord);
	// The absolute coordinate, set by the group.
	void refresh_coord(const Coord2D& coord) { _coord = coord; }

	// Called by the group's push_back, with the group itself. Any layout node with get_coord()
	// will do: it is bound here, where the group's header (which includes this one) has made
	// its type complete.
	template <class G>
	void set_group(G& group)
	{
		_group_ptr = &group;
		_group_origin_fnc = &read_group_origin<G>;
	}
	// Called by the group's erase: clears the control's timers and lets go of a mouse capture
	// or direct capture it holds, through the group, then forgets it.
	void remove_from_group();
	// The group as a message handler, null when none.
	MessageHandlerInterface* use_group() const { return _group_ptr; }

	// Timers the window runs for this control.
	bool is_timer_owned(int id) const;
	int get_nbr_owned_timers() const { return int(_owned_timer_arr.size()); }

	// Typed handlers (the result convention of MessageHandlerInterface) ----------------------

	virtual int invalidate(Invalidate& msg);
	virtual int redraw_begin(RedrawBegin& msg);
	virtual int redraw(Redraw& msg);
	virtual int redraw_end(RedrawEnd& msg);
	virtual int mouse_capture(MouseCapture& msg);
	virtual int mouse_release(MouseRelease& msg);
	virtual int mouse_capture_lost(MouseCaptureLost& msg);
	virtual int mouse_move(MouseMove& msg);
	virtual int mouse_click(MouseClick& msg);
	virtual int set_timer(SetTimer& msg);
	virtual int clear_timer(ClearTimer& msg);
	virtual int notify(Notify& msg);
	virtual int key_pressed(KeyPressed& msg);
	virtual int text_input_finished(TextInputFinished& msg);
	virtual int show_object(ShowObject& msg);
	virtual int disconnecting(Disconnecting& msg);
	virtual int mouse_direct_capture(MouseDirectCapture& msg);
	virtual int mouse_direct_release(MouseDirectRelease& msg);
	virtual int mouse_direct_move(MouseDirectMove& msg);
	virtual int mouse_wheel_move(MouseWheelMove& msg);
	// Asks for a redraw of the whole box; 0 and nothing while hidden.
	virtual int invalidate_all();

	// Top layer: one picture of a list drawn over the control at the end of its redraw ---------

	class TopLayerPicture {
	public:
		Picture picture;
		bool empty_flag = true;
	};

	void enable_top_layer(bool flag) { _top_layer_enabled_flag = flag; }
	bool is_top_layer_enabled() const { return _top_layer_enabled_flag; }
	// n entries, all of them empty afterwards, also those that held a picture.
	void set_top_layer_nbr_pic(int n);
	int get_top_layer_nbr_pic() const { return int(_top_layer_arr.size()); }
	// Copies the picture into an existing entry and marks it filled.
	void set_top_layer_pic(int index, const Picture& picture);
	// Selects the entry to draw (-1: none) and asks for a redraw.
	void set_cur_top_layer_pic(int index);
	int get_cur_top_layer_pic() const { return _cur_top_layer_pic; }
	// The picture point (x, y), from its hot point, falls on the control's origin.
	void set_top_layer_offset(int x, int y) { _top_layer_offset = Coord2D(x, y); }
	// Called by a control at the end of its redraw. Draws nothing when the layer is disabled
	// or the current entry is empty or does not exist. Returns 0.
	int redraw_top_layer(Redraw& msg, int dx, int dy);
	// Debugging aid: outlines the box, green and red on alternate calls.
	void draw_bounding_rect(Redraw& msg);

protected:
	virtual void do_activate(bool /*flag*/) {}
	virtual void do_enable(bool /*flag*/) {}
	virtual void do_highlight(int /*index*/, bool /*on*/) {}

	// -1 without a group.
	int pass_to_group(MessageInterface& msg);

private:
	// Every walk over the listener list runs inside one; walks may nest.
	class ListenerWalk {
	public:
		explicit ListenerWalk(ControlInterface& control);
		~ListenerWalk();
		ListenerWalk(const ListenerWalk&) = delete;
		ListenerWalk& operator=(const ListenerWalk&) = delete;
	private:
		ControlInterface& _control;
	};

	typedef std::vector<EventListenerInterface*> ListenerArray;
	typedef Coord2D (*GroupOriginFnc)(const MessageHandlerInterface& group);

	template <class G>
	static Coord2D read_group_origin(const MessageHandlerInterface& group)
	{
		return dynamic_cast<const G&>(group).get_coord();
	}

	int dispatch(MessageInterface& msg);
	bool change_val(double val, int tag, bool user_flag);
	void check_not_walking(const char* method_0) const;
	void clear_owned_timers();
	void release_window_links();

	std::atomic<double> _val{0.0};
	double _neutral_val = 0.5;
	Coord2D _coord;
	Coord2D _rel_coord;
	bool _enabled_flag = true;
	bool _activated_flag = false;
	HighlightInfo _highlight_info;
	MessageHandlerInterface* _group_ptr = nullptr;
	GroupOriginFnc _group_origin_fnc = nullptr;
	ListenerArray _listener_arr;
	std::atomic<bool> _shown_flag{false};
	bool _auto_update_flag = true;
	// Depth of the listener walks in progress; non-zero blocks list edits. A depth rather than a
	// saved flag, so that a walk on another thread cannot leave it set for ever.
	std::atomic<int> _walk_depth{0};
	std::vector<int> _owned_timer_arr;
	// Whether the window holds this control as its mouse capturer or in its direct-move set,
	// so that leaving the group can let go of them.
	bool _capture_held_flag = false;
	bool _direct_capture_held_flag = false;

	bool _top_layer_enabled_flag = false;
	std::vector<TopLayerPicture> _top_layer_arr;
	int _cur_top_layer_pic = -1;
	Coord2D _top_layer_offset;
	bool _outline_toggle_flag = true;
};

}  // namespace reviru
