// Stand-ins for the window and a control group, enough to carry up messages and run timers
// without a platform, and a listener that records every call.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/Messages.h"

#include <map>
#include <string>
#include <vector>

namespace reviru_test {

// Keeps timers by id as the window does and ticks them on demand.
class FakeWindow : public reviru::MessageHandlerInterface {
public:
	int send_message(reviru::MessageInterface& msg) override
	{
		if (auto* m = dynamic_cast<reviru::SetTimer*>(&msg)) {
			if (refuse_timers) {
				return -1;
			}
			timer_map[m->get_id()] = m->get_target();
			delay_map[m->get_id()] = m->get_delay();
			return 0;
		}
		if (auto* m = dynamic_cast<reviru::ClearTimer*>(&msg)) {
			cleared_id_arr.push_back(m->get_id());
			return (timer_map.erase(m->get_id()) > 0) ? 0 : -1;
		}
		if (auto* m = dynamic_cast<reviru::Invalidate*>(&msg)) {
			zone_arr.push_back(m->get_zone());
			return 0;
		}
		if (dynamic_cast<reviru::MessageUp*>(&msg) != nullptr) {
			++nbr_other_up;
			return other_up_answer;
		}
		return -1;
	}

	// One tick of every running timer, in id order, as the window's event loop would.
	void tick_all(double time_stamp)
	{
		const std::map<int, reviru::MessageHandlerInterface*> snapshot = timer_map;
		for (const auto& entry : snapshot) {
			if (timer_map.count(entry.first) != 0) {
				reviru::Notify msg(entry.first, time_stamp);
				entry.second->send_message(msg);
			}
		}
	}

	bool has_target(const reviru::MessageHandlerInterface* target_ptr) const
	{
		for (const auto& entry : timer_map) {
			if (entry.second == target_ptr) {
				return true;
			}
		}
		return false;
	}

	std::map<int, reviru::MessageHandlerInterface*> timer_map;
	std::map<int, float> delay_map;
	std::vector<int> cleared_id_arr;
	std::vector<reviru::Rect> zone_arr;
	bool refuse_timers = false;
	int nbr_other_up = 0;
	int other_up_answer = 0;
};

// A layout node holding controls: an origin and a father that up messages climb to.
class FakeGroup : public reviru::MessageHandlerInterface {
public:
	explicit FakeGroup(reviru::MessageHandlerInterface* father_ptr = nullptr,
	                   reviru::Coord2D origin = reviru::Coord2D())
	: _father_ptr(father_ptr)
	, _origin(origin)
	{}

	int send_message(reviru::MessageInterface& msg) override
	{
		if (dynamic_cast<reviru::MessageUp*>(&msg) == nullptr) {
			return 0;
		}
		return (_father_ptr == nullptr) ? -1 : _father_ptr->send_message(msg);
	}
	const reviru::Coord2D& get_coord() const { return _origin; }
	void set_origin(reviru::Coord2D origin) { _origin = origin; }

	// What the control group does on push_back and erase.
	void push_back(reviru::ControlInterface& control, bool shown)
	{
		control.set_group(*this);
		reviru::ShowObject msg(reviru::MessageDown::BROADCAST, shown);
		control.send_message(msg);
	}
	void erase(reviru::ControlInterface& control)
	{
		reviru::ShowObject msg(reviru::MessageDown::BROADCAST, false);
		control.send_message(msg);
		control.remove_from_group();
	}

private:
	reviru::MessageHandlerInterface* _father_ptr;
	reviru::Coord2D _origin;
};

// Writes one line per call into a shared log; its answers and value edits are settable.
class LogListener : public reviru::DefaultEventListener {
public:
	LogListener(std::vector<std::string>& log, std::string name)
	: _log(log)
	, _name(std::move(name))
	{}

	bool can_num_val_be_changed(int tag) override
	{
		add("can " + std::to_string(tag));
		return can_answer;
	}
	bool reserve_num_val(int tag) override
	{
		add("reserve " + std::to_string(tag));
		return reserve_answer;
	}
	void release_num_val(int tag) override { add("release " + std::to_string(tag)); }
	double change_num_val(double value, int tag) override
	{
		add("change " + fmt(value) + " " + std::to_string(tag));
		return reviru::DefaultEventListener::change_num_val(value * change_mul + change_add, tag);
	}
	double change_num_val_user(double value, int tag) override
	{
		add("user " + fmt(value) + " " + std::to_string(tag));
		return value * user_mul + user_add;
	}
	double change_num_val_auto(double value, int tag) override
	{
		add("auto " + fmt(value) + " " + std::to_string(tag));
		return value * auto_mul;
	}
	void activate() override { add("activate"); }
	void deactivate() override { add("deactivate"); }
	void send_custom_event(long id, void* /*data_ptr*/) override { add("custom " + std::to_string(id)); }
	void spy_message_pre(const reviru::MessageInterface& msg) override
	{
		if (log_spies) {
			add("pre");
		}
		reviru::DefaultEventListener::spy_message_pre(msg);
	}
	void spy_message_post(const reviru::MessageInterface& msg) override
	{
		if (log_spies) {
			add("post");
		}
		reviru::DefaultEventListener::spy_message_post(msg);
	}

	static std::string fmt(double v)
	{
		char buf[32];
		snprintf(buf, sizeof(buf), "%g", v);
		return buf;
	}

	bool can_answer = true;
	bool reserve_answer = true;
	bool log_spies = false;
	double user_mul = 1.0;
	double user_add = 0.0;
	double auto_mul = 1.0;
	double change_mul = 1.0;
	double change_add = 0.0;

private:
	void add(const std::string& line) { _log.push_back(_name + ": " + line); }

	std::vector<std::string>& _log;
	std::string _name;
};

}  // namespace reviru_test
