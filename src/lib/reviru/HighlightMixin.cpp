/*
 * Keeps a copy of each highlight picture in a fixed slot and records in a bit mask which slots are
 * set.
 */
#include "lib/reviru/HighlightMixin.h"

#include <cassert>

namespace reviru {

void HighlightMixin::do_set_highlight_pic(int index, const Picture& picture)
{
	assert(is_index_valid(index));
	if (is_index_valid(index)) {
		_pic_arr[index] = picture;
		_pic_mask |= uint32_t(1) << index;
	}
}

void HighlightMixin::do_remove_highlight_pic(int index)
{
	assert(is_index_valid(index));
	if (is_index_valid(index)) {
		_pic_mask &= ~(uint32_t(1) << index);
		_pic_arr[index] = Picture();
	}
}

bool HighlightMixin::do_has_highlight_pic(int index) const
{
	assert(is_index_valid(index));
	return is_index_valid(index) && (_pic_mask & (uint32_t(1) << index)) != 0;
}

Picture& HighlightMixin::do_use_highlight_pic(int index)
{
	assert(is_index_valid(index));
	if (!is_index_valid(index)) {
		// An earlier caller may have drawn into this shared spare through the reference, so it is
		// emptied each time.
		_no_pic = Picture();
		return _no_pic;
	}
	// Handing out a slot leaves the mask alone: changing an unset picture here does not make it
	// count as set.
	return _pic_arr[index];
}

const Picture& HighlightMixin::do_use_highlight_pic(int index) const
{
	assert(is_index_valid(index));
	return is_index_valid(index) ? _pic_arr[index] : _no_pic;
}

}  // namespace reviru
