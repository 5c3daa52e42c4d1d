// The editor through the real bundle on the stand-in host, off-screen: built by the instance's
// start, the host opens it in a window of the library, asks for the control under a point,
// highlights controls, and keeps a picture of the window.

#include "BundleFixture.h"

#include "effect/gui/GuiConstants.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/sys/PersistentKeyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace adapter_test;
using rizihost::HostInstance;

class BundleEditor : public BundleFixture {
protected:
	std::vector<char> snapshot(HostInstance& inst, const std::string& name)
	{
		const std::string path = _home->get_path() + "/" + name;
		EXPECT_EQ(0, inst.save_editor_png(path));
		std::ifstream f(path, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	}
	// A window point inside parameter index's control (the layout's position is the control's
	// top-left in the table, 8 and 9 pixels right and down of the window's).
	static Point inside_param(long index)
	{
		const reviru::Coord2D c = GuiConstants::get_param_ctrl_pos(index);
		return Point{SInt16(c.y - 9 + 6), SInt16(c.x - 8 + 6)};
	}
};

TEST_F(BundleEditor, OpensOffScreenAndDrawsTheWholeEditor)
{
	HostInstance& inst = create("ssRT");
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	EXPECT_TRUE(inst.is_editor_visible());
	const std::vector<char> png = snapshot(inst, "editor.png");
	ASSERT_GT(png.size(), 20000u) << "a drawn editor compresses to far more than a blank window";
	std::string missing;
	EXPECT_TRUE(has_in_order(log(), {"INFO RtasMacProcess::SetViewPort port non null", "INFO InstallEventHandler", "INFO gui_ptr->open ...", "INFO done", "INFO RtasMacProcess::SetViewPort end"},
	                         &missing))
		<< missing;
	inst.close_editor();
	EXPECT_FALSE(inst.is_editor_open());
	// Opened again after a close (the display starts its intro again: not the same picture).
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	EXPECT_GT(snapshot(inst, "again.png").size(), 20000u);
}

// The instance's start builds the editor: a highlight the host gives before the first opening
// shows at that opening as one given later does.
// The host's tempo reaches the tempo parameter and the editor at the same tick of the timer,
// with no audio running: once the parameter follows the host, the tempo box shows it too.
TEST_F(BundleEditor, TheTempoBoxShowsTheHostsTempoFromTheTickThatBringsIt)
{
	HostInstance& inst = create("ssRT");
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	// The pixels of the tempo box, as the host's window shows them (the display beside it
	// moves on its own).
	auto tempo_strip = [&](const std::string& name) {
		const std::string path = _home->get_path() + "/" + name;
		EXPECT_EQ(0, inst.save_editor_png(path));
		std::vector<uint32_t> pix;
		const std::unique_ptr<reviru::RenderingBufferMem> buf = reviru::RenderingBufferMem::load_png(path);
		if (buf == nullptr) {
			ADD_FAILURE() << "no picture " << path;
			return pix;
		}
		for (int y = 58; y < 84; ++y) {
			for (int x = 104; x < 168; ++x) {
				const reviru::AlphaRGB& c = buf->get_pixel(x, y);
				pix.push_back((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
			}
		}
		return pix;
	};
	// Ticks until the tempo parameter holds bpm (each tick passes a change on at once).
	auto tick_until_tempo = [&](double bpm) {
		const float want = float((bpm - 60.0) / 180.0);
		for (int i = 0; i < 100; ++i) {
			tick();
			if (std::fabs(state_values(inst)[0] - want) < 1e-5f) {
				return true;
			}
		}
		return false;
	};
	ASSERT_TRUE(tick_until_tempo(120.0));
	const std::vector<uint32_t> at_120 = tempo_strip("tempo_120.png");
	_host.set_tempo(90.0);
	ASSERT_TRUE(tick_until_tempo(90.0));
	const std::vector<uint32_t> at_90 = tempo_strip("tempo_90.png");
	EXPECT_NE(at_120, at_90);
	_host.set_tempo(120.0);
	ASSERT_TRUE(tick_until_tempo(120.0));
	EXPECT_EQ(at_120, tempo_strip("tempo_120_again.png"));
	_host.set_tempo(90.0);
	ASSERT_TRUE(tick_until_tempo(90.0));
	EXPECT_EQ(at_90, tempo_strip("tempo_90_again.png"));
}

TEST_F(BundleEditor, AHighlightGivenBeforeTheFirstOpeningShows)
{
	HostInstance& inst = create("ssRT");
	ASSERT_FALSE(inst.is_editor_open());
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, 2));
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	const std::vector<char> lit = snapshot(inst, "lit.png");
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 0, 2));
	EXPECT_NE(lit, snapshot(inst, "cleared.png"));
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, 2));
	EXPECT_EQ(lit, snapshot(inst, "lit_again.png"));
}

// The start applies the user's stored choice not to show automated parameters to the editor it
// has built: highlights then show nothing, given before the first opening or after.
TEST_F(BundleEditor, TheStartAppliesTheStoredAutomationChoiceToItsEditor)
{
	ASSERT_EQ(0, sys::PersistentKeyList("Quarnel/Vortigan", false).set_key("RTAS show automation", "No"));
	HostInstance& inst = create("ssRT");
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, 2));
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	const std::vector<char> shown = snapshot(inst, "shown.png");
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 0, 2));
	EXPECT_EQ(shown, snapshot(inst, "cleared.png"));
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, 0));
	EXPECT_EQ(shown, snapshot(inst, "lit.png"));
}

TEST_F(BundleEditor, TheHostFindsTheControlUnderAPoint)
{
	HostInstance& inst = create("ssRT");
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	const struct {
		long index;
	} case_arr[] = {{3}, {5}, {20}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.index);
		const Point p = inside_param(c.index);
		EXPECT_EQ(int32_t(c.index + 2), inst.choose_control(p.h, p.v));
		EXPECT_EQ("INFO ChooseControl : found param " + std::to_string(c.index), log().back());
	}
	EXPECT_EQ(0, inst.choose_control(-50, -50));
	EXPECT_EQ(0, inst.choose_control(5000, 5000));
}

// A highlight shows on the editor and goes again when cleared.
TEST_F(BundleEditor, HighlightsShowAndClear)
{
	HostInstance& inst = create("ssRT");
	ASSERT_EQ(0, inst.open_editor("Vortigan"));
	const std::vector<char> plain = snapshot(inst, "plain.png");
	for (const int16_t colour : {0, 2}) {
		SCOPED_TRACE(colour);
		EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, colour));
		EXPECT_NE(plain, snapshot(inst, "lit.png"));
		EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 0, colour));
		EXPECT_EQ(plain, snapshot(inst, "cleared.png"));
	}
	// Colours the host has no picture for change nothing.
	EXPECT_EQ(0, inst.use_process().HostSetControlHighlight(5 + 2, 1, 1));
	EXPECT_EQ(plain, snapshot(inst, "colour1.png"));
}

}  // namespace
