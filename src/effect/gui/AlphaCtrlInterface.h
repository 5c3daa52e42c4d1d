// A control whose opacity the capability fading sets: the new opacity shows at the next
// repaint, which refresh_display asks for.
#pragma once

class AlphaCtrlInterface {
public:
	AlphaCtrlInterface() = default;
	virtual ~AlphaCtrlInterface() = default;

	virtual void set_transparency(float transparency) = 0;
	virtual void refresh_display() = 0;
};

// The fading face of a control of type T (a knob). The control is not owned.
template <class T>
class AlphaCtrlWrapper : public AlphaCtrlInterface {
public:
	explicit AlphaCtrlWrapper(T& control)
	: _control_ptr(&control)
	{}

	void set_transparency(float transparency) override { _control_ptr->set_transparency(transparency); }
	void refresh_display() override { _control_ptr->refresh_display(); }
	T& use_control() const { return *_control_ptr; }

private:
	T* _control_ptr;
};
