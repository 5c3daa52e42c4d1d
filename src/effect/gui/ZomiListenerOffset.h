// The "Cordovan Mapping" menu: which octave of the keyboard plays the Cordovan keys, owned by
// the listener of the invisible anchor bound to the octave-mapping hidden parameter. A choice
// writes the parameter; the value that comes back marks its item. Editor thread only.
#pragma once

#include "lib/rizi/gui/zomi/CordovanMenus.h"
#include "lib/rizi/zomi/ZomiParams.h"

class ZomiListenerOffsetMenu : public rizi::CordovanMenuItemListener {};

class ZomiListenerOffset
: public rizi::CordovanHPMenu<ZomiListenerOffsetMenu, rizi::ZomiKbdOffset::NBR_ENTRIES> {
protected:
	const char* get_list_label() const override { return "Cordovan Mapping"; }
	// "All octaves" (-2), "No MIDI control" (-1), "Octave 1" (0) .. "Octave 10" (9).
	const char* get_item_label(int index) const override { return rizi::ZomiKbdOffset::_type_name_0[index]; }
	double get_item_val(int index) const override { return double(index + rizi::ZomiKbdOffset::OFFSET_MIN); }
	int conv_val_to_index(double val) const override;
	// Through the parameter's own conversions (the looping mapping has the "All octaves" entry).
	double conv_norm_to_val(float val_norm) const override;
	float conv_val_to_norm(double val) const override;
};
