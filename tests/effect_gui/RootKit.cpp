/*
 * Runs the plug-in editor with its audio processor in tests and checks what the window shows. The
 * two rigs share the same sequence: resources, window, editor, host attachment, optional bank,
 * then start; one uses a test window, the other a Carbon window with a live event loop. Either
 * image is read through a PixelReader, which hides the pixel layout. On top of it, effect_faces()
 * lists what should show, check_faces() compares that with the marks found, and find_marks()
 * searches an area without knowing what to expect. The resource path and store are shared by the
 * whole process, so rigs depend on the current BundleScope.
 */
#include "effect_gui/RootKit.h"

#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/EffectRig.h"
#include "support/Signals.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/windows/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/stat.h>

namespace root_test {

void setup_resources()
{
	static std::once_flag once;
	// Runs once per process. Later calls leave the path alone, so a rig built inside a BundleScope
	// keeps the bundle of that scope.
	std::call_once(once, [] {
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();
	});
}

namespace {

void point_resources_at(const std::string& bundle_path)
{
	// The method is set again after the reset, and the path changes last, so the next picture read
	// starts from an empty store in the new bundle.
	sys::ResourceManager::use_instance().reset_for_tests();
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	sys::VarMac::use_instance().set_plugin_path(bundle_path);
}

}  // namespace

BundleScope::BundleScope(const std::string& bundle_path)
{
	// Must come first. If the one-time setup were still pending, the first rig inside the scope
	// would run it and put the path back to the build's bundle.
	setup_resources();
	point_resources_at(bundle_path);
}

BundleScope::~BundleScope()
{
	// Goes back to the build's bundle, not to the previous one: when an inner scope ends, an outer
	// scope has lost its bundle too.
	point_resources_at(VORTIGAN_BUNDLE_DIR);
}

std::string picture_path(const std::string& file_name)
{
	// mkdir makes one level only, so the parent must exist. Its result is not read, since the
	// directory is usually there already.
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
		// The bank must be in place before start(), which applies its program 0.
		host.set_shared_bank(testsupport::EffectRig::load_factory_bank(bank_name));
	}
	// A failed start is reported but does not stop the constructor: the ASSERT macros return from
	// the function and cannot be used here.
	EXPECT_EQ(0, host.start(44100));
	if (open_flag) {
		open();
	}
}

EditorRig::~EditorRig()
{
	// Teardown runs in reverse: the editor closes while the host still runs, the host stops while
	// the editor still exists, then the editor goes and takes its window with it. Deleting window
	// here would free it twice.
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
	// The release is sent whatever the press returned, so the window does not keep a button held
	// for the next click.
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
	// offset + nbr_spl must stay within both vectors; nothing checks it here.
	const float* in_arr[2] = {left.data() + offset, right.data() + offset};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	host.process(out_arr, in_arr, nbr_spl);
}

int EditorRig::band_type(int band)
{
	std::vector<float> silence(256, 0.0f);
	// The read comes after a block of 256 silent frames, so each call also moves the processor's
	// state on by that much.
	process(silence, silence, 0, 256);
	return dsp.use_band(band).use_disto().get_dist_type();
}

// MacEditorRig ---------------------------------------------------------------------------------

MacEditorRig::MacEditorRig(const std::string& bank_name, bool composited_flag, const reviru::Coord2D& global_pos)
: _noise_l(testsupport::noise(size_t(1) << 16, 11, 0.5f))
, _noise_r(testsupport::noise(size_t(1) << 16, 12, 0.5f))
{
	setup_resources();
	// A Carbon Rect is ordered top, left, bottom, right, so y comes before x: a position of x 100
	// and y 40 starts with 40, 100. Its fields are 16-bit.
	const ::Rect bounds{SInt16(global_pos.y), SInt16(global_pos.x), SInt16(global_pos.y + GuiConstants::H_TOTAL),
	                    SInt16(global_pos.x + GuiConstants::W_TOTAL)};
	// The window is created hidden; open() shows it.
	CreateNewWindow(kDocumentWindowClass, composited_flag ? kWindowCompositingAttribute : kWindowNoAttributes,
	                &bounds, &native);
	// As the host adapter makes it: any size, the editor sets its own.
	win = new reviru::WindowMachO(reviru::Coord2D(100, 100));
	gui = new VortiganGui;
	gui->set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(win));
	host.attach(dsp, gui, &bkg);
	if (!bank_name.empty()) {
		host.set_shared_bank(testsupport::EffectRig::load_factory_bank(bank_name));
	}
	EXPECT_EQ(0, host.start(44100));
}

