// The base of the editor's panels: the editor they belong to, set by each panel's own init.
// Panels reach the editor's shared objects (picture set-up, control groups, meta-controls,
// host and audio object) through it.
#pragma once

class VortiganGuiInterface;

class GuiPart {
public:
	GuiPart() = default;
	virtual ~GuiPart() = default;
	GuiPart(const GuiPart&) = delete;
	GuiPart& operator=(const GuiPart&) = delete;

	VortiganGuiInterface* use_gui() const { return _gui_ptr; }

protected:
	// Null until the panel's init.
	VortiganGuiInterface* _gui_ptr = nullptr;
};
