// One picture added onto what lies under it (a reflection, a glow).
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Picture.h"

namespace reviru {

class PictureAdd : public ControlInterface {
public:
	PictureAdd() = default;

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