MacEditorRig::~MacEditorRig()
{
	// Uses the rig's own close(), not the editor's, so that the event handler goes too. The Carbon
	// window is disposed of last because the editor was opened on it.
	if (gui->is_open()) {
		close();
	}
	host.stop();
	delete gui;
	if (native != nullptr) {
		DisposeWindow(native);
	}
}

void MacEditorRig::open()
{
	ShowWindow(native);
	gui->open(native);
	// A handler can still be there when open() is called twice or the editor was closed through
	// gui directly. Without the removal, each event would reach the window twice.
	if (_handler != nullptr) {
		RemoveEventHandler(_handler);
		_handler = nullptr;
	}
	int count = 0;
	const EventTypeSpec* list = win->get_handled_event_arr(count);
	// The toolkit window names the events it wants. The rig's address goes along and comes back as
	// user in handler_proc, so the rig must not go away while the handler is installed.
	InstallEventHandler(GetWindowEventTarget(native), &MacEditorRig::handler_proc, ItemCount(count), list, this,
	                    &_handler);
	paint();
}

void MacEditorRig::close()
{
	// The handler goes before the editor closes, so no Carbon event can reach the window during or
	// after the close.
	if (_handler != nullptr) {
		RemoveEventHandler(_handler);
		_handler = nullptr;
	}
	gui->close();
}

OSStatus MacEditorRig::handler_proc(EventHandlerCallRef, EventRef event, void* user)
{
	MacEditorRig* rig = static_cast<MacEditorRig*>(user);
	// eventNotHandledErr tells Carbon to offer the event to the next handler, so standard
	// behaviour still applies to what the editor leaves alone.
	return rig->win->handle_event(event) ? noErr : OSStatus(eventNotHandledErr);
}

void MacEditorRig::paint()
{
	win->idle();
	standin::windows::update_window(native);
}

void MacEditorRig::process_block()
{
	const long nbr_spl = 512;
	// The noise holds 65536 frames, exactly 128 blocks or about 1.5 seconds, then repeats. Testing
	// the end of the block before reading keeps the pointers below inside the vectors.
	if (_noise_pos + size_t(nbr_spl) > _noise_l.size()) {
		_noise_pos = 0;
	}
	std::vector<float> out_l(static_cast<size_t>(nbr_spl));
	std::vector<float> out_r(static_cast<size_t>(nbr_spl));
	const float* in_arr[2] = {_noise_l.data() + _noise_pos, _noise_r.data() + _noise_pos};
	float* out_arr[2] = {out_l.data(), out_r.data()};
	host.process(out_arr, in_arr, nbr_spl);
	_noise_pos += size_t(nbr_spl);
}

void MacEditorRig::run(double seconds, bool noise_flag)
{
	using clock = std::chrono::steady_clock;
	const clock::time_point start = clock::now();
	// Must match the block size in process_block() and the rate given to start(). A block lasts
	// about 11.6 ms and is due once its start time has passed: the first at 0, and three in all by
	// 25 ms. At most 8 run per turn, and those still missing are made up in later turns because
	// nbr_blocks counts the whole run.
	const double block_dur = 512.0 / 44100.0;
	long nbr_blocks = 0;
	for (;;) {
		const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
		// Checked between turns only, so a run can last up to one turn longer. With seconds at 0
		// or below, nothing runs.
		if (elapsed >= seconds) {
			break;
		}
		if (noise_flag) {
			// A slow build may not keep up with the real rate: the editor still gets its turns.
			for (int k = 0; k < 8 && double(nbr_blocks) * block_dur <= elapsed; ++k) {
				process_block();
				++nbr_blocks;
			}
		}
		host.idle();
		platform::carbon_events::EventLoop::use_current().run_once(0.01);
		paint();
	}
}

