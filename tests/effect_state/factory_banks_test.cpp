// The two factory banks: built from their readable source into the bundle, found through the
// resource manager, accepted by the bank converter, twelve distinct programs each.
#include "PresetSource.h"
#include "ProgramLayout.h"

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/VortiganBankConverter.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// Checks the bank resources against three references: the parameter layout's defaults,
// hand-written expected values and a fresh parse of the source text. The fixture points the
// process-wide resource manager at the test bundle before a test and resets it afterwards, so no
// lookup path carries over. load() hands a resource to the bank reader with or without a
// converter, and by_name() picks programs out of the result. The parser's messages are tested
// last, without the fixture, on strings held in the test.
class FactoryBankTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		testsupport::point_resources_at(VORTIGAN_TEST_BUNDLE);
	}
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	int load(const char* name, rizi::BankManager& bank, rizi::BankConverterInterface* conv)
	{
		void* data = nullptr;
		int32_t size = 0;
		sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", name);
		return rizi::QvpbFileOp::load_bank_mem(data, size, bank, conv, false);
	}

	const rizi::ProgramSlot& by_name(const rizi::BankManager& bank, const std::string& name)
	{
		for (int p = 0; p < bank.get_nbr_prog(); ++p) {
			if (name == bank[p].get_name()) {
				return bank[p];
			}
		}
		// A miss is recorded without ending the test. Since a reference has to be returned,
		// program 0 stands in, so the bank must not be empty.
		ADD_FAILURE() << "no program " << name;
		return bank[0];
	}

	ProgramLayout layout;
};

}  // namespace

TEST_F(FactoryBankTest, BothBanksLoadThroughTheResourceManager)
{
	for (const char* name : {"default_preset_bank", "static_presets"}) {
		rizi::BankManager bank;
		VortiganBankConverter conv;
		ASSERT_EQ(0, load(name, bank, &conv)) << name;
		ASSERT_EQ(12, bank.get_nbr_prog()) << name;
		std::set<std::string> names;
		for (int p = 0; p < 12; ++p) {
			names.insert(bank[p].get_name());
			EXPECT_EQ(100, bank[p].get_nbr_param());
			EXPECT_EQ(48, bank[p].get_extra_byte_size());
			EXPECT_EQ(0, bank[p].get_flags());
			for (int i = 0; i < 100; ++i) {
				// A NaN fails both comparisons, so this catches values that are not numbers as
				// well.
				EXPECT_TRUE(bank[p][i] >= 0.0f && bank[p][i] <= 1.0f) << name << p << " " << i;
			}
			// Every program differs from every other one.
			for (int q = 0; q < p; ++q) {
				// Stays true only if all 100 values are equal; names do not count, so a renamed
				// copy still fails. With q below p, the 12 programs give 66 pairs.
				bool same = true;
				for (int i = 0; i < 100 && same; ++i) {
					same = (bank[p][i] == bank[q][i]);
				}
				EXPECT_FALSE(same) << name << ": " << p << " and " << q;
			}
		}
		EXPECT_EQ(12u, names.size()) << name;
		// The host adapter loads its bank without a converter.
		rizi::BankManager plain;
		EXPECT_EQ(0, load(name, plain, nullptr));
		EXPECT_EQ(12, plain.get_nbr_prog());
	}
}

TEST_F(FactoryBankTest, FirstProgramIsTheCleanDefaultState)
{
	rizi::BankManager bank;
	VortiganBankConverter conv;
	ASSERT_EQ(0, load("default_preset_bank", bank, &conv));
	EXPECT_STREQ("Clean Slate", bank[0].get_name());
	for (int i = 0; i < 100; ++i) {
		// Exact comparison: a default has to reach the bank without rounding. The literals after
		// the loop still notice a change made to the layout and the bank together.
		EXPECT_EQ(layout.get_default(i), bank[0][i]) << layout.get_name(i);
	}
	EXPECT_EQ(1.0f, bank[0][13]);  // one full-range band
	EXPECT_EQ(0.0f, bank[0][35]);  // "None"
	EXPECT_EQ(1.0f, bank[0][41]);  // gate fully open
	EXPECT_NEAR(0.6309, bank[0][3], 1e-4);  // 0 dB
}

