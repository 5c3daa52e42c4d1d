// Up to four highlight pictures of a control, one per highlight index 0 to 3. A control that
// has them draws picture i over itself while its highlight flag i is set (see HighlightMixin).
#pragma once

namespace reviru {

class Picture;

class HighlightInterface {
public:
	virtual ~HighlightInterface() = default;

	// index 0 to 3.
	void set_highlight_pic(int index, const Picture& picture) { do_set_highlight_pic(index, picture); }
	void remove_highlight_pic(int index) { do_remove_highlight_pic(index); }
	bool has_highlight_pic(int index) const { return do_has_highlight_pic(index); }
	Picture& use_highlight_pic(int index) { return do_use_highlight_pic(index); }
	const Picture& use_highlight_pic(int index) const { return do_use_highlight_pic(index); }

protected:
	virtual void do_set_highlight_pic(int index, const Picture& picture) = 0;
	virtual void do_remove_highlight_pic(int index) = 0;
	virtual bool do_has_highlight_pic(int index) const = 0;
	virtual Picture& do_use_highlight_pic(int index) = 0;
	virtual const Picture& do_use_highlight_pic(int index) const = 0;
};

}  // namespace reviru
