// The renderer's value texts: every text a parameter prints (as --list-params shows it, with its
// unit, and without) reads back to the value that prints the same, and a refused value of a
// parameter with named choices lists them.
#include "ProgramLayout.h"
#include "tools/render/HostSession.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int NBR_STEPS = 400;

}  // namespace

TEST(ValueText, EveryPrintedTextReadsBackWithAndWithoutItsUnit)
{
	const ProgramLayout layout;
	int checked = 0;
	for (int i = 0; i < layout.get_nbr_param(); ++i) {
		const rizi::NormalizedParamInterface& p = layout.use_param(i);
		if (render::param_name(p) == "Reserved") {
			continue;
		}
		for (int k = 0; k <= NBR_STEPS; ++k) {
			const double val = p.denormalize_val(float(k) / NBR_STEPS);
			const std::string bare = render::param_print(p, val);
			const std::string unit = render::param_unit(p);
			for (const std::string& text : {unit.empty() ? bare : bare + " " + unit, bare}) {
				double back = 0;
				ASSERT_TRUE(render::scan_value_text(p, text, back))
					<< render::param_name(p) << ": \"" << text << "\" is printed but refused";
				EXPECT_EQ(bare, render::param_print(p, back))
					<< render::param_name(p) << ": \"" << text << "\" reads back as another value";
				++checked;
			}
		}
	}
	EXPECT_GT(checked, 88 * NBR_STEPS);
}

// Both orders of a word and its number, and what is still refused.
TEST(ValueText, AShapeTakesItsWordBeforeOrAfterItsNumber)
{
	const ProgramLayout layout;
	const rizi::NormalizedParamInterface& shape = layout.use_param(layout.find("B1 Shape"));
	const struct {
		const char* text;
		bool ok;
		const char* printed;
	} cases[] = {
		{"Phat 60 %", true, "Phat 60"},
		{"Phat 40", true, "Phat 40"},
		{"40 Phat", true, "Phat 40"},
		{"sharp 25", true, "Sharp 25"},
		{"neutral", true, "neutral"},
		{"Phat", false, ""},
		{"Phat 40 loud", false, ""},
		{"Sharp 40 Phat", false, ""},
		{"Phat nan", false, ""},
	};
	for (const auto& c : cases) {
		double v = 0;
		EXPECT_EQ(c.ok, render::scan_value_text(shape, c.text, v)) << c.text;
		if (c.ok) {
			EXPECT_EQ(c.printed, render::param_print(shape, v)) << c.text;
		}
	}
}

TEST(ValueText, NamedChoicesAreListedInTheMenusOrder)
{
	const ProgramLayout layout;
	const std::vector<std::string> types = render::choice_words(layout.use_param(layout.find("B2 Disto Type")));
	ASSERT_EQ(112u, types.size());
	EXPECT_EQ("None", types[0]);
	EXPECT_EQ("Soft Clip", types[2]);
	EXPECT_EQ("Odd Valve", types[111]);
	const std::vector<std::string> on_off = {"Off", "On"};
	for (const char* name : {"Bypass", "B1 Mid Side mode", "Stereo link", "B4 Mute"}) {
		EXPECT_EQ(on_off, render::choice_words(layout.use_param(layout.find(name)))) << name;
	}
	for (const char* name : {"B1 Shape", "Master Vol", "Dry/Wet mix"}) {
		EXPECT_TRUE(render::choice_words(layout.use_param(layout.find(name))).empty()) << name;
	}
}

// A parameter with named choices takes the number of a choice, a whole number counted from 0 in
// its menu's order; any other number is refused, never read as some choice (3.7 was Harder,
// 0x10 and 2147483648 were None).
TEST(ValueText, ANamedChoiceTakesOnlyTheWholeNumberOfAChoice)
{
	const ProgramLayout layout;
	for (int i = 0; i < layout.get_nbr_param(); ++i) {
		const rizi::NormalizedParamInterface& p = layout.use_param(i);
		const std::vector<std::string> choices = render::choice_words(p);
		for (size_t k = 0; k < choices.size(); ++k) {
			double v = 0;
			ASSERT_TRUE(render::scan_value_text(p, std::to_string(k), v)) << render::param_name(p) << " " << k;
			EXPECT_EQ(choices[k], render::param_print(p, v)) << render::param_name(p) << " " << k;
		}
	}
	const struct {
		const char* name;
		const char* text;
		const char* printed;  // empty: refused
	} cases[] = {
		{"B1 Disto Type", "3", "Harder"},
		{"B1 Disto Type", "+3", "Harder"},
		{"B1 Disto Type", "111", "Odd Valve"},
		{"B1 Disto Type", "Slew 1", "Slew 1"},
		{"B1 Disto Type", "3.7", ""},
		{"B1 Disto Type", "3.0", ""},
		{"B1 Disto Type", "0x10", ""},
		{"B1 Disto Type", "2147483648", ""},
		{"B1 Disto Type", "99999999999999999999", ""},
		{"B1 Disto Type", "112", ""},
		{"B1 Disto Type", "-1", ""},
		{"B1 Disto Type", "1e0", ""},
		{"B1 Disto Type", "5 Harder", ""},
		{"Bypass", "0", "Off"},
		{"Bypass", "1", "On"},
		{"Bypass", "2", ""},
		{"Bypass", "0.5", ""},
		{"Bypass", "1 On", ""},
	};
	for (const auto& c : cases) {
		const rizi::NormalizedParamInterface& p = layout.use_param(layout.find(c.name));
		double v = 0;
		const bool ok = render::scan_value_text(p, c.text, v);
		EXPECT_EQ(ok, c.printed[0] != '\0') << c.name << "=" << c.text;
		if (ok) {
			EXPECT_EQ(c.printed, render::param_print(p, v)) << c.name << "=" << c.text;
		}
	}
}
