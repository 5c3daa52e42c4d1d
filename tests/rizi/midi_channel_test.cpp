/*
 * Checks how a channel state turns MIDI input into note, bend, program and raw command calls, and
 * how it saves and reloads itself. A receiver writes each outgoing call as a line of text, so the
 * tests can compare content and order in one step. Pedal tests go through a helper that makes the
 * specific call and then sends the raw command, while tuning and bank tests call the state
 * directly. The last test covers the object that holds sixteen such channels.
 */
#include "lib/rizi/MidiChannelState.h"
#include "lib/rizi/MidiInChn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records what a channel state sends, as text.
class Log : public rizi::MidiReceiverInterface {
public:
	std::vector<std::string> _list;
protected:
	void add(const std::string& s) { _list.push_back(s); }
	static std::string f(double v)
	{
		char t[32];
		// %g drops trailing zeros and keeps six significant digits, so expected strings read "1"
		// for 1.0 and "1.98438" for 127 / 64 = 1.984375.
		std::snprintf(t, sizeof(t), "%g", v);
		return t;
	}
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool fl) override
	{
		add("on " + std::to_string(c) + " " + std::to_string(n) + " " + f(p) + " " + f(p2) + " " + f(v)
		    + (fl ? " T" : " F"));
		return 0;
	}
	int do_send_midi_note_off(int c, int n, float v) override
	{
		add("off " + std::to_string(c) + " " + std::to_string(n) + " " + f(v));
		return 0;
	}
	int do_send_midi_velo(int c, int n, float v) override
	{
		add("velo " + std::to_string(c) + " " + std::to_string(n) + " " + f(v));
		return 0;
	}
	int do_send_midi_pitch_bend(int c, float b) override
	{
		add("bend " + std::to_string(c) + " " + f(b));
		return 0;
	}
	int do_send_midi_program_change(int c, long p) override
	{
		add("prog " + std::to_string(c) + " " + std::to_string(p));
		return 0;
	}
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override
	{
		add("cmd " + std::to_string(c) + " " + std::to_string(cmd) + " " + std::to_string(d1) + " "
		    + std::to_string(d2));
		return 0;
	}
};

// Feeds one channel the way a byte input does: the specific call, then the raw command.
struct Chn {
	Chn() { st.init(log, 3); }
	void note_on(int n, int v)
	{
		st.midi_note_on(n, v, 0.0f);
		st.transmit_channel_command(9, n, v);
	}
	void note_off(int n)
	{
		st.midi_note_off(n, 0);
		st.transmit_channel_command(8, n, 0);
	}
	void cc(int c, int v) { st.transmit_channel_command(11, c, v); }
	Log log;
	rizi::MidiChannelState st;
};

TEST(MidiChannelState, NoteOnWithoutPedal)
{
	Chn c;
	c.note_on(60, 64);
	EXPECT_EQ(c.log._list, (std::vector<std::string>{"on 3 60 60 0 1 T", "cmd 3 9 60 64"}));
	c.log._list.clear();
	c.st.midi_note_on(61, 127, 0.0f);
	EXPECT_EQ(c.log._list[0], "on 3 61 61 0 1.98438 T");
}

TEST(MidiChannelState, SustainDelaysNoteOff)
{
	Chn c;
	// 64 is the lowest value that counts as pedal down, and 63 below is the highest that counts as
	// up.
	c.cc(64, 64);
	c.note_on(60, 100);
	c.note_off(60);
	c.log._list.clear();
	c.cc(64, 63);
	// The delayed note off carries velocity 1, not the 0 given at key release, and goes out before
	// the raw controller command.
	EXPECT_EQ(c.log._list, (std::vector<std::string>{"off 3 60 1", "cmd 3 11 64 63"}));
	EXPECT_FALSE(c.st.is_held(60));
}

TEST(MidiChannelState, ReStruckNoteCancelsItsDelayedOff)
{
	Chn c;
	c.cc(64, 127);
	c.note_on(60, 100);
	c.note_off(60);
	// Striking the key again drops the pending note off, so lifting the pedal must not silence a
	// key that is still down.
	c.note_on(60, 100);
	c.log._list.clear();
	c.cc(64, 0);
	EXPECT_EQ(c.log._list, (std::vector<std::string>{"cmd 3 11 64 0"}));
	EXPECT_TRUE(c.st.is_held(60));
}

