// Parameter changes made on the audio thread that the main thread must pass on to the editor
// and the host controls. The audio thread must not call the editor, record host writes,
// allocate or lock: it marks the parameter with the writer's priority (one atomic store), and
// the main thread's timer takes the marks and sends the parameter's value as it is then.
// Several changes before a take collapse into one (the latest value, the latest priority).
#pragma once

#include <atomic>
#include <memory>

namespace rizi {

class ParamUpdateMarks {
public:
	ParamUpdateMarks() = default;
	ParamUpdateMarks(const ParamUpdateMarks&) = delete;
	ParamUpdateMarks& operator=(const ParamUpdateMarks&) = delete;

	// Main thread, before use: nbr_param parameters, no mark.
	void set_nbr_param(int nbr_param);
	int get_nbr_param() const { return _nbr_param; }

	// Any thread. priority must be above 0; indexes outside the range are ignored.
	void mark_gui(int index, int priority) { mark(_gui_arr.get(), index, priority); }
	void mark_host(int index, int priority) { mark(_host_arr.get(), index, priority); }
	// Main thread: the priority of the mark, 0 when none; the mark is cleared.
	int take_gui(int index) { return take(_gui_arr.get(), index); }
	int take_host(int index) { return take(_host_arr.get(), index); }

private:
	void mark(std::atomic<int>* arr, int index, int priority)
	{
		if (arr != nullptr && index >= 0 && index < _nbr_param) {
			arr[index].store(priority, std::memory_order_release);
		}
	}
	int take(std::atomic<int>* arr, int index)
	{
		if (arr == nullptr || index < 0 || index >= _nbr_param) {
			return 0;
		}
		return arr[index].exchange(0, std::memory_order_acq_rel);
	}

	std::unique_ptr<std::atomic<int>[]> _gui_arr;
	std::unique_ptr<std::atomic<int>[]> _host_arr;
	int _nbr_param = 0;
};

}  // namespace rizi
