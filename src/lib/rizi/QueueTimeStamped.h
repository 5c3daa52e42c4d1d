// Pointers to events kept in time-stamp order, for hand-out in that order. Ties keep arrival
// order. The owner sizes the entry array once; nothing is allocated afterwards.
//
// Entries already handed out stay in the array until the queue runs empty. An event stored
// while hand-out is under way is placed among the entries not handed out yet, never before
// them, so it is neither lost nor delivered twice; an event whose time has passed is due
// at once.
#pragma once

#include "lib/rizi/QueueTSClientInterface.h"

#include <cstddef>
#include <vector>

namespace rizi {

template <class E, class T>
class QueueTimeStamped {
public:
	struct EventChunk {
		E* _event_ptr = nullptr;
		T _time_stamp = T(0);
	};

	QueueTimeStamped() = default;
	virtual ~QueueTimeStamped() = default;

	// Main thread, before use.
	void set_capacity(int capacity)
	{
		_capacity = (capacity > 0) ? capacity : 0;
		_entry_arr.assign(std::size_t(_capacity), EventChunk());
		clear();
	}
	int get_capacity() const { return _capacity; }
	void set_client(QueueTSClientInterface* client_ptr) { _client_ptr = client_ptr; }

	void enqueue_event(T time_stamp, E& event)
	{
		if (_count >= _capacity) {
			if (_client_ptr != nullptr) {
				_client_ptr->signal_queue_overflow();
			}
			if (_count >= _capacity) {
				return;
			}
		}
		int pos = _count;
		if (!(time_stamp < _highest_time_stamp)) {
			_highest_time_stamp = time_stamp;
		} else {
			while (pos > _read_index && time_stamp < _entry_arr[std::size_t(pos - 1)]._time_stamp) {
				_entry_arr[std::size_t(pos)] = _entry_arr[std::size_t(pos - 1)];
				--pos;
			}
		}
		_entry_arr[std::size_t(pos)]._event_ptr = &event;
		_entry_arr[std::size_t(pos)]._time_stamp = time_stamp;
		++_count;
	}

	bool is_empty() const { return _read_index == _count; }
	// The queue must not be empty.
	T get_next_time_stamp() const { return _entry_arr[std::size_t(_read_index)]._time_stamp; }
	// Takes the next entry; the queue must not be empty.
	E& pop_next()
	{
		E& event = *_entry_arr[std::size_t(_read_index)]._event_ptr;
		++_read_index;
		if (_read_index == _count) {
			clear();
		}
		return event;
	}
	int get_count() const { return _count; }
	int get_read_index() const { return _read_index; }

	void clear()
	{
		_count = 0;
		_highest_time_stamp = T(0);
		_read_index = 0;
	}

private:
	int _capacity = 0;
	std::vector<EventChunk> _entry_arr;
	QueueTSClientInterface* _client_ptr = nullptr;
	int _count = 0;
	T _highest_time_stamp = T(0);
	int _read_index = 0;
};

}  // namespace rizi
