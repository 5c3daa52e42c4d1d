/*
 * Default routing and bookkeeping for layout nodes; a class with children overrides
 * do_send_message, which here drops the message and answers 0.
 */
#include "lib/reviru/SPTreeNodeInterface.h"

#include "lib/reviru/Messages.h"

namespace reviru {

int SPTreeNodeInterface::send_message(MessageInterface& msg)
{
	if (dynamic_cast<MessageUp*>(&msg) != nullptr) {
		return (_father_ptr == nullptr) ? -1 : _father_ptr->send_message(msg);
	}
	if (auto* m = dynamic_cast<ShowObject*>(&msg)) {
		_shown_flag = m->is_shown();
	}
	return do_send_message(msg);
}

void SPTreeNodeInterface::refresh_coord(const Coord2D& coord)
{
	_coord = coord;
}

int SPTreeNodeInterface::do_send_message(MessageInterface& /*msg*/)
{
	return 0;
}

void SPTreeNodeInterface::invalidate_all()
{
	// A node whose area was never set sends the default one, about 2^30 a side.
	Invalidate msg(_area);
	send_message(msg);
}

}  // namespace reviru
