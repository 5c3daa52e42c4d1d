// Lets a plug-in repair a program that was changed outside the editor.
#pragma once

namespace rizi {

class ProgramSlot;

class PresetConsistencyInterface {
public:
	virtual ~PresetConsistencyInterface() = default;

	void check_preset(ProgramSlot& prog) { do_check_preset(prog); }

protected:
	virtual void do_check_preset(ProgramSlot& prog) = 0;
};

}  // namespace rizi
