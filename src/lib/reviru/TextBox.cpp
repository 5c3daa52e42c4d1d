#include "lib/reviru/TextBox.h"

#include "lib/reviru/FontInterface.h"

namespace reviru {

TextBox::TextBox() = default;

TextBox::~TextBox()
{
	MessageHandlerInterface* group_ptr = use_group();
	if (_editing_flag && group_ptr != nullptr) {
		try {
			// The listeners may be gone already; none of them may see the editor's answer.
			set_listener(nullptr);
			TextInputStop msg(false);
			group_ptr->send_message(msg);
		} catch (...) {
			// A destructor lets nothing out.
		}
	}
}

void TextBox::set_frame_size(const Coord2D& size)
{
	_text_frame.set_size(size);
	invalidate_all();
}

void TextBox::set_justification(TextFrame::Justification j)
{
	_text_frame.set_justification(j);
	invalidate_all();
}

void TextBox::set_font_color(long rgb)
{
	_text_frame.set_font_color(rgb);
	invalidate_all();
}

void TextBox::set_font_color(int r, int g, int b)
{
	_text_frame.set_font_color(r, g, b);
	invalidate_all();
}

void TextBox::set_text(const char* text)
{
	_text_frame.set_text(text);
	invalidate_all();
}

void TextBox::set_background(const Picture& picture)
{
	_background_pic = picture;
	_presence_flags |= Presence_BACKGROUND;
}

void TextBox::set_mask(const Picture& picture)
{
	_mask_pic = picture;
	_presence_flags |= Presence_MASK;
}

int TextBox::begin_editing()
{
	stop_user_action();
	const Coord2D top_left = get_coord() - _text_hot_point;
	const Rect zone(top_left, top_left + _text_frame.get_size());
	TextInputRequest msg(*this, _text_frame.get_text(), zone, _legend);
	const int ret = send_message(msg);
	if (ret == 0) {
		_editing_flag = true;
	}
	return ret;
}

void TextBox::stop_user_action()
{
	// The flag stays set until the editor's answer arrives.
	if (_editing_flag) {
		TextInputStop msg(false);
		send_message(msg);
	}
}

int TextBox::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	RenderingBufferInterface& rb = *rb_ptr;
	const Rect r = msg.get_dest_rect() - get_coord();

	if (has(Presence_BACKGROUND)) {
		_background_pic.blit(r, rb);
	}
	if (_font_ptr != nullptr) {
		// The rectangle in the frame's own coordinates.
		_font_ptr->print(r + _text_hot_point, rb, _text_frame);
	}
	if (has(Presence_MASK)) {
		_mask_pic.blit(r, rb);
	}
	return 0;
}

int TextBox::mouse_click(MouseClick& msg)
{
	if (msg.get_state() == MouseMessage::MouseState_NONE || _editing_flag || !is_enable()) {
		return 0;
	}
	if (_editable_flag) {
		begin_editing();
		return 1;
	}
	send_custom_event(1, &msg);
	return 1;
}

int TextBox::text_input_finished(TextInputFinished& msg)
{
	const bool accepted_flag = _editing_flag && msg.is_validated();
	// Cleared before the listeners hear of it, so that one of them may start a new edit.
	_editing_flag = false;
	if (accepted_flag) {
		_text_frame.set_text(msg.get_text().c_str());
		send_custom_event(2, nullptr);
		refresh_display();
	}
	return 0;
}

}  // namespace reviru
