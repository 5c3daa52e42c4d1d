// An object that holds modulation destinations and reacts to their changes.
#pragma once

namespace rizi {

class ModDest;

class ModDestContainerInterface {
public:
	virtual ~ModDestContainerInterface() = default;

	virtual int get_nbr_dest() = 0;
	virtual const ModDest& use_dest(int index) const = 0;
	virtual ModDest& use_dest(int index) = 0;
	// The source value reaching a destination changed.
	virtual void mod_value_changed(ModDest* dest_ptr) = 0;
	// A destination was connected to another channel or disconnected.
	virtual void dest_connection_changed(ModDest* dest_ptr) = 0;
};

}  // namespace rizi
