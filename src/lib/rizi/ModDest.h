// A modulation destination: knows its channel (the link to a source) and its container.
#pragma once

#include "lib/rizi/ModBase.h"

namespace rizi {

class ModChannel;
class ModDestContainerInterface;

class ModDest : public ModBase {
public:
	ModDest() = default;
	explicit ModDest(const std::string& name)
	: ModBase(name)
	{}
	~ModDest() override = default;

	void set_container(ModDestContainerInterface* container_ptr) { _container_ptr = container_ptr; }
	ModDestContainerInterface* get_container() const { return _container_ptr; }
	// Null disconnects. The container is told.
	void set_channel(ModChannel* channel_ptr);
	ModChannel* get_channel() const { return _channel_ptr; }
	bool get_flag() const { return _flag; }

private:
	ModChannel* _channel_ptr = nullptr;
	ModDestContainerInterface* _container_ptr = nullptr;
	bool _flag = true;
};

}  // namespace rizi
