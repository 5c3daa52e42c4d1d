// The prompt window's line editor alone: keys and clicks as the window hands them over, and the
// text, cursor and anchor they leave.

#include "platform/navigation/dialogs/PromptWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using standin::nav::dialogs::LineField;
using Outcome = LineField::Outcome;

// What the window passes on: a key (Mac Roman character, Mac key code, Shift, Control), text
// typed key by key, or a press of the mouse (boundary, character under it, click count).
struct Step {
	enum Kind { KEY,
		        TYPE,
		        CLICK } kind;
	unsigned char ch = 0;
	unsigned code = 0;
	bool shift = false;
	bool control = false;
	std::string typed;
	size_t boundary = 0;
	size_t under = 0;
	unsigned clicks = 0;
};

Step key(unsigned char ch, unsigned code, bool shift = false, bool control = false)
{
	return Step{Step::KEY, ch, code, shift, control, {}, 0, 0, 0};
}
Step shifted(Step s)
{
	s.shift = true;
	return s;
}
Step with_control(Step s)
{
	s.control = true;
	return s;
}
Step typed(const std::string& mac_roman) { return Step{Step::TYPE, 0, 0, false, false, mac_roman, 0, 0, 0}; }
Step click(size_t boundary, size_t under, unsigned clicks)
{
	return Step{Step::CLICK, 0, 0, false, false, {}, boundary, under, clicks};
}

// As the X11 layer gives them (Home and End by their Mac key codes; Ctrl+A is character 1 with
// the A key's code, 0).
const Step HOME = key(1, 0x73);
const Step END = key(4, 0x77);
const Step LEFT = key(28, 0x7B);
const Step RIGHT = key(29, 0x7C);
const Step UP = key(30, 0x7E);
const Step BACKSPACE = key(8, 0x33);
const Step DELETE = key(127, 0x75);
const Step RETURN = key(13, 0x24);
const Step ENTER = key(3, 0x4C);
const Step ESCAPE = key(27, 0x35);
const Step CTRL_A = key(1, 0x00, false, true);

std::u32string u32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

const std::string PATH = "/home/ann/untitled.cfg.txt";  // 26 characters; "untitled" is 10 to 18

