/*
 * Checks the fixed description of the plugin, the channel names of a pin, and the four-byte plugin
 * code stored in a chunk.
 */
#include "lib/rizi/ChunkPluginId.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PluginInfo, OneDescriptionWithThePluginsValues)
{
	const rizi::PluginInfo& info = rizi::PluginInfo::use_instance();
	// Both calls must return the same object, so callers may keep the reference.
	EXPECT_EQ(&info, &rizi::PluginInfo::use_instance());

	EXPECT_EQ(info.company_fcc_id(), 0x4B7A7774u);  // 'K' 'z' 'w' 't'
	EXPECT_EQ(info.company_fcc_id_rtas(), 0x4B7A7774u);
	EXPECT_EQ(info.company_name(), "Quarnel");
	EXPECT_EQ(info.rtas_company_name(), "Quarnel\nKzwt\n");
	EXPECT_EQ(info.plugin_fcc_id(), 0x57717834u);  // 'W' 'q' 'x' '4'
	EXPECT_EQ(info.plugin_path(), "Quarnel/Vortigan");
	EXPECT_EQ(info.plugin_name(), "Vortigan");
	EXPECT_EQ(info.plugin_type(), 0);
	// One byte per part: 1 * 65536 + 2 * 256 + 3 = 66051. The integer form below holds the same 1,
	// 2, 3 as decimal digits.
	EXPECT_EQ(info.version_au(), 66051);
	EXPECT_EQ(info.version_au() >> 16, 1);
	EXPECT_EQ((info.version_au() >> 8) & 0xFF, 2);
	EXPECT_EQ(info.version_au() & 0xFF, 3);
	EXPECT_EQ(info.version_int(), 123);
	EXPECT_FLOAT_EQ(info.version_float(), 1.23f);
	EXPECT_TRUE(info.is_au_automation_old());
	EXPECT_TRUE(info.is_preset_shared());
	EXPECT_FALSE(info.is_nrpn_erroneous());
}

TEST(PinProperty, ChannelNamesFollowTheCount)
{
	rizi::PinProperty def;
	EXPECT_EQ(def.get_nbr_chn(), 1);
	EXPECT_EQ(def.get_name(), "");
	EXPECT_EQ(def.get_chn_name(0), "");

	rizi::PinProperty pin(2);
	pin.set_name("Input");
	pin.set_chn_name(0, "Left input");
	pin.set_chn_name(1, "Right input");
	// Shrinking to one channel discards the name of channel 1. Growing again gives an empty name,
	// not the old "Right input".
	pin.set_nbr_chn(1);
	EXPECT_EQ(pin.get_nbr_chn(), 1);
	EXPECT_EQ(pin.get_chn_name(0), "Left input");
	pin.set_nbr_chn(3);
	EXPECT_EQ(pin.get_chn_name(0), "Left input");
	EXPECT_EQ(pin.get_chn_name(1), "");
	EXPECT_EQ(pin.get_chn_name(2), "");
	EXPECT_EQ(pin.get_name(), "Input");
}

TEST(ChunkPluginId, SetNameCopiesExactlyFourBytes)
{
	EXPECT_STREQ(rizi::ChunkPluginId::_id_plugin_id, "PIID");
	// The object followed by guard bytes: nothing past the four code bytes may change.
	struct {
		rizi::ChunkPluginId id;
		unsigned char guard[4];
	} block;
	std::memset(block.guard, 0xA5, sizeof(block.guard));
	// The two extra bytes would reach the guard if the copy ran past four bytes. The code has no
	// terminator, so it is compared by length.
	const unsigned char code[] = {'W', 'q', 'x', '4', 'Z', 'Z'};
	block.id.set_name(code);
	EXPECT_EQ(std::memcmp(block.id.use_name(), "Wqx4", 4), 0);
	for (unsigned char g : block.guard) {
		EXPECT_EQ(g, 0xA5);
	}
}

}  // namespace
