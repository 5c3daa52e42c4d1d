// One line of text printed with a bitmap font, over an optional background picture and under
// an optional mask. The text frame's hot point lies on the control's position.
//
// A press on an editable box asks the window for its line editor over the frame; the edited
// text comes back validated (it becomes the box's text, listeners get custom event 2 with no
// data) or cancelled (nothing changes). A press on a box that is not editable goes to the
// listeners as custom event 1 with the click.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/TextFrame.h"

#include <string>

namespace reviru {

class FontInterface;

class TextBox : public ControlInterface {
public:
	TextBox();
	// A box destroyed during an edit, still in its group, stops the edit first so that the
	// editor's answer never reaches a box that is gone.
	~TextBox() override;

	// Not owned. A box without a font prints nothing.
	void set_font(const FontInterface& font) { _font_ptr = &font; }
	const FontInterface* get_font() const { return _font_ptr; }
	// The frame's top-left corner lies at the control position minus the hot point. No redraw.
	void set_text_hot_point(const Coord2D& hot) { _text_hot_point = hot; }
	const Coord2D& get_text_hot_point() const { return _text_hot_point; }
	void set_editable_flag(bool flag) { _editable_flag = flag; }
	bool is_editable() const { return _editable_flag; }
	bool is_editing() const { return _editing_flag; }

	// These redraw.
	void set_frame_size(const Coord2D& size);
	const Coord2D& get_frame_size() const { return _text_frame.get_size(); }
	void set_justification(TextFrame::Justification j);
	TextFrame::Justification get_justification() const { return _text_frame.get_justification(); }
	// 0xRRGGBB.
	void set_font_color(long rgb);
	void set_font_color(int r, int g, int b);
	long get_font_color() const { return _text_frame.get_font_color(); }
	// A null text is the empty text.
	void set_text(const char* text);
	const char* get_text() const { return _text_frame.get_text().c_str(); }

	// The caption the line editor shows with the text.
	void set_legend(const std::string& legend) { _legend = legend; }
	const std::string& get_legend() const { return _legend; }
	// No redraw.
	void set_background(const Picture& picture);
	void set_mask(const Picture& picture);

	// Asks the window to edit the text over the frame; the result of the request. The box is
	// editing only when the window accepted it.
	int begin_editing();

	void stop_user_action() override;
	int redraw(Redraw& msg) override;
	int mouse_click(MouseClick& msg) override;
	int text_input_finished(TextInputFinished& msg) override;

private:
	enum Presence : int {
		Presence_BACKGROUND = 1 << 0,
		Presence_MASK = 1 << 1
	};

	bool has(int bit) const { return (_presence_flags & bit) != 0; }

	Picture _background_pic;
	Picture _mask_pic;
	Coord2D _text_hot_point;
	TextFrame _text_frame;
	std::string _legend;
	const FontInterface* _font_ptr = nullptr;
	int _presence_flags = 0;
	bool _editable_flag = false;
	bool _editing_flag = false;
};

}  // namespace reviru
