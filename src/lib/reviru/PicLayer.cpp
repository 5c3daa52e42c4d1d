/*
 * Holds pictures in the order they were added and, on a redraw, blends them into the buffer in
 * that order, each at its layer's own opacity. Opacities can change between redraws; only
 * set_single_pic asks for one itself.
 */
#include "lib/reviru/PicLayer.h"

#include "lib/reviru/CtrlDrawFnc.h"

namespace reviru {

void PicLayer::add_pic(const Picture& picture, float alpha)
{
	PicLayerData layer;
	layer.alpha = alpha;
	layer.picture = picture;
	_layer_arr.push_back(layer);
}

float PicLayer::get_alpha(int index) const
{
	return is_index_valid(index) ? _layer_arr[size_t(index)].alpha : 0.0f;
}

void PicLayer::set_alpha(int index, float alpha)
{
	if (is_index_valid(index)) {
		_layer_arr[size_t(index)].alpha = alpha;
	}
}

void PicLayer::set_single_pic(int index)
{
	for (int i = 0; i < get_nbr_pic(); ++i) {
		_layer_arr[size_t(i)].alpha = (i == index) ? 1.0f : 0.0f;
	}
	invalidate_all();
}

void PicLayer::remove_pic(int /*index*/)
{
}

int PicLayer::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	// Pictures are placed relative to the control, so its position comes off the buffer's area: a
	// control at x = 100 and an area starting at 130 give r.x1 = 30.
	const Rect r = msg.get_dest_rect() - get_coord();
	for (const PicLayerData& layer : _layer_arr) {
		blit_with_opacity(layer.picture, r, *rb_ptr, layer.alpha);
	}
	return 0;
}

int PicLayer::mouse_click(MouseClick& msg)
{
	if (msg.get_state() != MouseMessage::MouseState_NONE && is_enable()) {
		send_custom_event(0, &msg);
	}
	// Not taken: the other controls under the mouse are offered the click too.
	return 0;
}

}  // namespace reviru
