// Channel state and byte input: notes, pedals, pitch bend, tuning, RPN reset, short messages
// and the channel images.
#include "MidiTestKit.h"

#include "lib/rizi/BigEndian.h"
#include "lib/rizi/MidiChannelState.h"
#include "lib/rizi/MidiInChn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

using miditest::Rig;

namespace {

// Narrows to float first, because the receiver logs floats with the same pattern; an expected
// value computed in double then gives the same text.
std::string f9(double x)
{
	char txt[64];
	std::snprintf(txt, sizeof(txt), "%.9g", float(x));
	return txt;
}

// Keeps the lines whose first word is in the list (space-separated).
std::vector<std::string> keep(const std::vector<std::string>& log, const std::string& words)
{
	std::vector<std::string> out;
	std::istringstream is(words);
	std::vector<std::string> word_list;
	for (std::string w; is >> w;) {
		word_list.push_back(w);
	}
	for (const auto& line : log) {
		// Compares the whole first word, so "on" does not pick up other calls that merely contain
		// it. A line without a space is taken whole, as substr() accepts npos.
		const std::string first = line.substr(0, line.find(' '));
		for (const auto& w : word_list) {
			if (first == w) {
				out.push_back(line);
				// Stops at the first match, so a word listed twice does not duplicate the line.
				break;
			}
		}
	}
	return out;
}

// _expected holds only the calls named in _words; other calls caused by the same bytes are
// filtered out before the comparison.
struct StreamCase {
	const char* _name;
	std::vector<uint8_t> _bytes;
	const char* _words;  // the calls compared
	std::vector<std::string> _expected;
};

}  // namespace

TEST(MidiChannel, ByteStreamsGiveTheseCalls)
{
	// Data bytes 127, 127 make 127 * 128 + 127 = 16383, which is 8191 above the centre of 8192.
	// Full bend up therefore falls just short of the range: about 11.9985 semitones, not 12.
	const double bend_12 = 8191 * 12.0 / 8192;
	const std::vector<StreamCase> case_list = {
		{"note-on with velocity 0 is a note-off", {0x90, 60, 0}, "on off", {"off 0 60 0"}},
		{"sustain delays the note-off until the pedal goes up, before the raw controller",
	     {0xB0, 64, 64, 0x90, 60, 64, 0x80, 60, 64, 0xB0, 64, 63},
	     "on off cmd",
	     {"cmd 0 11 64 64", "on 0 60 60 0 1 1", "cmd 0 9 60 64", "cmd 0 8 60 64", "off 0 60 1",
	      "cmd 0 11 64 63"}},
		{"sostenuto holds only the notes down when pressed",
	     {0x90, 60, 64, 0xB0, 66, 64, 0x90, 62, 64, 0x80, 62, 64, 0x80, 60, 64, 0xB0, 66, 0},
	     "on off",
	     {"on 0 60 60 0 1 1", "on 0 62 62 0 1 1", "off 0 62 1", "off 0 60 1"}},
		{"pitch-bend range 12 via RPN 0, then full bend up",
	     {0xB0, 101, 0, 0xB0, 100, 0, 0xB0, 6, 12, 0xB0, 38, 0, 0xE0, 127, 127},
	     "rpn bend",
	     {"rpn 0 0 1536", "rpn 0 0 1536", "bend 0 " + f9(bend_12)}},
		{"default range: 2 semitones", {0xE1, 0, 0}, "bend", {"bend 1 -2"}},
		{"coarse tuning 65 raises notes a semitone", {0xB0, 101, 0, 0xB0, 100, 2, 0xB0, 6, 65, 0x90, 60, 64}, "on rpn", {"rpn 0 2 65", "on 0 60 61 0 1 1"}},
		{"data entry on the null RPN resets: RPN 0, range 2",
	     {0xB0, 101, 12, 0xB0, 100, 0, 0xB0, 6, 3, 0xB0, 101, 127, 0xB0, 100, 127, 0xB0, 6, 5, 0xE0, 127, 127},
	     "rpn bend",
	     {"rpn 0 1536 0", "rpn 0 0 256", "bend 0 " + f9(8191 * 2.0 / 8192)}},
		{"aftertouch is value / 64; channel pressure only passes as raw command",
	     {0xA2, 60, 32, 0xD2, 77},
	     "velo cmd",
	     {"velo 2 60 0.5", "cmd 2 10 60 32", "cmd 2 13 77 0"}},
		{"program change carries bank x 128 + program", {0xC5, 7}, "prog cmd", {"prog 5 7", "cmd 5 12 7 0"}},
		{"selection controllers pass on as plain controllers", {0xB0, 99, 1, 0xB0, 98, 2}, "cc nrpn", {"cc 0 99 1", "cc 0 98 2"}},
		{"data increment passes on as a plain controller", {0xB0, 96, 0}, "cc", {"cc 0 96 0"}},
		{"system messages are dropped", {0xF8, 0xFE, 0xF0, 1, 2}, "on off cc cmd prog", {}},
	};
	for (const auto& c : case_list) {
		// A new rig for each case, so pedals, selected RPNs and bend ranges do not carry over from
		// the one before.
		Rig rig(4);
		rig.feed(c._bytes);
		EXPECT_EQ(keep(rig._client.take(), c._words), c._expected) << c._name;
	}
}

