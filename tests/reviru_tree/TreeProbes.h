// Controls and layout leaves that write what reaches them into a shared log, and a father
// that keeps the up messages a tree sends.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/SPTreeNodeInterface.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace reviru {

// How GoogleTest shows them.
inline void PrintTo(const Rect& r, std::ostream* os)
{
	*os << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}
inline void PrintTo(const Coord2D& c, std::ostream* os)
{
	*os << "(" << c.x << ", " << c.y << ")";
}

}  // namespace reviru

namespace reviru_test {

// One log is shared by all the probes of a test, so its line order is the order of delivery across
// the whole tree.
typedef std::vector<std::string> Log;

// Labels a failed expectation with its rectangle: Rect(0, 0, 110, 51) gives "(0,0,110,51)".
inline std::string rect_text(const reviru::Rect& r)
{
	return "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + ","
	       + std::to_string(r.y2) + ")";
}

// The kind of a message, as the log writes it.
inline std::string message_name(const reviru::MessageInterface& msg)
{
	using namespace reviru;
	// The casts are tried in order and the first match names the message, so a type derived from
	// another one in this chain has to be tested before its base.
	if (auto* m = dynamic_cast<const ShowObject*>(&msg)) {
		return m->is_shown() ? "show" : "hide";
	}
	if (dynamic_cast<const Redraw*>(&msg) != nullptr) {
		return "redraw";
	}
	if (dynamic_cast<const RedrawBegin*>(&msg) != nullptr) {
		return "begin";
	}
	if (dynamic_cast<const RedrawEnd*>(&msg) != nullptr) {
		return "end";
	}
	if (dynamic_cast<const MouseClick*>(&msg) != nullptr) {
		return "click";
	}
	if (dynamic_cast<const MouseCaptureLost*>(&msg) != nullptr) {
		return "lost";
	}
	if (dynamic_cast<const MouseMove*>(&msg) != nullptr) {
		return "move";
	}
	if (dynamic_cast<const MouseDirectMove*>(&msg) != nullptr) {
		return "direct";
	}
	if (dynamic_cast<const Disconnecting*>(&msg) != nullptr) {
		return "disconnect";
	}
	if (dynamic_cast<const Notify*>(&msg) != nullptr) {
		return "notify";
	}
	if (dynamic_cast<const TextInputFinished*>(&msg) != nullptr) {
		return "finished";
	}
	if (dynamic_cast<const Invalidate*>(&msg) != nullptr) {
		return "invalidate";
	}
	// Kinds without a test above all share this name, and a log cannot tell them apart.
	return "other";
}

// Logs "name:kind" for every down message handed to it; answers click_answer to clicks.
class ProbeCtrl : public reviru::ControlInterface {
public:
	// The log is held by reference and must outlive the probe.
	ProbeCtrl(Log& log, std::string name, const reviru::Coord2D& rel_coord = reviru::Coord2D(),
	          const reviru::Coord2D& size = reviru::Coord2D(10, 10))
	: reviru::ControlInterface(rel_coord, nullptr, 0.0, size)
	, _log(log)
	, _name(std::move(name))
	{}

	int send_message(reviru::MessageInterface& msg) override
	{
		// Logged before the base class dispatches, so whatever a handler causes comes later: when
		// c's click handler erases a, the log reads "c:click", "a:hide".
		if (dynamic_cast<reviru::MessageDown*>(&msg) != nullptr) {
			_log.push_back(_name + ":" + message_name(msg));
		}
		return reviru::ControlInterface::send_message(msg);
	}
	int mouse_click(reviru::MouseClick& msg) override
	{
		// Runs before click_answer is read, so the callback can still change the answer to this
		// very click.
		if (on_click) {
			on_click(msg);
		}
		return click_answer;
	}
	int redraw(reviru::Redraw& msg) override
	{
		// Draws nothing into the buffer; only the destination is kept.
		redraw_dest_arr.push_back(msg.get_dest_rect());
		return 0;
	}
	int notify(reviru::Notify& msg) override
	{
		notify_id_arr.push_back(msg.get_id());
		return 0;
	}
	int mouse_move(reviru::MouseMove& msg) override
	{
		// Shares pos_arr with mouse_direct_move(); the log's "move" and "direct" lines tell the
		// two apart.
		pos_arr.push_back(msg.get_pos());
		return 0;
	}
	int mouse_direct_move(reviru::MouseDirectMove& msg) override
	{
		pos_arr.push_back(msg.get_pos());
		return 0;
	}
	int text_input_finished(reviru::TextInputFinished& msg) override
	{
		// The prefix keeps the outcome next to the text: "abc" is stored as "ok:abc" when
		// validated, "cancel:abc" when not.
		finished_arr.push_back((msg.is_validated() ? "ok:" : "cancel:") + msg.get_text());
		return 0;
	}

	// Non-zero takes the click: with 1 on the top control of a group, the control below it is not
	// offered the click.
	int click_answer = 0;
	std::function<void(reviru::MouseClick&)> on_click;
	std::vector<reviru::Rect> redraw_dest_arr;
	std::vector<int> notify_id_arr;
	std::vector<reviru::Coord2D> pos_arr;
	std::vector<std::string> finished_arr;

private:
	Log& _log;
	std::string _name;
};

// A layout leaf that logs "name:kind" for every down message and answers 0.
class ProbeNode : public reviru::CtrlGroupNodeInterface, public reviru::BackgroundNodeInterface {
public:
	ProbeNode(Log& log, std::string name)
	: _log(log)
	, _name(std::move(name))
	{}

	void refresh_coord(const reviru::Coord2D& coord) override
	{
		// The base call places the node, which get_coord() then reports; the override only adds
		// the count.
		reviru::SPTreeNodeInterface::refresh_coord(coord);
		++nbr_refresh;
	}

	std::function<void()> on_message;
	std::vector<reviru::Rect> dest_arr;
	int nbr_refresh = 0;

protected:
	int do_send_message(reviru::MessageInterface& msg) override
	{
		if (auto* m = dynamic_cast<reviru::MessageDown*>(&msg)) {
			_log.push_back(_name + ":" + message_name(msg));
			// Gets one entry along with each log line of this node, so both can be matched by
			// position.
			dest_arr.push_back(m->get_dest_rect());
		}
		// Called after the logging, so an edit made here logs its own effects later, as in
		// "a:disconnect", "c:hide".
		if (on_message) {
			on_message();
		}
		return 0;
	}

private:
	Log& _log;
	std::string _name;
};

// Stands for the window above a tree: keeps the up messages that reach it.
class UpSink : public reviru::MessageHandlerInterface {
public:
	int send_message(reviru::MessageInterface& msg) override
	{
		if (auto* m = dynamic_cast<reviru::Invalidate*>(&msg)) {
			zone_arr.push_back(m->get_zone());
		}
		// Counts messages of any kind, so it can exceed the size of zone_arr, which grows on
		// Invalidate only.
		++nbr_up;
		return answer;
	}

	std::vector<reviru::Rect> zone_arr;
	int nbr_up = 0;
	// Handed back to the sender through the tree: with 7 here, an Invalidate sent from a split's
	// child returns 7.
	int answer = 0;
};

}  // namespace reviru_test