CGPoint MacEditorRig::global(const reviru::Coord2D& pos) const
{
	int ox = 0;
	int oy = 0;
	// The content can sit at an offset inside the Carbon window. With an offset of (3, 4),
	// position (10, 20) becomes (13, 24) before the change to global coordinates.
	win->get_offset(ox, oy);
	return standin::input::to_global(native, CGPointMake(pos.x + ox, pos.y + oy));
}

PixelReader MacEditorRig::reader() const
{
	// The reader holds the window reference, not the rig. It fetches the pixels at each call, so
	// it follows later repaints, but it must not be used once the window is disposed of.
	const WindowRef w = native;
	return [w](int x, int y, uint8_t bgr[3]) {
		const std::vector<unsigned char>& px = standin::windows::window_pixels(w);
		::Rect b{0, 0, 0, 0};
		GetWindowBounds(w, kWindowContentRgn, &b);
		const int width = b.right - b.left;
		const int height = b.bottom - b.top;
		if (x < 0 || y < 0 || x >= width || y >= height) {
			return false;
		}
		// Rows follow each other without padding, four bytes per pixel: in a window 100 wide,
		// pixel (2, 1) starts at byte (100 + 2) * 4 = 408. Red comes first in memory, so the bytes
		// are swapped below.
		const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
		bgr[0] = px[i + 2];
		bgr[1] = px[i + 1];
		bgr[2] = px[i];
		return true;
	};
}

bool MacEditorRig::save_png(const std::string& path) const
{
	return standin::windows::save_window_png(native, path);
}

// Faces ------------------------------------------------------------------------------------------

void settle_knobs(rizihost::TestHost& host, VortiganGui& gui)
{
	for (int i = 0; i < gui.use_mcl().size(); ++i) {
		// The index in the control list is also the host's parameter index. The cast gives null
		// for switches, spins and entries without a control, which keep their values.
		if (dynamic_cast<reviru::PotInterp*>(gui.use_mcl()[i].use_control()) != nullptr) {
			host.host_automation(i, 0.0f);
		}
	}
}

namespace {

bool inside_window(const reviru::ControlInterface& control)
{
	const reviru::Coord2D c = control.get_coord();
	// Tests the control's own point only, not the whole picture, so a control counted as inside
	// may still be partly cut off.
	return c.x >= 0 && c.y >= 0 && c.x < GuiConstants::W_TOTAL && c.y < GuiConstants::H_TOTAL;
}

void add_pot(std::vector<Face>& arr, const std::string& what, const reviru::PotInterp& pot, GuiSetup::PotType type)
{
	if (!inside_window(pot)) {
		return;
	}
	// A knob's frame depends on its value, so any frame of its series is accepted (-1). The entry
	// points to the control and is valid only while the editor lives.
	arr.push_back(Face{what, &pot, GuiSetup::_pot_info_arr[type].base, -1, pot.get_transparency() < 1.0f});
}

void add_ff(std::vector<Face>& arr, const std::string& what, const reviru::FlipFlop& ff)
{
	arr.push_back(Face{what, &ff, "spot", -1, false});
}

}  // namespace