// Missing data bytes count as 0. The 99 in the short cases lies beyond the given length, so a
// decoder that used it would show up as a wrong velocity or bend. With one data byte, the bend is
// 127 - 8192 = -8065, about -1.969 semitones at the default range of 2.
TEST(MidiChannel, ShortMessagesReadNoFurtherThanTheirBytes)
{
	struct Case {
		const char* _name;
		std::vector<uint8_t> _msg;  // one message, possibly short
		int _len;  // bytes handed over
		std::vector<std::string> _expected;
	};
	const std::vector<Case> case_list = {
		{"note-on without velocity: a note-off", {0x90, 60, 99}, 2, {"off 0 60 0", "cmd 0 9 60 0"}},
		{"status alone", {0x90, 60, 99}, 1, {"off 0 0 0", "cmd 0 9 0 0"}},
		{"bend with one data byte", {0xE0, 127, 99}, 2, {"bend 0 " + f9((127 - 8192) * 2.0 / 8192), "cmd 0 14 127 0"}},
		{"data bytes masked to 7 bits", {0x90, 0xBC, 0xC0}, 3, {"on 0 60 60 0 1 1", "cmd 0 9 60 64"}},
		{"velocity byte 0x80 masks to 0: a note-off", {0x90, 60, 0x80}, 3, {"off 0 60 0", "cmd 0 9 60 0"}},
		{"no status byte", {60, 64, 0}, 3, {}},
	};
	for (const auto& c : case_list) {
		Rig rig(4);
		// A copy exactly as long as the message, so a read past it would be caught by sanitizers.
		std::vector<uint8_t> exact(c._msg.begin(), c._msg.begin() + c._len);
		// Pushed directly and not through feed(), which would split 90 BC C0 into three messages,
		// since those data bytes have their top bit set. Masked to 7 bits they are 60 and 64.
		rig._input.push_back_midi_bytes(exact.data(), c._len, 0);
		rig._comp.process_pre();
		// The full log is compared here, raw "cmd" lines included, so an extra call fails the
		// case.
		EXPECT_EQ(rig._client.take(), c._expected) << c._name;
	}
}