TEST(LineField, KeysAndClicksEditLikeALineEditor)
{
	const struct {
		const char* name;
		std::u32string start;
		std::vector<Step> steps;
		std::u32string text;
		size_t cursor;
		size_t anchor;
		Outcome last;
	} cases[] = {
		{"the suggestion opens selected", u32(PATH), {}, u32(PATH), 26, 0, Outcome::NONE},
		{"typing replaces the selection", u32(PATH), {typed("/x")}, u32("/x"), 2, 2, Outcome::CHANGED},
		{"BackSpace takes the selection", u32(PATH), {BACKSPACE}, u32(""), 0, 0, Outcome::CHANGED},
		{"Delete takes the selection", u32(PATH), {DELETE}, u32(""), 0, 0, Outcome::CHANGED},
		{"BackSpace without selection", u32(PATH), {END, BACKSPACE}, u32("/home/ann/untitled.cfg.tx"), 25, 25, Outcome::CHANGED},
		{"Delete without selection", u32(PATH), {HOME, DELETE}, u32("home/ann/untitled.cfg.txt"), 0, 0, Outcome::CHANGED},
		{"BackSpace at the start", u32(PATH), {HOME, BACKSPACE}, u32(PATH), 0, 0, Outcome::NONE},
		{"Delete at the end", u32(PATH), {END, DELETE}, u32(PATH), 26, 26, Outcome::NONE},
		{"Ctrl+A selects all", u32(PATH), {HOME, RIGHT, CTRL_A}, u32(PATH), 26, 0, Outcome::CHANGED},
		{"Ctrl+A by its letter", u32(PATH), {END, with_control(key('a', 0))}, u32(PATH), 26, 0, Outcome::CHANGED},
		{"Ctrl+Home is Home", u32(PATH), {END, with_control(HOME)}, u32(PATH), 0, 0, Outcome::CHANGED},
		{"Home and End end the selection", u32(PATH), {HOME}, u32(PATH), 0, 0, Outcome::CHANGED},
		{"Shift+End from within", u32(PATH), {HOME, RIGHT, RIGHT, shifted(END)}, u32(PATH), 26, 2, Outcome::CHANGED},
		{"Shift+Home from within", u32(PATH), {END, LEFT, LEFT, LEFT, LEFT, shifted(HOME), typed("/a")}, u32("/a.txt"), 2, 2, Outcome::CHANGED},
		{"Shift+Left and Shift+Right move one end",
	     u32(PATH),
	     {END, shifted(LEFT), shifted(LEFT), shifted(LEFT), shifted(RIGHT)},
	     u32(PATH),
	     24,
	     26,
	     Outcome::CHANGED},
		{"Shift+Right across the anchor", u32(PATH), {HOME, RIGHT, RIGHT, shifted(LEFT), shifted(LEFT), shifted(RIGHT), shifted(RIGHT), shifted(RIGHT)}, u32(PATH), 3, 2, Outcome::CHANGED},
		{"Shift+Left stops at the start", u32(PATH), {HOME, shifted(LEFT)}, u32(PATH), 0, 0, Outcome::CHANGED},
		{"Shift+Right stops at the end", u32(PATH), {shifted(RIGHT)}, u32(PATH), 26, 0, Outcome::CHANGED},
		{"Left ends the selection at its start", u32(PATH), {LEFT}, u32(PATH), 0, 0, Outcome::CHANGED},
		{"Right ends the selection at its end", u32(PATH), {HOME, shifted(RIGHT), shifted(RIGHT), RIGHT}, u32(PATH), 2, 2, Outcome::CHANGED},
		{"Left and Right move one", u32(PATH), {END, LEFT, LEFT, RIGHT}, u32(PATH), 25, 25, Outcome::CHANGED},
		{"Delete takes a selection made with Shift", u32(PATH), {END, shifted(LEFT), shifted(LEFT), shifted(LEFT), shifted(LEFT), DELETE}, u32("/home/ann/untitled.cfg"), 22, 22, Outcome::CHANGED},
		{"a click places the cursor", u32(PATH), {click(5, 5, 1)}, u32(PATH), 5, 5, Outcome::NONE},
		{"a double click takes a word", u32(PATH), {click(12, 12, 1), click(12, 12, 2), typed("mine")}, u32("/home/ann/mine.cfg.txt"), 14, 14, Outcome::CHANGED},
		{"the word's last character", u32(PATH), {click(18, 17, 2)}, u32(PATH), 18, 10, Outcome::NONE},
		{"a double click on a separator takes it alone", u32(PATH), {click(5, 5, 2)}, u32(PATH), 6, 5, Outcome::NONE},
		{"a double click past the end takes the last word", u32(PATH), {click(26, 26, 2)}, u32(PATH), 26, 23, Outcome::NONE},
		{"a double click on the line's first word takes all of it", u32("untitled.cfg.txt"), {click(3, 3, 2)}, u32("untitled.cfg.txt"), 8, 0, Outcome::NONE},
		{"a double click takes a run of blanks", u32("a   b"), {click(2, 2, 2)}, u32("a   b"), 4, 1, Outcome::NONE},
		{"letters beyond ASCII are a word's", U"/tmp/Gr\u00f6\u00dfe.txt", {click(8, 7, 2)}, U"/tmp/Gr\u00f6\u00dfe.txt", 10, 5, Outcome::NONE},
		{"a triple click takes the line", u32(PATH), {END, click(12, 12, 1), click(12, 12, 2), click(12, 12, 3)}, u32(PATH), 26, 0, Outcome::NONE},
		{"and a fourth keeps it", u32(PATH), {END, click(12, 12, 4)}, u32(PATH), 26, 0, Outcome::NONE},
		{"a click in an empty line", u32(""), {click(0, 0, 2)}, u32(""), 0, 0, Outcome::NONE},
		{"a Mac Roman character typed", u32(PATH), {END, key(0x8A, 0)}, u32(PATH) + U"\u00e4", 27, 27, Outcome::CHANGED},
		{"Up changes nothing", u32(PATH), {UP}, u32(PATH), 26, 0, Outcome::NONE},
		{"Return answers OK", u32(PATH), {RETURN}, u32(PATH), 26, 0, Outcome::OK},
		{"Enter answers OK", u32(PATH), {ENTER}, u32(PATH), 26, 0, Outcome::OK},
		{"Escape cancels", u32(PATH), {ESCAPE}, u32(PATH), 26, 0, Outcome::CANCEL},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		LineField field(c.start);
		Outcome last = Outcome::NONE;
		for (const Step& s : c.steps) {
			if (s.kind == Step::KEY) {
				last = field.key(s.ch, s.code, s.shift, s.control);
			} else if (s.kind == Step::TYPE) {
				for (const char ch : s.typed) last = field.key(static_cast<unsigned char>(ch), 0, false, false);
			} else {
				field.click(s.boundary, s.under, s.clicks);
				last = Outcome::NONE;
			}
		}
		EXPECT_TRUE(field.text() == c.text);
		EXPECT_EQ(c.cursor, field.cursor());
		EXPECT_EQ(c.anchor, field.anchor());
		EXPECT_EQ(int(c.last), int(last));
		EXPECT_EQ(std::min(c.cursor, c.anchor), field.selection_start());
		EXPECT_EQ(std::max(c.cursor, c.anchor), field.selection_end());
	}
}