std::vector<Face> effect_faces(VortiganGui& gui)
{
	// The expected frames of the type pictures and spectrum switches are read now, so the list
	// must be built again after those change.
	typedef GuiSetup G;
	GuiEffect& e = gui.use_effect();
	std::vector<Face> arr;
	add_ff(arr, "Bypass", e.use_bypass()._control);
	add_pot(arr, "Dry/Wet mix", e.use_mix()._control, G::PotType_DRY_WET);
	add_pot(arr, "Master Vol", e.use_master_vol()._control, G::PotType_MASTER_VOL);
	add_pot(arr, "Input trim", e.use_input_trim()._control, G::PotType_TRIM);
	add_ff(arr, "Stereo link", e.use_stereo_link()._control);
	add_pot(arr, "Tone Freq", e.use_tone_freq()._control, G::PotType_TONE_FREQ);
	add_pot(arr, "Tone Shape", e.use_tone_shape()._control, G::PotType_TONE_SHAPE);
	add_pot(arr, "Pre Disto", e.use_pre_disto()._control, G::PotType_PRE_DISTO);
	for (int i = 0; i < 3; ++i) {
		add_pot(arr, "Split " + std::to_string(i), e.use_split(i)._control, G::PotType_SPLIT_FREQ);
	}
	const G::PotType fdbk_type_arr[4] = {G::PotType_FDBK_AMOUNT, G::PotType_FDBK_FREQ, G::PotType_FDBK_SPREAD,
	                                     G::PotType_BIAS};
	// Entry k belongs to control k of a band. Pots and switches share this numbering, so an entry
	// whose control is a switch goes unused but must stay to keep the later ones in place.
	const G::PotType band_type_arr[17] = {
		G::PotType_SHAPE, G::PotType_BODY, G::PotType_GAIN, G::PotType_NBR_ELT, G::PotType_BIAS,
		G::PotType_ALTERATION, G::PotType_GATE_THRESHOLD, G::PotType_GATE_ATTACK, G::PotType_GATE_RELEASE,
		G::PotType_GATE_AMOUNT, G::PotType_PAN, G::PotType_BAND_VOL, G::PotType_BAND_MIX, G::PotType_NBR_ELT,
		G::PotType_NBR_ELT, G::PotType_NBR_ELT, G::PotType_BIAS};
	for (int b = 0; b < 4; ++b) {
		const std::string band = "band " + std::to_string(b) + " ";
		for (int k = 0; k < 4; ++k) {
			add_pot(arr, band + "feedback " + std::to_string(k), e.use_fdbk(b, k)._control, fdbk_type_arr[k]);
		}
		GuiEffect::BandMgr& m = e.use_band(b);
		for (int k = 0; k < 17; ++k) {
			if (GuiEffect::PotBundle* pot_ptr = m.use_pot_bundle(k)) {
				add_pot(arr, band + "control " + std::to_string(k), pot_ptr->_control, band_type_arr[k]);
			} else if (GuiEffect::FfBundle* ff_ptr = m.use_ff_bundle(k)) {
				add_ff(arr, band + "switch " + std::to_string(k), ff_ptr->_control);
			}
		}
		arr.push_back(Face{band + "type spin", &m._type._control, "spdist_d", 0, false});
		// The type number is directly the frame number in this series.
		arr.push_back(Face{band + "type picture", &m._type_pic, "pldist", m.get_cur_type(), false});
		add_pot(arr, band + "level meter", m._level_pot, G::PotType_VU);
		add_pot(arr, band + "dynamics meter", m._dyn_pot, G::PotType_VU_DYN);
	}
	add_pot(arr, "output meter", e.use_output_pot(), G::PotType_VU);
	const GuiEffect::HpSpectrumBundle& in = e.use_spectrum_in();
	const GuiEffect::HpSpectrumBundle& out = e.use_spectrum_out();
	arr.push_back(Face{"input spectrum switch", &in._ff, "ff_spec_in", (in._ff.get_val() >= 0.5) ? 1 : 0, false});
	arr.push_back(Face{"output spectrum switch", &out._ff, "ff_spec_out", (out._ff.get_val() >= 0.5) ? 1 : 0, false});
	arr.push_back(Face{"display mask", &e.use_main_mask(), "screen_mask", 0, false});
	return arr;
}