TEST(MidiChannelImage, SizesAndLayout)
{
	EXPECT_EQ(rizi::MidiChannelState::get_max_size(), 28);
	// A 4-byte header plus 16 channels of 28 bytes: 4 + 448 = 452.
	EXPECT_EQ(rizi::MidiInChn::get_max_size(), 452);

	Rig rig(1);
	EXPECT_EQ(rig._input.get_object_size(), 452);
	// Channel 3: program 5, sustain down, NRPN 0x0102, range 12, bend full up, tuning 65.
	rig.feed({0xC3, 5, 0xB3, 64, 127, 0xB3, 99, 2, 0xB3, 98, 1, 0xB3, 101, 0, 0xB3, 100, 0,
	          0xB3, 6, 12, 0xB3, 101, 0, 0xB3, 100, 2, 0xB3, 6, 65, 0xE3, 127, 127});
	// The filler makes a byte that the writer skips stand out; the second image uses another
	// filler, so the final comparison would fail on it.
	std::vector<unsigned char> img(452, 0xAA);
	ASSERT_EQ(rig._input.write_to_memory(img.data()), 0);
	EXPECT_EQ(rizi::be::read_u32(img.data()), 0u);
	// Channel 3 starts at byte 4 + 3 * 28 = 88. The offsets below are relative to that, and
	// multi-byte fields are big-endian.
	const unsigned char* p = img.data() + 4 + 3 * 28;
	EXPECT_EQ(rizi::be::read_u32(p), 1u);
	EXPECT_EQ(rizi::be::read_s32(p + 4), 3);
	EXPECT_EQ(rizi::be::read_s32(p + 8), 5);
	EXPECT_EQ(rizi::be::read_s16(p + 12), 0);
	EXPECT_EQ(p[14], 1);
	EXPECT_EQ(p[15], 0);
	EXPECT_EQ(rizi::be::read_s16(p + 16), 2);  // RPN 2 selected last
	// Controllers 99 and 98 carry the high and low 7 bits, so 2 and 1 give 257.
	EXPECT_EQ(rizi::be::read_s16(p + 18), 2 * 128 + 1);  // NRPN
	// Data entry fills the high 7 bits: 65 becomes 8320, and the range of 12 below becomes 1536.
	EXPECT_EQ(rizi::be::read_s16(p + 20), 65 * 128);  // tuning
	EXPECT_EQ(rizi::be::read_s16(p + 22), 12 * 128);  // range
	EXPECT_FLOAT_EQ(rizi::be::read_f32(p + 24), float(8191 * 12.0 / 8192));
	// Channels that received nothing still store their own number.
	for (int c = 0; c < 16; ++c) {
		EXPECT_EQ(rizi::be::read_s32(img.data() + 4 + 28 * c + 4), c);
	}

	// Round trip into another input; the stored channel number is not read back.
	Rig other(1);
	ASSERT_EQ(other._input.read_from_memory(img.data()), 0);
	std::vector<unsigned char> img2(452, 0x55);
	other._input.write_to_memory(img2.data());
	EXPECT_EQ(img2, img);
	EXPECT_TRUE(other._input.use_channel(3).is_sustain());
	// Tuning 65 is one step above the centre of 64, hence one semitone.
	EXPECT_NEAR(other._input.use_channel(3).get_pitch_modifier(), 1.0, 1e-12);
}

// Each case patches one field of a valid image, so a wrong result points to that field.
// Out-of-range values are corrected without an error: reading still returns 0. As big-endian
// numbers, FF FF is -1, 4E 20 is 20000 and 7F FF is 32767.
TEST(MidiChannelImage, ReadClampsAndKeepsOnVersionZero)
{
	struct Case {
		const char* _name;
		int _offset;
		std::vector<unsigned char> _bytes;
		// The usual range value of 256 is the default of 2 semitones times 128.
		int _bank, _rpn, _nrpn, _range_val;
	};
	const std::vector<Case> case_list = {
		{"bank bytes FF FF restore bank 0", 12, {0xFF, 0xFF}, 0, 0, 0, 256},
		{"range value 20000 restores 16383", 22, {0x4E, 0x20}, 0, 0, 0, 16383},
		{"RPN -2 restores 0", 16, {0xFF, 0xFE}, 0, 0, 0, 256},
		{"NRPN 0x7FFF restores 16383", 18, {0x7F, 0xFF}, 0, 0, 16383, 256},
	};
	for (const auto& c : case_list) {
		rizi::MidiChannelState st;
		miditest::RecReceiver rcv;
		st.init(rcv, 2);
		unsigned char img[28];
		st.write_to_memory(img);
		std::memcpy(img + c._offset, c._bytes.data(), c._bytes.size());
		// Empties the log, so the check below sees only what reading the image sends.
		rcv.take();
		ASSERT_EQ(st.read_from_memory(img), 0);
		EXPECT_EQ(st.get_bank(), c._bank) << c._name;
		EXPECT_EQ(st.get_rpn_id(), c._rpn) << c._name;
		EXPECT_EQ(st.get_nrpn_id(), c._nrpn) << c._name;
		EXPECT_EQ(st.get_pitch_bend_range_val(), c._range_val) << c._name;
		// Reading sends the restored bend to the receiver, on the channel given to init().
		EXPECT_EQ(rcv.take(), std::vector<std::string>{"bend 2 0"}) << c._name;
	}

	// Version 0: nothing changes, nothing is sent.
	rizi::MidiChannelState st;
	miditest::RecReceiver rcv;
	st.init(rcv, 0);
	st.set_program(4);
	// All zeros, so the version word at offset 0 is 0.
	unsigned char img[28] = {};
	// Offset 8 is the program field; a reader that ignored the version would replace program 4
	// with 99.
	rizi::be::write_u32(img + 8, 99);
	rcv.take();
	EXPECT_EQ(st.read_from_memory(img), 0);
	EXPECT_EQ(st.get_program(), 4);
	EXPECT_TRUE(rcv.take().empty());
}

