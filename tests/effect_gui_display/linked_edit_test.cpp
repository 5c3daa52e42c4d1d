// Linked band editing: the clicked control's gesture moves the same control of the other bands
// (or the other splits), through real mouse messages in a window; program changes never link.
#include "ProcessorRig.h"

#include "effect/gui/RcMgr.h"
#include "effect/gui/RcMgrFreqSplit.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/rizi/gui/ListenerBase.h"
#include "lib/rizi/gui/MetaControl.h"
#include "reviru_tree/TestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace display_test;
using reviru::Coord2D;
using reviru::MouseMessage;

namespace {

// A knob's gesture reduced to its essentials: a press captures the mouse, each pixel upwards
// adds 0.01, the release lets go.
class DragCtrl : public reviru::ControlInterface {
public:
	int redraw(reviru::Redraw& /*msg*/) override { return 0; }
	int mouse_click(reviru::MouseClick& msg) override
	{
		if (msg.get_state() != MouseMessage::MouseState_NONE) {
			_start_val = get_val();
			_start_y = msg.get_pos().y;
			reviru::MouseCapture cap(*this, reviru::MouseCapture::TrackingType_PLAIN);
			send_message(cap);
		} else {
			reviru::MouseRelease rel(*this);
			send_message(rel);
		}
		return 1;
	}
	int mouse_move(reviru::MouseMove& msg) override
	{
		double v = _start_val + (_start_y - msg.get_pos().y) * 0.01;
		v = std::min(std::max(v, 0.0), 1.0);
		set_val_user(v, 200);
		return 1;
	}

private:
	double _start_val = 0;
	int _start_y = 0;
};

// A flip-flop's gesture: the press toggles, nothing captures the mouse.
class ToggleCtrl : public reviru::ControlInterface {
public:
	int redraw(reviru::Redraw& /*msg*/) override { return 0; }
	int mouse_click(reviru::MouseClick& msg) override
	{
		if (msg.get_state() != MouseMessage::MouseState_NONE) {
			set_val_user((get_val() < 0.5) ? 1.0 : 0.0, 200);
		}
		return 1;
	}
};

// Records the tags of the user changes a control makes.
class TagSpy : public reviru::DefaultEventListener {
public:
	double change_num_val_user(double v, int tag) override
	{
		tag_arr.push_back(tag);
		return v;
	}
	std::vector<int> tag_arr;
};

// Four bands of one per-band parameter (group 32 / 17, offset 6), four solo-like toggles
// (offset 8), the three splits; each bound as the effect panel binds them, placed in a row.
class LinkedEdit : public ::testing::Test {
protected:
	enum { GAIN = 6,
		   SOLO = 8,
		   ROW_GAIN = 100,
		   ROW_SOLO = 200,
		   ROW_SPLIT = 300 };

	LinkedEdit()
	: rig(44100.0f)
	, window(Coord2D(600, 400))
	{
		meta_list.resize(rig.dsp->get_nbr_param());
		for (int b = 0; b < 4; ++b) {
			bind(gain[size_t(b)], gain_listener[size_t(b)], index(b, GAIN), Coord2D(20 + 100 * b, ROW_GAIN));
			gain_mgr[size_t(b)].init(32, 17);
			gain_listener[size_t(b)].set_misc_mgr(gain_mgr[size_t(b)]);
			bind(solo[size_t(b)], solo_listener[size_t(b)], index(b, SOLO), Coord2D(20 + 100 * b, ROW_SOLO));
			solo_mgr[size_t(b)].init(32, 17);
			solo_listener[size_t(b)].set_misc_mgr(solo_mgr[size_t(b)]);
		}
		for (int i = 0; i < 3; ++i) {
			bind(split[size_t(i)], split_listener[size_t(i)], 13 + i, Coord2D(20 + 100 * i, ROW_SPLIT));
			split_mgr[size_t(i)].init(i);
			split_listener[size_t(i)].set_misc_mgr(split_mgr[size_t(i)]);
		}
		window.set_ctrl_group_root(root);
		root.refresh_coord(Coord2D(0, 0));
		window.open(&window);
	}
	~LinkedEdit() override
	{
		window.close();
		for (reviru::ControlInterface* c : ctrl_arr) {
			root.erase(*c);
		}
	}