int frame_at(const PixelReader& reader, int series, const reviru::Coord2D& org)
{
	if (series < 0 || series >= GuiPicTable::NBR_SERIES) {
		return -1;
	}
	const GuiPicIdentity::Place place = GuiPicIdentity::get_place(series);
	const GuiPicSeries& ser = GuiPicTable::_series_arr[series];
	for (int f = 0; f < ser.nbr_frames; ++f) {
		const GuiPicRef& ref = GuiPicTable::_pic_ref_arr[ser.first + f];
		// The hot point can differ between frames, so each frame has its own place to look. With
		// org (100, 50), a mark at (6, 4) in the picture and a hot point of (20, 20), the mark is
		// read from (86, 34).
		const reviru::Coord2D p = org + reviru::Coord2D(place.x - ref.hot_x, place.y - ref.hot_y);
		uint8_t px[GuiPicIdentity::MARK_LEN * GuiPicIdentity::BYTES_PER_PIXEL] = {};
		bool ok_flag = true;
		for (int k = 0; k < GuiPicIdentity::MARK_LEN && ok_flag; ++k) {
			ok_flag = reader(p.x + k, p.y, px + k * GuiPicIdentity::BYTES_PER_PIXEL);
		}
		int s = -1;
		int fr = -1;
		// Both numbers must match: a valid mark of another picture, or another frame of this
		// series, at the same place does not count.
		if (ok_flag && GuiPicIdentity::decode(px, s, fr) && s == series && fr == f) {
			return f;
		}
	}
	return -1;
}

std::vector<std::string> check_faces(const PixelReader& reader, const std::vector<Face>& face_arr)
{
	std::vector<std::string> fault_arr;
	for (const Face& face : face_arr) {
		const int series = GuiPicTable::find_series(face.series.c_str());
		const reviru::Coord2D org = face.control->get_coord();
		const int frame = frame_at(reader, series, org);
		const std::string where =
			face.what + " (" + face.series + " at " + std::to_string(org.x) + ", " + std::to_string(org.y) + ")";
		// The test is reversed for a faded control: a readable mark means it was drawn at full
		// strength. Its expected frame is not looked at.
		if (face.faded) {
			if (frame >= 0) {
				fault_arr.push_back(where + ": shows unfaded");
			}
		} else if (frame < 0) {
			fault_arr.push_back(where + ": not there");
		} else if (face.frame >= 0 && frame != face.frame) {
			fault_arr.push_back(where + ": frame " + std::to_string(frame) + " instead of "
			                    + std::to_string(face.frame));
		}
	}
	return fault_arr;
}

// Identity marks ---------------------------------------------------------------------------------

PixelReader reader_of(const reviru::RenderingBufferMem& screen)
{
	// Captures the buffer by reference: it must outlive the reader, which sees later drawing as
	// well.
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
	// Leaves out starts from which a mark would not fit. If a mark were 4 pixels long and the
	// right edge 100, the last start would be 96, covering 96 to 99. A mark cut by the edge of the
	// box is therefore not reported.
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
			// Decoded numbers come from whatever pixels lie there, so they are checked before they
			// index the tables.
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
			// The reverse of frame_at(): a mark at (86, 34) with place (6, 4) puts the top-left at
			// (80, 30), and a hot point of (20, 20) gives org (100, 50).
			hit_arr.push_back(MarkHit{series, frame, top_left + reviru::Coord2D(ref.hot_x, ref.hot_y)});
		}
	}
	return hit_arr;
}

std::string series_name(int series)
{
	// The default series of an unfilled MarkHit, -1, ends here too and gives a printable name for
	// messages.
	if (series < 0 || series >= GuiPicTable::NBR_SERIES) {
		return "?";
	}
	return GuiPicTable::_series_arr[series].name;
}

}  // namespace root_test