// The decoder that both MIDI inputs (the host adapter's and the byte input) share, fed one
// (status, data 1, data 2) at a time as they come out of the FIFO.
TEST(MidiInFifoDecoder, ChannelMessagesGiveTheseCalls)
{
	// The fields are ints and not bytes, so that values outside one byte can be passed in.
	struct Case {
		const char* _name;
		int _status;
		int _data1;
		int _data2;
		std::vector<std::string> _expected;
	};
	// Velocity is the data byte divided by 64: 127 gives 1.984375 and 1 gives 0.015625. The
	// negative and oversized statuses both have 0x90 as their low byte, so a decoder that merely
	// masked them would report a note-on.
	const std::vector<Case> case_list = {
		{"note-off keeps its velocity", 0x83, 60, 32, {"off 3 60 0.5", "cmd 3 8 60 32"}},
		{"note-on", 0x9F, 60, 127, {"on 15 60 60 0 1.984375 1", "cmd 15 9 60 127"}},
		{"note-on at velocity 0 is a note-off at 0", 0x90, 60, 0, {"off 0 60 0", "cmd 0 9 60 0"}},
		{"velocity 0x80 masks to 0: a note-off", 0x90, 60, 0x80, {"off 0 60 0", "cmd 0 9 60 0"}},
		{"velocity 0x81 masks to 1: a note-on", 0x90, 60, 0x81, {"on 0 60 60 0 0.015625 1", "cmd 0 9 60 1"}},
		{"key pressure", 0xA1, 61, 32, {"velo 1 61 0.5", "cmd 1 10 61 32"}},
		{"controller", 0xB2, 7, 100, {"cc 2 7 100", "cmd 2 11 7 100"}},
		{"program change uses data 1 only", 0xC4, 9, 99, {"prog 4 9", "cmd 4 12 9 99"}},
		{"channel pressure passes only as a command", 0xD5, 77, 0, {"cmd 5 13 77 0"}},
		{"pitch bend centre", 0xE6, 0, 64, {"bend 6 0", "cmd 6 14 0 64"}},
		{"data bytes masked to 7 bits", 0x97, 0x80 + 60, 0x100 + 64, {"on 7 60 60 0 1 1", "cmd 7 9 60 64"}},
		{"a data byte where the status goes (running status): no message", 0x3C, 64, 0, {}},
		{"status 0x7F: no message", 0x7F, 60, 64, {}},
		{"negative status: no message", -0x70, 60, 64, {}},
		{"status above one byte: no message", 0x190, 60, 64, {}},
		{"system message: dropped", 0xF2, 1, 2, {}},
		{"system reset: dropped", 0xFF, 0, 0, {}},
	};
	for (const auto& c : case_list) {
		Rig rig(4);
		// Calls the decoder directly, without the byte queue, so the calls are logged at once and
		// no drain is needed.
		rig._input.process_midi_event(c._status, c._data1, c._data2);
		EXPECT_EQ(rig._client.take(), c._expected) << c._name;
	}
}
