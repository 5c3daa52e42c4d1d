/*
 * Redraws by adding the stored picture to the buffer's pixels, and leaves them alone before set or
 * after remove.
 */
#include "lib/reviru/PictureAdd.h"

namespace reviru {

void PictureAdd::set(const Picture& picture)
{
	_picture = picture;
	_set_flag = true;
}

void PictureAdd::do_activate(bool /*flag*/)
{
	invalidate_all();
}

int PictureAdd::redraw(Redraw& msg)
{
	if (_set_flag && msg.get_rend_buf_ref() != nullptr) {
		_picture.add(msg.get_dest_rect() - get_coord(), *msg.get_rend_buf_ref());
	}
	return 0;
}

}  // namespace reviru
