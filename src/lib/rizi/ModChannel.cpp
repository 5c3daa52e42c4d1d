/*
 * Keeps both ends of a modulation link in step: the channel's destination list and each
 * destination's channel pointer.
 */
#include "lib/rizi/ModChannel.h"

#include "lib/rizi/ModDest.h"
#include "lib/rizi/ModDestContainerInterface.h"

#include <algorithm>

namespace rizi {

std::atomic<int> ModBase::_next_id{0};

// The pointer is stored before the call, so the container already sees the new channel.
void ModDest::set_channel(ModChannel* channel_ptr)
{
	_channel_ptr = channel_ptr;
	if (_container_ptr != nullptr) {
		_container_ptr->dest_connection_changed(this);
	}
}

ModChannel::~ModChannel()
{
	for (ModDest* dest_ptr : _dest_list) {
		if (dest_ptr->get_channel() == this) {
			dest_ptr->set_channel(nullptr);
		}
	}
}

void ModChannel::connect(ModDest& dest)
{
	if (dest.get_channel() != nullptr && dest.get_channel() != this) {
		dest.get_channel()->disconnect(dest);
	}
	if (std::find(_dest_list.begin(), _dest_list.end(), &dest) == _dest_list.end()) {
		_dest_list.push_back(&dest);
	}
	dest.set_channel(this);
}

void ModChannel::disconnect(ModDest& dest)
{
	const auto it = std::find(_dest_list.begin(), _dest_list.end(), &dest);
	if (it != _dest_list.end()) {
		_dest_list.erase(it);
		if (dest.get_channel() == this) {
			dest.set_channel(nullptr);
		}
	}
}

void ModChannel::notify_value_changed()
{
	// The list is iterated directly, so a container must not connect or disconnect destinations of
	// this channel from its callback.
	for (ModDest* dest_ptr : _dest_list) {
		if (dest_ptr->get_container() != nullptr) {
			dest_ptr->get_container()->mod_value_changed(dest_ptr);
		}
	}
}

}  // namespace rizi
