// Links one modulation source to its destinations. Connecting sets the destination's channel;
// a new source value is reported to every connected destination's container.
#pragma once

#include <vector>

namespace rizi {

class ModDest;
class ModSource;

class ModChannel {
public:
	ModChannel() = default;
	~ModChannel();
	ModChannel(const ModChannel&) = delete;
	ModChannel& operator=(const ModChannel&) = delete;

	void set_source(ModSource* source_ptr) { _source_ptr = source_ptr; }
	ModSource* use_source() const { return _source_ptr; }

	void connect(ModDest& dest);
	void disconnect(ModDest& dest);
	// Tells every connected destination's container that the source value changed.
	void notify_value_changed();

private:
	ModSource* _source_ptr = nullptr;
	std::vector<ModDest*> _dest_list;
};

}  // namespace rizi