// A suggested path's bytes through the line and back as the window answers them: a byte that is
// not UTF-8 (each of 0x80 to 0xFF, alone and inside a path) is one character of the line and
// comes back as it came, so the folder answered is the folder suggested; a valid sequence is one
// character, its own, and stays. BackSpace at the end takes the last character whole.
TEST(LineField, APathsBytesComeBackAsTheyCame)
{
	struct Case {
		std::string name;
		std::string bytes;
		std::u32string known;  // the line's characters, where the case names them
		size_t length;  // characters in the line
		std::string after_backspace;
	};
	std::vector<Case> cases = {
		{"two bytes", "/tmp/caf\xC3\xA9", U"/tmp/caf\u00e9", 9, "/tmp/caf"},
		{"three bytes", "/tmp/\xE2\x82\xAC", U"/tmp/\u20ac", 6, "/tmp/"},
		{"four bytes", "/tmp/\xF0\x9F\x8E\xB8", U"/tmp/\U0001F3B8", 6, "/tmp/"},
		{"a surrogate's encoding is three stray bytes", "/tmp/\xED\xA0\x80", {}, 8, "/tmp/\xED\xA0"},
		{"an overlong slash is two stray bytes", "/tmp/\xC0\xAF", {}, 7, "/tmp/\xC0"},
		{"a sequence cut short", "/tmp/\xE2\x82", {}, 7, "/tmp/\xE2"},
	};
	for (int b = 0x80; b <= 0xFF; ++b) {
		char hex[8];
		std::snprintf(hex, sizeof(hex), "0x%02X", b);
		const std::string byte(1, char(b));
		cases.push_back({std::string(hex) + " alone", byte, {}, 1, ""});
		cases.push_back({std::string(hex) + " in a path", "/tmp/x" + byte + "y", {}, 8, "/tmp/x" + byte});
	}
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		LineField field(c.bytes);
		EXPECT_EQ(c.length, field.text().size());
		if (!c.known.empty()) EXPECT_TRUE(field.text() == c.known);
		EXPECT_EQ(int(Outcome::OK), int(field.key(13, 0x24, false, false)));
		EXPECT_EQ(c.bytes, field.utf8());
		field.key(4, 0x77, false, false);  // End
		field.key(8, 0x33, false, false);  // BackSpace
		EXPECT_EQ(c.after_backspace, field.utf8());
	}
}

}  // namespace
