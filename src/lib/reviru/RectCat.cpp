#include "lib/reviru/RectCat.h"

#include <algorithm>
#include <cassert>

namespace reviru {

void RectCat::push_back_rect(const Rect& rect)
{
	if (_nbr_rect >= MAX_NBR_RECT) {
		// Too many to track: repaint everything on the next pass.
		_rect_arr[0] = OVERFLOW_RECT;
		_nbr_rect = 1;
		return;
	}
	_rect_arr[_nbr_rect] = rect;
	++_nbr_rect;
}

int32_t RectCat::get_nbr_rect()
{
	if (_nbr_rect != 0) {
		concat();
	}
	return _nbr_rect;
}

const Rect& RectCat::get_rect(int32_t i) const
{
	assert(i >= 0 && i < _nbr_rect);
	return _rect_arr[i];
}

uint64_t RectCat::rect_surf(const Rect& rect)
{
	const int64_t w = int64_t(rect.x2) - int64_t(rect.x1);
	const int64_t h = int64_t(rect.y2) - int64_t(rect.y1);
	// An inverted rectangle holds no pixel, whichever of its sides are inverted.
	if (w <= 0 || h <= 0) {
		return 0;
	}
	return uint64_t(w) * uint64_t(h);
}

Rect RectCat::union_rect(const Rect& a, const Rect& b)
{
	return Rect(
		std::min(a.x1, b.x1), std::min(a.y1, b.y1),
		std::max(a.x2, b.x2), std::max(a.y2, b.y2));
}

// The union's area minus both areas is below 1. The union holds a, so its area is at least
// a's and the difference below cannot wrap; the sum of the two areas could.
bool RectCat::need_merge(const Rect& a, const Rect& b)
{
	return rect_surf(union_rect(a, b)) - rect_surf(a) <= rect_surf(b);
}

// Works in place: [0, nbr_out) is the output list, [nbr_out, nbr_in) the input list whose head
// is the rectangle being grown. After each merge the grown head is compared again with every
// remaining input rectangle from the start.
void RectCat::concat()
{
	int32_t nbr_in = _nbr_rect;
	int32_t nbr_out = 0;
	while (nbr_out < nbr_in) {
		Rect& head = _rect_arr[nbr_out];
		int32_t pos = nbr_out + 1;
		while (pos < nbr_in) {
			if (need_merge(head, _rect_arr[pos])) {
				head = union_rect(head, _rect_arr[pos]);
				std::copy(_rect_arr + pos + 1, _rect_arr + nbr_in, _rect_arr + pos);
				--nbr_in;
				pos = nbr_out + 1;
			} else {
				++pos;
			}
		}
		++nbr_out;
	}
	_nbr_rect = nbr_out;
}

}  // namespace reviru
