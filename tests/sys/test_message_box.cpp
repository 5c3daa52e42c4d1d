// The message box: layout and drawing into pixels, and answers from scripted input.
#include "LogCapture.h"
#include "TempRoot.h"

#include "lib/sys/SimpleMessageBox.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/MacWindows.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using sys::SimpleMessageBox;
using sys_test::LogCapture;
using sys_test::TempRoot;

namespace {

// A decoded picture with four bytes a pixel and rows from top to bottom without padding. With w =
// 450, pixel (1, 2) starts at byte (2 * 450 + 1) * 4 = 3604. The caller must keep x below w and y
// below h, since at() does not check them.
struct Picture {
	int w = 0;
	int h = 0;
	std::vector<unsigned char> rgba;
	const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
	// All three colours must be below half; the fourth byte is left out of the test.
	bool dark(int x, int y) const { return at(x, y)[0] < 128 && at(x, y)[1] < 128 && at(x, y)[2] < 128; }
};

// The decoder fills the pixels and both sizes through references. Tests that look at single pixels
// assert the width first, because at() would read outside the vector for a smaller picture.
Picture load_png(const std::string& path)
{
	Picture p;
	const std::string bytes = TempRoot::read(path);
	standin::cg::decode_png(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p.rgba, p.w, p.h);
	return p;
}

// Rows of the text area that hold a dark pixel.
std::vector<int> dark_rows(const Picture& p)
{
	// Rows come out in rising order and once each, as the inner loop stops at the first dark
	// pixel. So front() is the top row of the text and back() the bottom one. The scan ends at row
	// 184, above the buttons that start at row 201.
	std::vector<int> rows;
	for (int y = 24; y < 185; ++y) {
		for (int x = 134; x < 433; ++x) {
			if (p.dark(x, y)) {
				rows.push_back(y);
				break;
			}
		}
	}
	return rows;
}

// A Point holds the vertical value first: row 215, column 378. That lies within rows 201 to 231
// and columns 356 to 399 of button 1.
const Point OK_POINT = {215, 378};  // inside button 1
const Point CANCEL_POINT = {215, 277};  // inside button 2
// Row 100 is above both buttons, so the column does not matter.
const Point OUTSIDE = {100, 300};

}  // namespace

class MessageBoxTest : public ::testing::Test {
protected:
	// The box loads its pictures through the resource manager, so the plug-in path must name a
	// bundle that has them before ask() is called. Events left in the queue would answer the box
	// ahead of the script.
	void SetUp() override
	{
		testsupport::point_resources_at(VORTIGAN_TEST_BUNDLE);
		standin::windows::clear_events();
	}
	void TearDown() override
	{
		// The responder holds a pointer to this fixture and must be gone before the fixture is
		// destroyed.
		standin::windows::set_responder(nullptr);
		standin::windows::clear_events();
		// Drops the loaded pictures, so that the next test reads them from the bundle it names
		// itself. The missing picture test depends on this: a cached background would hide the
		// missing file.
		sys::ResourceManager::use_instance().reset_for_tests();
	}

	// Posts the script the first time the box waits, saving its picture then.
	void script(std::function<void()> post, const std::string& snapshot = std::string())
	{
		// The script and the snapshot path are captured by copy, because the responder runs inside
		// ask(), after script() has returned.
		standin::windows::set_responder([this, post, snapshot](WindowRef w) {
			// Later waits of the same box post nothing, which leaves the box without input if the
			// script did not answer it.
			if (calls++ > 0) return;
			title = standin::windows::window_title(w);
			bounds = standin::windows::window_bounds(w);
			// Saved before the script is posted, so the picture shows the box as it was before any
			// scripted input.
			if (!snapshot.empty()) standin::windows::save_window_png(w, snapshot);
			post();
		});
	}

	TempRoot root;
	// Counts the waits since the last reset. A test that opens a second box must set it back to 0,
	// or the new script would be skipped.
	int calls = 0;
	std::string title;
	Rect bounds{0, 0, 0, 0};
};

