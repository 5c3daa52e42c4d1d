// The listener of each of the three split-frequency knobs (upper frequencies of bands 1, 2 and
// 3). Besides passing the user's change to the host like any parameter listener, it keeps the
// three splits in order: moving one past a neighbour pushes the neighbour along to the same
// value (a user change of the neighbour, priority 200), and a pushed split pushes nothing.
//
// Editor thread only.
#pragma once

#include "lib/rizi/gui/NumParamListener.h"

class BandSpltListener : public rizi::NumValListenerInterface {
public:
	enum { NBR_SPLITS = 3,
		   TAG_USER = 200 };

	BandSpltListener() = default;
	~BandSpltListener() override = default;

	void set_index(int index) { _index = index; }
	int get_index() const { return _index; }
	// index 0, 1 or 2: the listener of split index (this one included).
	void set_list_ptr(int index, BandSpltListener* listener_ptr) { _list_arr[index] = listener_ptr; }
	void set_direct_set_val_flag(bool flag) { _direct_flag = flag; }
	bool get_direct_set_val_flag() const { return _direct_flag; }

	// Host first; then, for a change of this knob's own, the neighbours on the wrong side
	// follow. Returns the value the host took (the parameter's value when it refused).
	double change_num_val_user(double value, int tag) override;

private:
	BandSpltListener* _list_arr[NBR_SPLITS] = {nullptr, nullptr, nullptr};
	int _index = -1;
	bool _direct_flag = true;
};
