// The whole editor over the real processor behind the stand-in host, as the host adapter starts
// an instance: the editor gets the host's editor object and a display-less test window (both of
// which it owns), the host initialises both, builds the editor and applies program 0 of a
// factory bank when asked. Helpers read the artwork's identity marks back from a window image.
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiConstants.h"
#include "effect/gui/VortiganGui.h"
#include "host/standin_host/TestHost.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/BkgContainer.h"
#include "reviru_tree/TestWindow.h"

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/windows/MacWindows.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace reviru {
class WindowMachO;

inline void PrintTo(const Coord2D& c, std::ostream* os)
{
	*os << "(" << c.x << ", " << c.y << ")";
}

}  // namespace reviru

namespace root_test {

// The plug-in path, resource method and mixing tables of the build's bundle (once).
void setup_resources();

// The process's resources come from another bundle for the scope, then from the build's bundle
// again. The store is emptied both ways: pictures read before stay in it for the whole process
// otherwise, and would answer for the other bundle. Nothing read from the store before may be
// in use (no editor alive).
class BundleScope {
public:
	explicit BundleScope(const std::string& bundle_path);
	~BundleScope();
	BundleScope(const BundleScope&) = delete;
	BundleScope& operator=(const BundleScope&) = delete;
};

// Where the pictures of these tests go (created on demand).
std::string picture_path(const std::string& file_name);

// Window position of a layout-table position.
inline reviru::Coord2D win(const reviru::Coord2D& rel) { return rel + reviru::Coord2D(-8, -9); }

class EditorRig {
public:
	// bank_name: a factory bank of the bundle whose program 0 the host applies at the start,
	// or empty for the audio object's own start-up state.
	explicit EditorRig(bool open_flag = true, const std::string& bank_name = std::string());
	~EditorRig();
	EditorRig(const EditorRig&) = delete;
	EditorRig& operator=(const EditorRig&) = delete;

	void open();
	void close();
	// A press and a release at a window position; the first press's result.
	int click(const reviru::Coord2D& pos, bool dbl_flag = false);
	// Host time and editor time move on together (the host's priority holds, glides).
	void advance(double seconds);
	// One tick of every window timer, then the repaint.
	void tick();
	// One audio block of nbr_spl frames of the signal (stereo), output dropped.
	void process(const std::vector<float>& left, const std::vector<float>& right, long offset, long nbr_spl);
	// The band's distortion type as the band's distortion module has it after a block.
	int band_type(int band);

	float param(int index) const { return dsp.get_param_ref(index).get_val_norm(); }
	reviru::ControlInterface& control(int index) const { return *gui->use_mcl()[index].use_control(); }
	// Window position of parameter index's control.
	static reviru::Coord2D param_pos(int index) { return win(GuiConstants::get_param_ctrl_pos(index)); }

	reviru::ManualClock clock{3000.0};
	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	reviru_test::TestWindow* window = nullptr;  // owned by the editor
	VortiganGui* gui = nullptr;
};

// An image of the window, pixels as blue, green, red (the picture files' byte order).
typedef std::function<bool(int x, int y, uint8_t bgr[3])> PixelReader;

// The editor as the host adapter opens it: in the Mac window layer, on a Carbon window of the
// stand-ins (off-screen, or a real X11 window once a display is open), events handed to the
// toolkit window by a handler on the Carbon window, redraws at idle and at the loop's turn.
// The clock is the real one: the event loop's timers tick in real time.
class MacEditorRig {
public:
	// bank_name as with EditorRig.
	explicit MacEditorRig(const std::string& bank_name = std::string(), bool composited_flag = true,
	                      const reviru::Coord2D& global_pos = reviru::Coord2D(40, 40));
	~MacEditorRig();
	MacEditorRig(const MacEditorRig&) = delete;
	MacEditorRig& operator=(const MacEditorRig&) = delete;

	// Shows the Carbon window, opens the editor on it and installs the event handler.
	void open();
	void close();
	// The idle call and the redraw the system makes at the loop's turn.
	void paint();
	// Runs the event loop for about this long (timers tick), painting as it goes; with
	// noise_flag the instance processes stereo noise in blocks of 512 frames at the real rate.
	void run(double seconds, bool noise_flag = false);
	// Global point of a window position.
	CGPoint global(const reviru::Coord2D& pos) const;
	// The Carbon window's pixels.
	PixelReader reader() const;
	bool save_png(const std::string& path) const;

	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	WindowRef native = nullptr;
	reviru::WindowMachO* win = nullptr;  // owned by the editor
	VortiganGui* gui = nullptr;

private:
	static OSStatus handler_proc(EventHandlerCallRef, EventRef event, void* user);
	void process_block();

	EventHandlerRef _handler = nullptr;
	std::vector<float> _noise_l;
	std::vector<float> _noise_r;
	size_t _noise_pos = 0;
};

// Moves every knob bound to a parameter to 0 through the host, so that each shows a sharp frame
// (a knob between two frames shows their blend, which carries no mark).
void settle_knobs(rizihost::TestHost& host, VortiganGui& gui);

// A control's face in a window image: the picture series it must show where the control stands,
// and the frame (-1: any). faded: drawn at a quarter of its opacity, so no mark may show.
struct Face {
	std::string what;
	const reviru::ControlInterface* control;
	std::string series;
	int frame;
	bool faded;
};
// Every control of the effect panel inside the window whose face carries its picture's mark,
// with what it must show now.
std::vector<Face> effect_faces(VortiganGui& gui);
// The frame of series whose mark lies where the picture, drawn with its hot point at org, puts
// it; -1 when no frame's does.
int frame_at(const PixelReader& reader, int series, const reviru::Coord2D& org);
// What does not show as it must (empty when all do).
std::vector<std::string> check_faces(const PixelReader& reader, const std::vector<Face>& face_arr);

PixelReader reader_of(const reviru::RenderingBufferMem& screen);

// A picture of the artwork found in a window image: its series and frame, read from its mark,
// and where the picture's origin (its hot point) lies.
struct MarkHit {
	int series = -1;
	int frame = -1;
	reviru::Coord2D org;
};

// The marks inside box (window coordinates) whose place agrees with their picture: the picture
// drawn with its hot point at org. Only series whose mark lies on opaque pixels count.
std::vector<MarkHit> find_marks(const PixelReader& reader, const reviru::Rect& box, const reviru::Coord2D& size);

// The series name of a hit.
std::string series_name(int series);

}  // namespace root_test