TEST_F(MessageBoxTest, RendersTheLayoutIntoPixels)
{
	const std::string png = root.path() + "/box.png";
	script([] { standin::windows::post_click(OK_POINT); }, png);
	// The answer is the index of the button clicked: 0 for button 1 although the default is 1.
	EXPECT_EQ(0, SimpleMessageBox::ask("Conflict", "Hello\nWorld", SimpleMessageBox::Type_OK_CANCEL, 1));
	EXPECT_EQ("Conflict", title);
	EXPECT_EQ(450, bounds.right - bounds.left);
	EXPECT_EQ(240, bounds.bottom - bounds.top);
	const Picture p = load_png(png);
	ASSERT_EQ(450, p.w);
	ASSERT_EQ(240, p.h);
	// Each button's frame fills its rectangle exactly: (201, 356, 232, 400) and (201, 242, 232, 312).
	struct Box {
		int top, left, bottom, right;
	};
	for (const Box b : {Box{201, 356, 232, 400}, Box{201, 242, 232, 312}}) {
		const unsigned char* corner = p.at(b.left, b.top);
		// Right and bottom are exclusive, so the last frame pixel of the first box is (399, 231).
		// The four checks below step one pixel outside and must miss the frame's grey of 102.
		const unsigned char* far = p.at(b.right - 1, b.bottom - 1);
		EXPECT_EQ(102, corner[0]);
		EXPECT_EQ(102, far[0]);
		EXPECT_NE(102, p.at(b.left - 1, b.top)[0]);
		EXPECT_NE(102, p.at(b.right, b.bottom - 1)[0]);
		EXPECT_NE(102, p.at(b.left, b.top - 1)[0]);
		EXPECT_NE(102, p.at(b.left, b.bottom)[0]);
	}
	// Two lines: baselines at 36 and 50, so the letters (no descenders) end on rows 35 and 49.
	const std::vector<int> rows = dark_rows(p);
	ASSERT_FALSE(rows.empty());
	int last_first = -1;
	int last_second = -1;
	// Row 38 lies between the two lines of text. As the rows rise, the last one stored on either
	// side is the bottom row of that line.
	for (const int r : rows) {
		if (r < 38)
			last_first = r;
		else
			last_second = r;
	}
	EXPECT_EQ(35, last_first);
	EXPECT_EQ(49, last_second);
	EXPECT_GE(rows.front(), 24);
	EXPECT_EQ(0, standin::windows::window_count());  // disposed of when the answer came
}

TEST_F(MessageBoxTest, OneButtonBox)
{
	script([] { standin::windows::post_click(OK_POINT); });
	EXPECT_EQ(0, SimpleMessageBox::ask("Error", "Broken", SimpleMessageBox::Type_OK, 0));
	calls = 0;
	script([] { standin::windows::post_key('\r'); });
	EXPECT_EQ(0, SimpleMessageBox::ask("Error", "Broken", SimpleMessageBox::Type_OK, 0));
	calls = 0;
	// The click hits nothing in a box with one button, and the answer is still 0 although 1 was
	// passed as the default.
	script([] { standin::windows::post_click(CANCEL_POINT); });  // no second button here
	EXPECT_EQ(0, SimpleMessageBox::ask("Error", "Broken", SimpleMessageBox::Type_OK, 1));
}

TEST_F(MessageBoxTest, ReturnAnswersTheDefaultAfterShowingItPressed)
{
	script([] { standin::windows::post_key(13); });
	const auto t0 = std::chrono::steady_clock::now();
	EXPECT_EQ(1, SimpleMessageBox::ask("Conflict", "Overwrite?", SimpleMessageBox::Type_OK_CANCEL, 1));
	const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	// 8 / 60 is about 0.133 s: the pressed look is held for at least eight ticks of a sixtieth of
	// a second before ask() returns.
	EXPECT_GE(s, 8.0 / 60.0);
	EXPECT_LT(s, 2.0);
	calls = 0;
	script([] { standin::windows::post_key(3); });  // Enter
	EXPECT_EQ(0, SimpleMessageBox::ask("Conflict", "Overwrite?", SimpleMessageBox::Type_OK_CANCEL, 0));
	calls = 0;
	script([] { standin::windows::post_click(CANCEL_POINT); });
	// The second button answers 1 in a Yes/No box too, and the click wins over the default of 0.
	EXPECT_EQ(1, SimpleMessageBox::ask("Question", "Sure?", SimpleMessageBox::Type_YES_NO, 0));
}