	static int index(int band, int offset) { return 32 + 17 * band + offset; }
	void bind(reviru::ControlInterface& c, rizi::ListenerBase& l, int i, Coord2D pos)
	{
		c.set_box(reviru::Rect(0, 0, 40, 40));
		c.set_rel_coord(pos);
		l.set_meta_list(meta_list);
		l.associate_param(i, rig.dsp->get_param_ref(i));
		meta_list[i].connect(c, l);
		root.push_back(c);
		root.refresh_coord(Coord2D(0, 0));
		ctrl_arr.push_back(&c);
	}
	static Coord2D at(int band, int row) { return Coord2D(40 + 100 * band, row + 20); }
	void set_gains(double a, double b, double c, double d)
	{
		const double v[4] = {a, b, c, d};
		for (int i = 0; i < 4; ++i) {
			gain[size_t(i)].set_val_auto(v[i], 1);
		}
	}
	// Press with a button and modifiers, then the drag in pixels upwards, then the release.
	void press(int band, int row, int button, MouseMessage::AltKeys alt)
	{
		window.click(at(band, row), true, button, alt);
	}
	void drag_to(int band, int row, int dy) { window.move(at(band, row) - Coord2D(0, dy)); }
	void release(int band, int row) { window.click(at(band, row), false); }

