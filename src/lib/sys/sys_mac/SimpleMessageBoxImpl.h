/*
 * Holds one question box: its window, its pictures and the look of its buttons. An object serves a
 * single do_ask call, since the call creates the window and pictures anew and only the destructor
 * frees them.
 */
#pragma once

#include "lib/sys/SimpleMessageBox.h"
#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/MacWindows.h"

#include <string>

namespace sys {

class SimpleMessageBoxImpl {
public:
	static const Rect BUTTON_1_RECT;
	static const Rect BUTTON_2_RECT;
	static const Rect WINDOW_RECT;
	static const Rect TEXT_RECT;
	static const int FONT_SIZE = 12;
	static const int LINE_HEIGHT = 14;

	SimpleMessageBoxImpl();
	virtual ~SimpleMessageBoxImpl();

	int do_ask(const std::string& title, const std::string& text, SimpleMessageBox::Type type, int default_button);

private:
	SimpleMessageBoxImpl(const SimpleMessageBoxImpl&) = delete;
	SimpleMessageBoxImpl& operator=(const SimpleMessageBoxImpl&) = delete;

	void create_window(const std::string& title);
	void load_resource(SimpleMessageBox::Type type);
	void load_png_resource(CGImageRef& image, const std::string& name);
	void redraw();
	void mouse_down(const Point& pt);
	void mouse_over(const Point& pt);
	int mouse_up(const Point& pt);
	void draw_cg_picture(CGContextRef ctx, CGImageRef image, const Rect& r);
	void wait(int ticks);
	int nbr_buttons() const;

	// Stays Type_OK until the pictures are loaded; nbr_buttons derives the number of buttons from
	// it.
	SimpleMessageBox::Type _type;
	std::string _text;
	WindowRef _window;
	CGImageRef _background;
	CGImageRef _off[2];
	CGImageRef _over[2];
	CGImageRef _on[2];
	Rect _button_rect[2];
	Rect _window_rect;
	Rect _text_rect;
	// ButtonState values, indexed like the pictures and rectangles; the same index is the answer
	// do_ask returns.
	int _state[2];
};

}  // namespace sys
