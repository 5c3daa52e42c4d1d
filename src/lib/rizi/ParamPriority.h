// Arbitration of one parameter between writers of different priorities.
// A writer may take the parameter when its priority is at least the holder's, or when the
// holder has not written for longer than the time-to-live. Entries are read and written from
// the main thread and the audio thread, so every field is an atomic (relaxed: the fields are
// independent hints, not a hand-over of data).
#pragma once

#include <atomic>

namespace rizi {

class ParamPriority {
public:
	ParamPriority() = default;
	ParamPriority(const ParamPriority& other) { *this = other; }
	ParamPriority& operator=(const ParamPriority& other);
	virtual ~ParamPriority() = default;

	bool get(double time, int priority);
	bool is_free(double time, int priority) const;
	void release(int priority);
	void release();
	void set_ttl(double ttl);

	int get_owner_priority() const { return _owner_priority.load(std::memory_order_relaxed); }
	double get_last_time() const { return _last_time.load(std::memory_order_relaxed); }
	double get_ttl() const { return _ttl.load(std::memory_order_relaxed); }

private:
	std::atomic<double> _last_time{0.0};
	std::atomic<double> _ttl{0.5};
	std::atomic<int> _owner_priority{0};  // 0: free to anyone
};

}  // namespace rizi
