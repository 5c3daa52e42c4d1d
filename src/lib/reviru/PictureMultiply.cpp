/*
 * Redraws by multiplying the buffer's pixels by the stored picture; with no picture set or no
 * buffer, nothing is drawn.
 */
#include "lib/reviru/PictureMultiply.h"

namespace reviru {

void PictureMultiply::set(const Picture& picture)
{
	_picture = picture;
	_set_flag = true;
}

void PictureMultiply::do_activate(bool /*flag*/)
{
	invalidate_all();
}

int PictureMultiply::redraw(Redraw& msg)
{
	if (_set_flag && msg.get_rend_buf_ref() != nullptr) {
		_picture.multiply(msg.get_dest_rect() - get_coord(), *msg.get_rend_buf_ref());
	}
	return 0;
}

}  // namespace reviru
