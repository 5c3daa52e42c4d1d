// Byte input time stamps and the saved map's comments.
#include "MidiTestKit.h"

#include "lib/basic/ConfKey.h"

#include <gtest/gtest.h>

using miditest::Rig;

TEST(MidiInBytesStamps, EachMessageReachesTheClientAfterItsTimeStamp)
{
	// The queued messages reach the client only in process_pre(), so both pushes come first and
	// the whole log is read afterwards.
	Rig rig(8);
	rig._client._log_time_flag = true;
	const uint8_t note[3] = {0x91, 60, 64};
	const uint8_t ctrl[3] = {0xB1, 7, 1};
	rig._input.push_back_midi_bytes(note, 3, 5);
	rig._input.push_back_midi_bytes(ctrl, 3, 9);
	rig._comp.process_pre();
	// The raw command lines split the status byte: 0x91 gives channel 1 and command 9, hence "cmd
	// 1 9 60 64", and 0xB1 gives command 11.
	EXPECT_EQ(rig._client.take(), (std::vector<std::string>{"ts 5", "on 1 60 60 0 1 1", "cmd 1 9 60 64", "ts 9",
	                                                        "cc 1 7 1", "cmd 1 11 7 1"}));
}

TEST(MidiMgrSave, OnlyExistingParametersGetTheirNameAsComment)
{
	Rig rig(4);
	rig._mgr.associate_param(2, 74, 0);
	rig._mgr.associate_param(9, 75, 0);
	rig._mgr.associate_param(-1, 76, 0);  // not a parameter: saved, but no name to read
	basic::ConfKeyMulti root("Root");
	ASSERT_EQ(rig._mgr.save_settings(root), 0);
	const auto& map = dynamic_cast<const basic::ConfKeyMulti&>(root.use_key("midi/control_map"));
	ASSERT_EQ(map.get_nbr_keys(), 3);
	// Keys come out in ascending id order, -1, 2, 9, although -1 was associated last.
	EXPECT_EQ(map.use_key(0).get_name(), "id_-1");
	EXPECT_EQ(map.use_key(0).get_comment(), "");
	EXPECT_EQ(map.use_key(1).get_name(), "id_2");
	EXPECT_EQ(map.use_key(1).get_comment(), "Param 2");
	EXPECT_EQ(map.use_key(2).get_name(), "id_9");
	EXPECT_EQ(map.use_key(2).get_comment(), "");
	EXPECT_EQ(root.get_key_str("midi/control_map/id_9"), "cc_75");
}

TEST(MidiInBytesStamps, TheFifoHolds4000MessagesAndDropsTheNext)
{
	Rig rig(1);
	const uint8_t ctrl[3] = {0xB0, 20, 1};
	for (long k = 0; k < rizi::MidiInBytes::FIFO_SIZE; ++k) {
		ASSERT_TRUE(rig._input.push_back_midi_bytes(ctrl, 3, 0)) << k;
	}
	EXPECT_FALSE(rig._input.push_back_midi_bytes(ctrl, 3, 0));
	rig._comp.process_pre();
	// This gives 8000 lines; had the refused message been queued as well, there would be 8002.
	EXPECT_EQ(rig._client.take().size(), 2u * 4000);  // cc and raw command of each
	// process_pre() has emptied the queue, so there is room again.
	EXPECT_TRUE(rig._input.push_back_midi_bytes(ctrl, 3, 0));
}
