#include "lib/reviru/BackgroundItem.h"

#include "lib/reviru/Messages.h"

namespace reviru {

void BackgroundItem::invalidate()
{
	// The clipper is in picture pixels; the picture's pixel (0, 0) lies at the top-left
	// corner of its box (minus the hot point) from the node's origin.
	Invalidate msg(_picture.get_src_clipper() + _picture.get_box().get_top_left() + get_coord());
	send_message(msg);
}

int BackgroundItem::do_send_message(MessageInterface& msg)
{
	if (auto* m = dynamic_cast<Redraw*>(&msg)) {
		if (m->get_rend_buf_ref() != nullptr) {
			_picture.blit(m->get_dest_rect() - get_coord(), *m->get_rend_buf_ref());
		}
	}
	return 0;
}

}  // namespace reviru
