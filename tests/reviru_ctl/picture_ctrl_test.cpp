// Picture controls: layer opacities and the single visible layer, clicks that are passed on to
// the controls below, additive and multiplicative pictures.
#include "reviru_ctl/CtlTestKit.h"

#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PictureMultiply.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/RenderingBufferMem.h"

#include <gtest/gtest.h>

using namespace reviru;
using namespace ctl_test;

namespace {

const Coord2D kPos(10, 10);
const Coord2D kSize(34, 24);
const Coord2D kInside(20, 20);

class PicLayerTest : public WindowFixture {
protected:
	PicLayerTest()
	: l0(log, "l0")
	, l1(log, "l1")
	, l2(log, "l2")
	{}

	ProbePic l0;
	ProbePic l1;
	ProbePic l2;
};

}  // namespace

TEST_F(PicLayerTest, SingleVisibleLayer)
{
	PicLayer layer;
	layer.add_pic(l0.pic, 1.0f);
	layer.add_pic(l1.pic, 1.0f);
	layer.add_pic(l2.pic, 1.0f);
	Placed placed(root, layer, kPos, kSize);
	EXPECT_EQ(layer.get_nbr_pic(), 3);
	EXPECT_EQ(draw_log(), (Log{"l0", "l1", "l2"}));

	window.zone_arr.clear();
	layer.set_single_pic(1);
	EXPECT_EQ(window.zone_arr, std::vector<Rect>{Rect(kPos, kPos + kSize)});
	EXPECT_EQ(draw_log(), Log{"l1"});
	EXPECT_EQ(layer.get_alpha(0), 0.0f);
	EXPECT_EQ(layer.get_alpha(1), 1.0f);

	// An index outside the layers leaves all of them invisible.
	for (const int index : {5, 3, -1}) {
		layer.set_single_pic(index);
		EXPECT_EQ(draw_log(), Log{}) << index;
	}
	// Layers are never removed.
	layer.set_single_pic(2);
	layer.remove_pic(2);
	EXPECT_EQ(layer.get_nbr_pic(), 3);
	EXPECT_EQ(draw_log(), Log{"l2"});
}

TEST_F(PicLayerTest, OpacityRuleOfEachLayer)
{
	PicLayer layer;
	layer.add_pic(l0.pic, 0.5f);
	layer.add_pic(l1.pic, 0.999f);
	layer.add_pic(l2.pic, 0.003f);
	Placed placed(root, layer, kPos, kSize);
	EXPECT_EQ(draw_log(), (Log{"l0@0.5", "l1"}));
	layer.set_alpha(2, 0.00390625f);  // 1/256 is drawn, blended
	layer.set_alpha(1, 0.99609375f);  // 255/256 is copied
	layer.set_alpha(0, 0.0039f);
	EXPECT_EQ(draw_log(), (Log{"l1", "l2@0.00390625"}));
	EXPECT_FLOAT_EQ(layer.get_alpha(2), 0.00390625f);
	// Indexes outside the layers read 0 and write nothing.
	layer.set_alpha(3, 1.0f);
	layer.set_alpha(-1, 1.0f);
	EXPECT_EQ(layer.get_alpha(3), 0.0f);
	EXPECT_EQ(layer.get_nbr_pic(), 3);
}

TEST_F(PicLayerTest, NoLayersDrawNothing)
{
	PicLayer layer;
	Placed placed(root, layer, kPos, kSize);
	window.zone_arr.clear();
	layer.set_single_pic(0);
	EXPECT_EQ(window.zone_arr.size(), 1u);
	RenderingBufferMem rb(Coord2D(64, 64));
	Redraw msg(rb, Rect(0, 0, 64, 64));
	EXPECT_EQ(layer.send_message(msg), 0);
	EXPECT_EQ(draw_log(), Log{});
}

// The layer tells its listeners and lets the click go on: to a control under it in the same
// group, and to a control of a child group.
TEST_F(PicLayerTest, ClickReachesTheListenersAndTheControlsBelow)
{
	PushButton below;
	below.set_transition_time(0);
	EventListener below_listener;
	below.set_listener(&below_listener);
	Placed placed_below(root, below, kPos, kSize);

	PicLayer layer;
	EventListener layer_listener;
	MouseClick* click_ptr = nullptr;
	layer_listener.on_event = [&](long, void* data_ptr) { click_ptr = static_cast<MouseClick*>(data_ptr); };
	layer.set_listener(&layer_listener);
	Placed placed_layer(root, layer, kPos, kSize);

	EXPECT_EQ(window.press(kInside), 1);
	EXPECT_EQ(layer_listener.id_arr, std::vector<long>{0});
	EXPECT_NE(click_ptr, nullptr);
	EXPECT_EQ(below_listener.id_arr, std::vector<long>{0});

	// Releases and a disabled layer send nothing, and still pass the click on.
	EXPECT_EQ(window.release(kInside), 0);
	layer.disable();
	EXPECT_EQ(window.press(kInside), 1);
	EXPECT_EQ(layer_listener.id_arr.size(), 1u);
	EXPECT_EQ(below_listener.id_arr.size(), 2u);
	layer.enable();

	// Into the further groups.
	root.erase(below);
	CtrlGroupItem child;
	root.push_back(child);
	child.push_back(below);
	root.refresh_coord(Coord2D(0, 0));
	EXPECT_EQ(window.press(kInside), 1);
	EXPECT_EQ(layer_listener.id_arr.size(), 2u);
	EXPECT_EQ(below_listener.id_arr.size(), 3u);
	child.erase(below);
	root.erase(child);
	root.push_back(below);
}

TEST_F(WindowFixture, AddAndMultiplyDrawOnlyWhileSet)
{
	ProbePic reflect(log, "reflect");
	ProbePic mask(log, "mask");
	PictureAdd add;
	PictureMultiply multiply;
	Placed placed_add(root, add, Coord2D(0, 0), Coord2D(40, 10));
	Placed placed_multiply(root, multiply, Coord2D(5, 5), Coord2D(40, 10));
	EXPECT_EQ(draw_log(), Log{});

	add.set(reflect.pic);
	multiply.set(mask.pic);
	EXPECT_TRUE(add.is_set());
	EXPECT_EQ(draw_log(), (Log{"reflect+", "mask*"}));
	EXPECT_EQ(mask.data.last_rect, Rect(-5, -5, 195, 115));
	add.remove();
	multiply.remove();
	EXPECT_EQ(draw_log(), Log{});
	add.set(reflect.pic);
	multiply.set(mask.pic);
	EXPECT_EQ(draw_log(), (Log{"reflect+", "mask*"}));

	// Neither set nor remove repaints; activation does.
	window.zone_arr.clear();
	add.remove();
	multiply.set(mask.pic);
	EXPECT_TRUE(window.zone_arr.empty());
	add.activate();
	multiply.activate();
	EXPECT_EQ(window.zone_arr, (std::vector<Rect>{Rect(0, 0, 40, 10), Rect(5, 5, 45, 15)}));
}
