// One picture multiplied into what lies under it (a mask that darkens).
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Picture.h"

namespace reviru {

class PictureMultiply : public ControlInterface {
public:
	PictureMultiply() = default;

	// Neither redraws.
	void set(const Picture& picture);
	void remove() { _set_flag = false; }
	bool is_set() const { return _set_flag; }

	int redraw(Redraw& msg) override;

protected:
	void do_activate(bool flag) override;

private:
	Picture _picture;
	bool _set_flag = false;
};

}  // namespace reviru