TEST_F(MessageBoxTest, ReleasesAwayFromThePressedButtonChooseNothing)
{
	struct Case {
		const char* what;
		std::function<void()> post;
	};
	// A choice needs the press and the release on the same button. The first two cases break one
	// half of that rule each.
	const Case cases[] = {
		{"press OK, move off, release", [] {
			 standin::windows::post_mouse_down(OK_POINT);
			 standin::windows::post_mouse_move(OUTSIDE);
			 standin::windows::post_mouse_up(OUTSIDE);
		 }},
		{"press outside, release over OK", [] {
			 standin::windows::post_mouse_down(OUTSIDE);
			 standin::windows::post_mouse_move(OK_POINT);
			 standin::windows::post_mouse_up(OK_POINT);
		 }},
		{"keys other than Return", [] { standin::windows::post_key('x'); }},
	};
	for (const auto& c : cases) {
		calls = 0;
		script(c.post);
		// A new capture for each case, so that lines logged by an earlier one cannot satisfy these
		// checks.
		LogCapture log;
		// With nothing chosen the box stays up; nobody answers, so the stand-in presses Return.
		EXPECT_EQ(1, SimpleMessageBox::ask("Conflict", "Overwrite?", SimpleMessageBox::Type_OK_CANCEL, 1)) << c.what;
		EXPECT_TRUE(log.has(4, "Window 'Conflict': no scripted input left, pressing Return")) << c.what;
		EXPECT_TRUE(log.has(4, "SimpleMessageBoxImpl::do_ask 'Conflict' | 'Overwrite?'"));
		EXPECT_TRUE(log.has(4, "SimpleMessageBox::ask 'Conflict' answered 1"));
	}
}

TEST_F(MessageBoxTest, HoverShowsTheOverPicture)
{
	const std::string png = root.path() + "/hover.png";
	// Two waits are needed here, so script() does not fit. The first wait moves the pointer; by
	// the second the box has dealt with the move and its picture can be saved. The test in the
	// first branch has already counted the call, so the second wait sees calls == 2.
	standin::windows::set_responder([&](WindowRef w) {
		if (calls++ == 0) {
			standin::windows::post_mouse_move(OK_POINT);
		} else if (calls == 2) {
			standin::windows::save_window_png(w, png);
			standin::windows::post_click(OK_POINT);
		}
	});
	EXPECT_EQ(0, SimpleMessageBox::ask("t", "x", SimpleMessageBox::Type_OK_CANCEL, 1));
	const Picture p = load_png(png);
	ASSERT_EQ(450, p.w);
	// One pixel in from the corner (356, 201), just inside the frame.
	const unsigned char* inside = p.at(357, 202);  // the "over" fill of button 1
	EXPECT_EQ(214, inside[0]);
	EXPECT_EQ(255, inside[2]);
	const unsigned char* other = p.at(243, 202);  // button 2 stays "off"
	EXPECT_EQ(250, other[0]);
}

TEST_F(MessageBoxTest, EmptyTextDrawsNothing)
{
	const std::string png = root.path() + "/empty.png";
	script([] { standin::windows::post_key('\r'); }, png);
	EXPECT_EQ(0, SimpleMessageBox::ask("t", "", SimpleMessageBox::Type_OK, 0));
	EXPECT_TRUE(dark_rows(load_png(png)).empty());
	calls = 0;
	script([] { standin::windows::post_key('\r'); }, png);
	EXPECT_EQ(0, SimpleMessageBox::ask("t", "one line\n", SimpleMessageBox::Type_OK, 0));
	// The newline at the end brings nothing visible: a second line of text would reach down to row
	// 49.
	EXPECT_LT(dark_rows(load_png(png)).back(), 40);
}

TEST_F(MessageBoxTest, MissingPictureThrowsAndClosesTheWindow)
{
	const std::string empty_bundle = root.mkdir("Empty.dpm");
	// SetUp chose a bundle with pictures; this replaces it with one that has none before the box
	// asks for its background.
	sys::VarMac::use_instance().set_plugin_path(empty_bundle);
	try {
		SimpleMessageBox::ask("t", "x", SimpleMessageBox::Type_OK, 0);
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_EQ("Can't find file " + empty_bundle + "/Contents/Resources/background.png", std::string(e.what()));
	}
	// The window exists by the time the picture fails to load, so the error path has to dispose of
	// it as well.
	EXPECT_EQ(0, standin::windows::window_count());
	// Now the file is found, in the folder of its type, but it does not decode. This failure comes
	// at a later step and must close the window too.
	root.write("Empty.dpm/Contents/Resources/png/background.png", "not a png");
	EXPECT_THROW(SimpleMessageBox::ask("t", "x", SimpleMessageBox::Type_OK, 0), std::runtime_error);
	EXPECT_EQ(0, standin::windows::window_count());
}