	ProcessorRig rig;
	reviru_test::TestWindow window;
	reviru::CtrlGroupItem root;
	rizi::MetaControlList meta_list;
	std::array<DragCtrl, 4> gain;
	std::array<rizi::ListenerBase, 4> gain_listener;
	std::array<RcMgr, 4> gain_mgr;
	std::array<ToggleCtrl, 4> solo;
	std::array<rizi::ListenerBase, 4> solo_listener;
	std::array<RcMgr, 4> solo_mgr;
	std::array<DragCtrl, 3> split;
	std::array<rizi::ListenerBase, 3> split_listener;
	std::array<RcMgrFreqSplit, 3> split_mgr;
	std::vector<reviru::ControlInterface*> ctrl_arr;
};

TEST_F(LinkedEdit, FindsTheSameControlOfTheOtherBands)
{
	int arr[3];
	gain_mgr[2].find_ind_mirror_arr(arr);
	EXPECT_EQ(index(0, GAIN), arr[0]);
	EXPECT_EQ(index(1, GAIN), arr[1]);
	EXPECT_EQ(index(3, GAIN), arr[2]);
	RcMgr fb;
	rizi::ListenerBase fb_listener;
	fb_listener.associate_param(16 + 4 * 1 + 2, rig.dsp->get_param_ref(22));
	fb.init(16, 4);
	fb_listener.set_misc_mgr(fb);
	fb.find_ind_mirror_arr(arr);
	EXPECT_EQ(18, arr[0]);
	EXPECT_EQ(26, arr[1]);
	EXPECT_EQ(30, arr[2]);
	EXPECT_EQ(14, split_mgr[0].get_linked_index(0));
	EXPECT_EQ(15, split_mgr[0].get_linked_index(1));
	EXPECT_EQ(13, split_mgr[1].get_linked_index(0));
	EXPECT_EQ(15, split_mgr[1].get_linked_index(1));
}

TEST_F(LinkedEdit, RightClickCopiesTheValueAndControlMirrorsIt)
{
	set_gains(0.1, 0.7, 0.2, 0.9);
	press(1, ROW_GAIN, 2, MouseMessage::AltKeys_NONE);
	for (int b : {0, 2, 3}) {
		EXPECT_DOUBLE_EQ(0.7, gain[size_t(b)].get_val()) << b;
	}
	release(1, ROW_GAIN);
	EXPECT_FALSE(gain_mgr[1].is_linked());

	set_gains(0.1, 0.7, 0.2, 0.9);
	press(1, ROW_GAIN, 2, MouseMessage::AltKeys_CONTROL);
	for (int b : {0, 2, 3}) {
		EXPECT_NEAR(0.3, gain[size_t(b)].get_val(), 1e-12) << b;
	}
	// The drag keeps them on the mirror.
	drag_to(1, ROW_GAIN, 10);
	EXPECT_NEAR(0.8, gain[1].get_val(), 1e-12);
	for (int b : {0, 2, 3}) {
		EXPECT_NEAR(0.2, gain[size_t(b)].get_val(), 1e-12) << b;
	}
	release(1, ROW_GAIN);
}

TEST_F(LinkedEdit, ShiftKeepsTheOffsetsWithinTheirRange)
{
	set_gains(0.5, 0.2, 0.6, 0.9);
	TagSpy spy;
	gain[3].push_back_listener(&spy);
	press(0, ROW_GAIN, 2, MouseMessage::AltKeys_SHIFT);
	// With Shift the press moves nobody.
	EXPECT_DOUBLE_EQ(0.2, gain[1].get_val());
	EXPECT_DOUBLE_EQ(0.6, gain[2].get_val());
	EXPECT_DOUBLE_EQ(0.9, gain[3].get_val());
	drag_to(0, ROW_GAIN, 5);  // 0.55
	EXPECT_NEAR(0.25, gain[1].get_val(), 1e-9);
	EXPECT_NEAR(0.65, gain[2].get_val(), 1e-9);
	EXPECT_NEAR(0.95, gain[3].get_val(), 1e-9);
	drag_to(0, ROW_GAIN, 10);  // 0.6: band 3 reaches 1
	EXPECT_NEAR(1.0, gain[3].get_val(), 1e-9);
	drag_to(0, ROW_GAIN, 15);  // 0.65: it stays there, the others go on
	EXPECT_DOUBLE_EQ(1.0, gain[3].get_val());
	EXPECT_NEAR(0.35, gain[1].get_val(), 1e-9);
	EXPECT_NEAR(0.75, gain[2].get_val(), 1e-9);
	drag_to(0, ROW_GAIN, -30);  // 0.2: band 1 reaches 0 at 0.3 and stays
	EXPECT_DOUBLE_EQ(0.0, gain[1].get_val());
	EXPECT_NEAR(0.3, gain[2].get_val(), 1e-9);
	// Band 3 follows by the step from where it stopped at 1.
	EXPECT_NEAR(0.55, gain[3].get_val(), 1e-9);
	release(0, ROW_GAIN);
	// The linked writes carry the gesture's tag (the press's own pass carries 1).
	ASSERT_FALSE(spy.tag_arr.empty());
	EXPECT_EQ(200, spy.tag_arr.back());
	gain[3].remove_listener(&spy);
}

TEST_F(LinkedEdit, ShiftControlMovesTheOthersTheOtherWay)
{
	set_gains(0.5, 0.2, 0.5, 0.5);
	press(0, ROW_GAIN, 2, MouseMessage::AltKeys(MouseMessage::AltKeys_SHIFT | MouseMessage::AltKeys_CONTROL));
	drag_to(0, ROW_GAIN, 10);  // 0.6
	EXPECT_NEAR(0.1, gain[1].get_val(), 1e-9);
	EXPECT_NEAR(0.4, gain[2].get_val(), 1e-9);
	drag_to(0, ROW_GAIN, 20);  // 0.7: band 1 reaches 0
	EXPECT_DOUBLE_EQ(0.0, gain[1].get_val());
	drag_to(0, ROW_GAIN, 25);
	EXPECT_DOUBLE_EQ(0.0, gain[1].get_val());
	release(0, ROW_GAIN);
}

TEST_F(LinkedEdit, LeftDragMovesOnlyTheDraggedControl)
{
	set_gains(0.5, 0.2, 0.6, 0.9);
	press(0, ROW_GAIN, 1, MouseMessage::AltKeys_SHIFT);
	drag_to(0, ROW_GAIN, 20);
	release(0, ROW_GAIN);
	EXPECT_NEAR(0.7, gain[0].get_val(), 1e-9);
	EXPECT_DOUBLE_EQ(0.2, gain[1].get_val());
	EXPECT_DOUBLE_EQ(0.6, gain[2].get_val());
	EXPECT_DOUBLE_EQ(0.9, gain[3].get_val());
}

TEST_F(LinkedEdit, SplitsFollowTheClickedOne)
{
	split[0].set_val_auto(0.2, 1);
	split[1].set_val_auto(0.5, 1);
	split[2].set_val_auto(0.8, 1);
	press(1, ROW_SPLIT, 2, MouseMessage::AltKeys_NONE);
	release(1, ROW_SPLIT);
	for (int i = 0; i < 3; ++i) {
		EXPECT_DOUBLE_EQ(0.5, split[size_t(i)].get_val()) << i;
	}
	// Control with Shift behaves as Shift alone.
	split[0].set_val_auto(0.2, 1);
	split[2].set_val_auto(0.8, 1);
	press(1, ROW_SPLIT, 2, MouseMessage::AltKeys(MouseMessage::AltKeys_SHIFT | MouseMessage::AltKeys_CONTROL));
	drag_to(1, ROW_SPLIT, 10);  // 0.6
	EXPECT_NEAR(0.3, split[0].get_val(), 1e-9);
	EXPECT_NEAR(0.9, split[2].get_val(), 1e-9);
	drag_to(1, ROW_SPLIT, 30);  // 0.8: split 2 reached 1 at 0.7
	EXPECT_DOUBLE_EQ(1.0, split[2].get_val());
	EXPECT_NEAR(0.5, split[0].get_val(), 1e-9);
	release(1, ROW_SPLIT);
}

// A right-press whose release lands on another control leaves no link behind: automation and
// preset loads of that control afterwards stay its own.
TEST_F(LinkedEdit, ProgramChangesAfterAReleaseElsewhereStayUnlinked)
{
	press(0, ROW_SOLO, 2, MouseMessage::AltKeys_NONE);
	for (int b = 0; b < 4; ++b) {
		EXPECT_DOUBLE_EQ(1.0, solo[size_t(b)].get_val()) << b;  // the gesture itself links
	}
	release(2, ROW_GAIN);  // over another control
	EXPECT_TRUE(solo_mgr[0].is_linked());  // it never saw its release

	// Host automation and a preset load on band 0's solo.
	rizi::MetaControl& mc = meta_list[index(0, SOLO)];
	mc.set_param(0.0, 100);
	EXPECT_DOUBLE_EQ(0.0, solo[0].get_val());
	for (int b = 1; b < 4; ++b) {
		EXPECT_DOUBLE_EQ(1.0, solo[size_t(b)].get_val()) << b;
	}
	solo[0].set_val_auto(1.0, 140);
	solo[0].set_val_auto(0.0, 140);
	for (int b = 1; b < 4; ++b) {
		EXPECT_DOUBLE_EQ(1.0, solo[size_t(b)].get_val()) << b;
	}
	// A wheel or another left click does not link either; the next right press does again.
	press(0, ROW_SOLO, 1, MouseMessage::AltKeys_NONE);
	EXPECT_DOUBLE_EQ(1.0, solo[0].get_val());
	release(0, ROW_SOLO);
	solo[1].set_val_auto(0.0, 1);
	press(0, ROW_SOLO, 2, MouseMessage::AltKeys_NONE);
	for (int b = 0; b < 4; ++b) {
		EXPECT_DOUBLE_EQ(0.0, solo[size_t(b)].get_val()) << b;
	}
	release(0, ROW_SOLO);
}

TEST_F(LinkedEdit, AutomationDuringALiveDragStaysUnlinked)
{
	set_gains(0.5, 0.5, 0.5, 0.5);
	press(0, ROW_GAIN, 2, MouseMessage::AltKeys_NONE);
	drag_to(0, ROW_GAIN, 10);
	EXPECT_NEAR(0.6, gain[3].get_val(), 1e-9);
	// Between two mouse moves the host moves the dragged control.
	meta_list[index(0, GAIN)].set_param(0.1, 100);
	EXPECT_DOUBLE_EQ(0.1, gain[0].get_val());
	for (int b = 1; b < 4; ++b) {
		EXPECT_NEAR(0.6, gain[size_t(b)].get_val(), 1e-9) << b;
	}
	// The gesture goes on linking.
	drag_to(0, ROW_GAIN, 20);
	EXPECT_NEAR(0.7, gain[2].get_val(), 1e-9);
	release(0, ROW_GAIN);
	// The loss of the mouse ends the gesture too.
	press(0, ROW_GAIN, 2, MouseMessage::AltKeys_NONE);
	EXPECT_TRUE(gain_mgr[0].is_linked());
	reviru::MouseCaptureLost lost(reviru::Rect(0, 0, 0, 0));
	gain[0].send_message(lost);
	EXPECT_FALSE(gain_mgr[0].is_linked());
}

}  // namespace