TEST_F(FactoryBankTest, ValuesAreThoseOfTheSourceTexts)
{
	rizi::BankManager bank;
	VortiganBankConverter conv;
	ASSERT_EQ(0, load("default_preset_bank", bank, &conv));
	const rizi::ProgramSlot& warm = by_name(bank, "Warm Tube Drive");
	EXPECT_EQ(ParamBandDistoType::conv_type_to_n(39), warm[35]);  // "3x Soft Clip"
	// The expression reduces to 80 * n - 20 dB, so 12 dB is a stored value of 0.4.
	EXPECT_NEAR(12.0, 20 * std::log10(std::pow(10.0, 4.0 * warm[34] - 1)), 1e-4);
	const rizi::ProgramSlot& odd = by_name(bank, "Odd Metal");
	EXPECT_EQ(ParamBandDistoType::conv_type_to_n(77), odd[35]);  // "Odd Harder"
	const rizi::ProgramSlot& bass = by_name(bank, "Bass Keeper");
	// 200 = 20 * 1024^n gives n = 0.3322; the tolerance applies to the mapped value, where 0.05 is
	// about 0.00004 of n.
	EXPECT_NEAR(200.0, 20 * std::pow(1024.0, double(bass[13])), 0.05);
	EXPECT_EQ(1.0f, bass[14]);
	const rizi::ProgramSlot& ms = by_name(bank, "Mid/Side Widener");
	EXPECT_EQ(1.0f, ms[62]);  // B2 Mid Side mode
	const rizi::ProgramSlot& fb = by_name(bank, "Feedback Drone");
	EXPECT_NEAR(0.93, fb[16], 1e-6);  // B1 Fdbk Amnt

	// The resource is exactly what the source says today.
	PresetSource source(layout);
	std::string err;
	ASSERT_TRUE(source.parse_file(VORTIGAN_PRESET_SOURCE, err)) << err;
	ASSERT_EQ(2u, source.use_banks().size());
	for (const SourceBank& sb : source.use_banks()) {
		rizi::BankManager res;
		// No converter here, so the values are compared as stored. The bank name in the source
		// doubles as the resource name.
		ASSERT_EQ(0, load(sb._name.c_str(), res, nullptr));
		ASSERT_EQ(sb._bank.get_nbr_prog(), res.get_nbr_prog());
		for (int p = 0; p < res.get_nbr_prog(); ++p) {
			EXPECT_STREQ(sb._bank[p].get_name(), res[p].get_name());
			for (int i = 0; i < 100; ++i) {
				// Fatal, so a stale resource stops at its first wrong value instead of reporting
				// up to 1200 per bank.
				ASSERT_EQ(sb._bank[p][i], res[p][i]) << sb._name << " " << p << " " << i;
			}
		}
	}
}

TEST_F(FactoryBankTest, EveryParameterCanBeNamedExceptTheReservedOnes)
{
	int found = 0;
	for (int i = 0; i < 100; ++i) {
		const int index = layout.find(layout.get_name(i));
		if (layout.get_name(i) == "Reserved") {
			// The reserved slots share one name, so find() must refuse it rather than pick one of
			// them. The remaining names must be unique, or one of two holders would get the
			// other's index.
			EXPECT_EQ(-1, index);
		} else {
			EXPECT_EQ(i, index) << layout.get_name(i);
			++found;
		}
	}
	EXPECT_EQ(88, found);
	EXPECT_EQ(35, layout.find("b1 disto type"));
	float n = 0;
	ASSERT_TRUE(layout.scan(86, "Odd Valve", n));
	EXPECT_EQ(ParamBandDistoType::conv_type_to_n(111), n);
	ASSERT_TRUE(layout.scan(86, "40", n));  // type number 40
	EXPECT_EQ(ParamBandDistoType::conv_type_to_n(40), n);
}

TEST(PresetSourceTest, MistakesAreReportedWithTheirLine)
{
	ProgramLayout layout;
	std::string twelve;
	for (int p = 0; p < 12; ++p) {
		twelve += "program P" + std::to_string(p) + "\nend\n";
	}
	// A null error marks text that must parse. Messages quote a parameter as the text spells it,
	// and an unfinished program or bank is reported at the last line read.
	const struct {
		std::string text;
		const char* error;
	} cases[] = {
		{"bank b\n" + twelve, nullptr},
		{"bank b\nprogram A\n  B9 Volume = 3\nend\n", "x:3: no parameter named \"B9 Volume\""},
		{"bank b\nprogram A\n  B1 Volume = loud\nend\n", "x:3: \"loud\" is not a value of \"B1 Volume\""},
		{"bank b\nprogram A\n  Tempo = 100\n  tempo = 110\nend\n", "x:4: \"tempo\" set twice in one program"},
		{"bank b\nprogram A\n  Master Vol = 6\nend\n", "x:3: \"Master Vol\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n  B1 Volume = 6\n  Dry/Wet mix = 50\nend\n", "x:4: \"Dry/Wet mix\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n  Input trim = -3\nend\n", "x:3: \"Input trim\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n  bypass = On\nend\n", "x:3: \"bypass\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n  B3 Solo = On\nend\n", "x:3: \"B3 Solo\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n  B4 Mute = On\nend\n", "x:3: \"B4 Mute\" is not applied when the program is chosen; leave it out"},
		{"bank b\nprogram A\n", "x:2: program \"A\" has no \"end\""},
		{"bank b\nprogram A\nend\n", "x:3: bank \"b\" holds 1 programs, not 12"},
		{"program A\nend\n", "x:1: program outside a bank"},
		{"bank B\n", "x:1: bank name \"B\": use lower-case letters, digits and _"},
		{"bank b\nprogram " + std::string(64, 'n') + "\n", "x:2: program name must have 1 to 63 characters"},
		{"bank b\nprogram A\n Tempo 100\nend\n", "x:3: expected \"Parameter Name = value\" or \"end\""},
		{"# nothing\n", "x:1: no bank"},
		{"bank b\n" + twelve + "bank b\n", "x:26: bank \"b\" given twice"},
	};
	for (const auto& c : cases) {
		// A new parser for each case, so the bank name b of one text cannot count as a duplicate
		// in the next.
		PresetSource source(layout);
		std::string err;
		const bool ok = source.parse(c.text, "x", err);
		if (c.error == nullptr) {
			EXPECT_TRUE(ok) << err;
		} else {
			EXPECT_FALSE(ok) << c.error;
			EXPECT_EQ(c.error, err);
		}
	}
}
