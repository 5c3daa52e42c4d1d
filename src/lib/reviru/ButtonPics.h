// The pictures of a button drawn from frames (PushButton, FlipFlop): the frames, and a
// graduation, a selection and a top picture that are present from when they are given until
// they are removed. Nothing here draws: the button chooses the order and the opacity.
//
// Frame is the button's own frame type (a picture and a set flag, default-constructible).
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/reviru/Picture.h"

namespace reviru {

template <class Frame>
class ButtonPics {
public:
	// A new count (n >= 0) rebuilds the frames, none set; the same count keeps them. A
	// negative count is ignored.
	void set_nbr_frames(int n)
	{
		if (n < 0) {
			return;
		}
		_nbr_frames = n;
		_frame_arr.resize(n);
	}
	int get_nbr_frames() const { return _nbr_frames; }

	// i outside 0 .. n - 1 is ignored.
	void set_frame_pic(int i, const Picture& picture)
	{
		if (i >= 0 && i < _frame_arr.size()) {
			_frame_arr[i].picture = picture;
			_frame_arr[i].set = true;
		}
	}
	void remove_frame_pic(int i)
	{
		if (i >= 0 && i < _frame_arr.size()) {
			_frame_arr[i].set = false;
		}
	}
	// The count compute_frame_index chooses from.
	int get_frame_arr_size() const { return int(_frame_arr.size()); }
	// Null for no frame (-1) or a frame that is not set.
	const Picture* get_frame_pic(int i) const
	{
		return (i >= 0 && i < _frame_arr.size() && _frame_arr[i].set) ? &_frame_arr[i].picture : nullptr;
	}

	void set_graduation_pic(const Picture& picture)
	{
		_graduation_pic = picture;
		_presence_flags |= Presence_GRADUATION;
	}
	void remove_graduation_pic() { _presence_flags &= ~Presence_GRADUATION; }
	void set_selection_pic(const Picture& picture)
	{
		_selection_pic = picture;
		_presence_flags |= Presence_SELECTION;
	}
	void remove_selection_pic() { _presence_flags &= ~Presence_SELECTION; }
	void set_top_pic(const Picture& picture)
	{
		_top_pic = picture;
		_presence_flags |= Presence_TOP;
	}
	void remove_top_pic() { _presence_flags &= ~Presence_TOP; }
	// Removes the top picture and lets its pixels go.
	void drop_top_pic()
	{
		remove_top_pic();
		_top_pic = Picture();
	}

	// Null while the picture is not present.
	const Picture* get_graduation_pic() const { return has(Presence_GRADUATION) ? &_graduation_pic : nullptr; }
	const Picture* get_selection_pic() const { return has(Presence_SELECTION) ? &_selection_pic : nullptr; }
	const Picture* get_top_pic() const { return has(Presence_TOP) ? &_top_pic : nullptr; }

private:
	enum Presence : int {
		Presence_GRADUATION = 1 << 0,
		Presence_SELECTION = 1 << 1,
		Presence_TOP = 1 << 2
	};

	bool has(int bit) const { return (_presence_flags & bit) != 0; }

	Picture _graduation_pic;
	Picture _selection_pic;
	Picture _top_pic;
	basic::DynArray<Frame> _frame_arr{2};
	int _nbr_frames = 2;
	int _presence_flags = 0;
};

}  // namespace reviru
