#include "effect_gui/RootKit.h"

#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

namespace root_test {

void setup_resources()
{
	static std::once_flag once;
	std::call_once(once, [] {
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();
	});
}

std::string picture_path(const std::string& file_name)
{
	const std::string dir = VORTIGAN_ROOT_PICTURE_DIR;
	::mkdir(dir.c_str(), 0755);
	return dir + "/" + file_name;
}

// EditorRig ------------------------------------------------------------------------------------

EditorRig::EditorRig(bool open_flag, const std::string& bank_name)
{
	setup_resources();
	window = new reviru_test::TestWindow(reviru::Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
	gui = new VortiganGui;
	gui->set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(window));
	host.attach(dsp, gui, &bkg);
	if (!bank_name.empty()) {
		host.set_shared_bank(testsupport::EffectRig::load_factory_bank(bank_name));
	}
	EXPECT_EQ(0, host.start(44100));
	if (open_flag) {
		open();
	}
}

EditorRig::~EditorRig()
{
	if (gui->is_open()) {
		gui->close();
	}
	host.stop();
	delete gui;
}

void EditorRig::open()
{
	gui->open(nullptr);
	window->paint();
}

void EditorRig::close()
{
	gui->close();
}

int EditorRig::click(const reviru::Coord2D& pos, bool dbl_flag)
{
	const int ret = window->click(pos, true, 1, reviru::MouseMessage::AltKeys_NONE, dbl_flag);
	window->release(pos);
	return ret;
}

void EditorRig::advance(double seconds)
{
	host.advance_time(seconds);
	clock.advance(seconds);
}

void EditorRig::tick()
{
	window->tick_all();
	window->paint();
}

void EditorRig::process(const std::vector<float>& left, const std::vector<float>& right, long offset, long nbr_spl)
{
	std::vector<float> out_l(static_cast<size_t>(nbr_spl));
	std::vector<float> out_r(static_cast<size_t>(nbr_spl));
	const float* in_arr[2] = {left.data() + offset, right.data() + offset};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	host.process(out_arr, in_arr, nbr_spl);
}

int EditorRig::band_type(int band)
{
	std::vector<float> silence(256, 0.0f);
	process(silence, silence, 0, 256);
	return dsp.use_band(band).use_disto().get_dist_type();
}

// Identity marks ---------------------------------------------------------------------------------

PixelReader reader_of(const reviru::RenderingBufferMem& screen)
{
	return [&screen](int x, int y, uint8_t bgr[3]) {
		const reviru::Coord2D& size = screen.get_size();
		if (x < 0 || y < 0 || x >= size.x || y >= size.y) {
			return false;
		}
		const reviru::AlphaRGB& p = screen.get_pixel(x, y);
		bgr[0] = p.b;
		bgr[1] = p.g;
		bgr[2] = p.r;
		return true;
	};
}

std::vector<MarkHit> find_marks(const PixelReader& reader, const reviru::Rect& box, const reviru::Coord2D& size)
{
	std::vector<MarkHit> hit_arr;
	const int x1 = std::max(box.x1, 0);
	const int y1 = std::max(box.y1, 0);
	const int x2 = std::min(box.x2, size.x) - (GuiPicIdentity::MARK_LEN - 1);
	const int y2 = std::min(box.y2, size.y);
	uint8_t px[GuiPicIdentity::MARK_LEN * GuiPicIdentity::BYTES_PER_PIXEL] = {};
	for (int y = y1; y < y2; ++y) {
		for (int x = x1; x < x2; ++x) {
			bool ok_flag = true;
			for (int k = 0; k < GuiPicIdentity::MARK_LEN && ok_flag; ++k) {
				ok_flag = reader(x + k, y, px + k * GuiPicIdentity::BYTES_PER_PIXEL);
			}
			int series = -1;
			int frame = -1;
			if (!ok_flag || !GuiPicIdentity::decode(px, series, frame)) {
				continue;
			}
			if (series < 0 || series >= GuiPicTable::NBR_SERIES || frame < 0
			    || frame >= GuiPicTable::_series_arr[series].nbr_frames) {
				continue;
			}
			const GuiPicIdentity::Place place = GuiPicIdentity::get_place(series);
			if (!place.opaque) {
				continue;
			}
			const GuiPicRef& ref = GuiPicTable::_pic_ref_arr[GuiPicTable::_series_arr[series].first + frame];
			// The picture's top-left, then its owner's point (the hot point).
			const reviru::Coord2D top_left(x - place.x, y - place.y);
			hit_arr.push_back(MarkHit{series, frame, top_left + reviru::Coord2D(ref.hot_x, ref.hot_y)});
		}
	}
	return hit_arr;
}

std::string series_name(int series)
{
	if (series < 0 || series >= GuiPicTable::NBR_SERIES) {
		return "?";
	}
	return GuiPicTable::_series_arr[series].name;
}

}  // namespace root_test
