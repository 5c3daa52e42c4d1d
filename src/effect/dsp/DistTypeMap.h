// Numbering shared by the editor's type selector and the Disto Type
// parameter: distortion type (0 to 111) <-> selector slot (0 to 150). Each
// family of 37 types owns 50 slots; the spare slots read back as the last
// type of their family.
#pragma once

class DistTypeMap {
public:
	static int convert_type_to_slot(int type);
	static int convert_slot_to_type(int slot);
};