TEST(MidiChannelState, SostenutoHoldsOnlyNotesHeldWhenPressed)
{
	Chn c;
	c.note_on(60, 100);
	c.cc(66, 127);
	c.note_on(62, 100);
	c.log._list.clear();
	// Note 62 was struck after the pedal went down, so it ends at once. Note 60 was already held
	// then: only its raw command passes, and its note off waits for the pedal.
	c.note_off(62);
	c.note_off(60);
	EXPECT_EQ(c.log._list, (std::vector<std::string>{"off 3 62 0", "cmd 3 8 62 0", "cmd 3 8 60 0"}));
	c.log._list.clear();
	c.cc(66, 0);
	EXPECT_EQ(c.log._list, (std::vector<std::string>{"off 3 60 1", "cmd 3 11 66 0"}));
}

TEST(MidiChannelState, PitchBendRangeAndTuning)
{
	Chn c;
	// RPN 0 is the pitch bend range, with semitones in the msb: 12 gives a range of 12 and a
	// stored value of 12 * 128 = 1536.
	c.st.set_rpn_id_msb(0);
	c.st.set_rpn_id_lsb(0);
	c.st.set_xrpn_msb(12);
	c.st.set_xrpn_lsb(0);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_bend_range(), 12.0);
	EXPECT_EQ(c.st.get_rpn_val(), 12 * 128);
	// The lsb comes first. 127 + 127 * 128 = 16383, less the centre 8192, is 8191, just short of
	// the full 12 semitones. The next call, with lsb 0 and msb 64, is the exact centre.
	c.st.set_pitch_bend(127, 127);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_bend(), 8191 * 12.0 / 8192);
	c.st.set_pitch_bend(0, 64);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_bend(), 0.0);

	// Coarse tuning.
	c.st.set_rpn_id_lsb(2);
	c.st.set_xrpn_msb(64);
	EXPECT_EQ(c.st.get_tuning_val(), 8192);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_modifier(), 0.0);
	// Coarse tuning is centred on 64, so 65 raises the channel by one semitone. Note 60 then keeps
	// its number in the log but sounds at pitch 61.
	c.st.set_xrpn_msb(65);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_modifier(), 1.0);
	EXPECT_EQ(c.st.get_rpn_val(), 65);
	c.log._list.clear();
	c.st.midi_note_on(60, 64, 0.0f);
	EXPECT_EQ(c.log._list[0], "on 3 60 61 0 1 T");
	c.st.set_xrpn_lsb(99);  // coarse tuning has no lsb
	EXPECT_EQ(c.st.get_tuning_val(), 65 * 128);

	// Null RPN: reset.
	c.st.set_rpn_id_msb(127);
	c.st.set_rpn_id_lsb(127);
	// With the null RPN selected, this data entry must be dropped. The id reads 0, yet the range
	// is back at 2 and does not become 5.
	c.st.set_xrpn_msb(5);
	EXPECT_EQ(c.st.get_rpn_id(), 0);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_bend_range(), 2.0);
	EXPECT_DOUBLE_EQ(c.st.get_pitch_modifier(), 0.0);
}

TEST(MidiChannelState, NrpnValuesAndBankProgram)
{
	Chn c;
	c.st.set_nrpn_id_msb(0);
	c.st.set_nrpn_id_lsb(5);
	EXPECT_EQ(c.st.get_data_entry_type(), 1);
	c.st.set_xrpn_msb(64);
	EXPECT_EQ(c.st.get_nrpn_val(), 8192);
	c.st.set_xrpn_lsb(127);
	EXPECT_EQ(c.st.get_nrpn_val(), 8319);
	// The id is now 16 * 128 + 5 = 2053. A value written there is not kept and reads back as 0.
	c.st.set_nrpn_id_msb(16);  // NRPN 2053: beyond the stored range
	c.st.set_xrpn_msb(3);
	EXPECT_EQ(c.st.get_nrpn_val(), 0);

	c.st.set_bank_msb(5);
	c.st.set_bank_lsb(2);
	// The lsb forms the high part of the bank number: 2 * 128 + 5 = 261. The program sent includes
	// the bank: 261 * 128 + 7 = 33415.
	EXPECT_EQ(c.st.get_bank(), 2 * 128 + 5);
	c.log._list.clear();
	c.st.set_program(7);
	EXPECT_EQ(c.st.get_program(), (2 * 128 + 5) * 128 + 7);
	EXPECT_EQ(c.log._list[0], "prog 3 " + std::to_string((2 * 128 + 5) * 128 + 7));
	c.log._list.clear();
	c.st.set_aftertouch(60, 32);
	EXPECT_EQ(c.log._list[0], "velo 3 60 0.5");
}

