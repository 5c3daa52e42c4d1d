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

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace reviru {

inline void PrintTo(const Coord2D& c, std::ostream* os)
{
	*os << "(" << c.x << ", " << c.y << ")";
}

}  // namespace reviru

namespace root_test {

// The plug-in path, resource method and mixing tables of the build's bundle (once).
void setup_resources();

// Where the pictures of these tests go (created on demand).
std::string picture_path(const std::string& file_name);

// Window position of a layout-table position.
inline reviru::Coord2D win(const reviru::Coord2D& rel) { return rel + reviru::Coord2D(-8, -9); }

class EditorRig
{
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