TEST(MidiChannelState, ImageSizesAndClamps)
{
	Chn c;
	EXPECT_EQ(c.st.get_object_size(), 28);
	// Sixteen channels of 28 bytes plus a 4-byte header make 452.
	EXPECT_EQ(rizi::MidiInChn::get_max_size(), 452);

	c.st.set_bank_msb(9);
	// Again lsb first: 3 semitones and 50 cents, stored as 3 * 128 + 50 = 434 and read back as
	// 3.5.
	c.st.set_pitch_bend_range(50, 3);
	c.st.set_pitch_bend(0, 100);
	unsigned char img[28];
	ASSERT_EQ(c.st.write_to_memory(img), 0);
	EXPECT_EQ(img[3], 1);  // version
	EXPECT_EQ(img[7], 3);  // channel
	EXPECT_EQ(img[13], 9);  // bank
	EXPECT_EQ((img[22] << 8) | img[23], 3 * 128 + 50);

	Chn d;
	ASSERT_EQ(d.st.read_from_memory(img), 0);
	EXPECT_EQ(d.st.get_bank(), 9);
	EXPECT_DOUBLE_EQ(d.st.get_pitch_bend_range(), 3.5);
	EXPECT_FLOAT_EQ(float(d.st.get_pitch_bend()), float(c.st.get_pitch_bend()));
	EXPECT_EQ(d.log._list.back().substr(0, 6), "bend 3");

	// Values out of range are repaired, not rejected: the bank falls back to 0, while the range of
	// 20000 is clamped to 16383, the largest 14-bit value.
	img[12] = 0xFF;
	img[13] = 0xFF;
	img[22] = uint8_t(20000 >> 8);
	img[23] = uint8_t(20000 & 0xFF);
	ASSERT_EQ(d.st.read_from_memory(img), 0);
	EXPECT_EQ(d.st.get_bank(), 0);
	EXPECT_EQ(d.st.get_pitch_bend_range_val(), 16383);

	unsigned char zero[28] = {0};
	Chn e;
	e.st.set_bank_msb(4);
	ASSERT_EQ(e.st.read_from_memory(zero), 0);  // version 0: unchanged
	EXPECT_EQ(e.st.get_bank(), 4);
}

TEST(MidiInChn, PitchBendRangeForEveryChannel)
{
	class In : public rizi::MidiInChn {
	public:
		int connect() override { return 0; }
		int disconnect() override { return 0; }
		int process_pre() override { return 0; }
		int process_post() override { return 0; }
	protected:
		void do_reset_time_stamp(long) override {}
	} in;
	EXPECT_EQ(in.get_object_size(), 452);
	in.set_pitch_bend_range(2.5f);
	for (int c = 0; c < 16; ++c) {
		// 2.5 semitones are 2 and 50 cents, so 2 * 128 + 50 = 306.
		EXPECT_EQ(in.use_channel(c).get_pitch_bend_range_val(), 306);
		EXPECT_DOUBLE_EQ(in.get_pitch_bend_range(c), 2.5);
	}
	// The non-zero fill makes sure that the zero expected in the first byte was really written.
	std::vector<unsigned char> img(452, 0xEE);
	ASSERT_EQ(in.write_to_memory(img.data()), 0);
	EXPECT_EQ(img[0], 0);
	// Low byte of the range in the last channel: its image starts at 4 + 28 * 15 = 424, and the
	// field ends at offset 23.
	EXPECT_EQ(img[4 + 28 * 15 + 23], 306 & 0xFF);
}

}  // namespace
