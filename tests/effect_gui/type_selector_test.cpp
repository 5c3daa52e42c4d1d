// A band's distortion type chosen by the family buttons, the type menu and the spin, over the real
// processor: the choice is a user gesture (the host sees priority 200, also right after a drag),
// comes back to the spin, the picture and the band manager, and reaches the band's distortion.
// The knobs the type does not use fade, in that band only.
#include "effect_gui/RootKit.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoInfo.h"
#include "effect/dsp/ParamBand.h"
#include "effect/gui/GuiEffect.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PushButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using reviru::Coord2D;
using root_test::EditorRig;

int type_param(int band)
{
	return 32 + 17 * band + 3;
}

float type_val(int type)
{
	return ParamBandDistoType::conv_type_to_n(type);
}

// The priority of the last value the host received for the parameter; -1 for none.
int last_priority(const EditorRig& rig, int index)
{
	int prio = -1;
	for (const rizihost::HostWrite& w : rig.host.use_host_writes()) {
		if (w.kind == rizihost::HostWrite::VALUE && w.index == index) {
			prio = w.priority;
		}
	}
	return prio;
}

// The type the band's editor shows: spin value, picture layer and band manager.
void expect_shown(EditorRig& rig, int band, int type)
{
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(band);
	EXPECT_FLOAT_EQ(type_val(type), float(mgr._type._control.get_val())) << "band " << band;
	EXPECT_EQ(type, mgr.get_cur_type()) << "band " << band;
	const reviru::PicLayer& pl = mgr._type_pic;
	for (int k = 0; k < pl.get_nbr_pic(); ++k) {
		EXPECT_EQ((k == type) ? 1.0f : 0.0f, pl.get_alpha(k)) << "band " << band << " layer " << k;
	}
}

// Sets the band's type as the host would (automation), then lets the host's hold on it lapse.
void host_sets_type(EditorRig& rig, int band, int type)
{
	ASSERT_TRUE(rig.host.host_automation(type_param(band), type_val(type)));
	rig.advance(1.0);
	rig.host.idle();
}

Coord2D family_button_pos(int band, int family)
{
	return root_test::win(GuiConstants::get_misc_ctrl_band_pos(
			   GuiConstants::MiscCtrlBand(GuiConstants::MiscCtrlBand_FAMILY_1 + family), band))
	       + Coord2D(5, 5);
}

// A family button pressed with the mouse, from the type before: the new type.
struct FamilyCase {
	const char* name;
	int band;
	int before;
	int family;
	int after;
};

const FamilyCase kFamilyCases[] = {
	{"SoftClip3xToOdd", 0, 39, 2, 76},  // the same algorithm in the pressed family
	{"FamilyInUseSwitchesOff", 1, 39, 1, 0},  // the button of the family in use: "None"
	{"OddToStandard", 2, 80, 0, 6},
	{"StandardToXxx", 3, 37, 1, 74},  // last algorithm of the family
};

class FamilyButtons : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyButtons, ReachTheBandAsAUserChange)
{
	const FamilyCase& c = GetParam();
	EditorRig rig;
	host_sets_type(rig, c.band, c.before);
	expect_shown(rig, c.band, c.before);
	rig.host.clear_host_writes();

	rig.click(family_button_pos(c.band, c.family));
	EXPECT_EQ(200, last_priority(rig, type_param(c.band)));
	EXPECT_FLOAT_EQ(type_val(c.after), rig.param(type_param(c.band)));
	expect_shown(rig, c.band, c.after);
	EXPECT_EQ(c.after, rig.band_type(c.band));
	// The other bands keep theirs.
	for (int b = 0; b < 4; ++b) {
		if (b != c.band) {
			EXPECT_EQ(rig.gui->use_effect().use_band(b).get_cur_type(),
			          ParamBandDistoType::conv_n_to_type(rig.param(type_param(b))))
				<< b;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, FamilyButtons, ::testing::ValuesIn(kFamilyCases),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

// "None" keeps the algorithm last used: from "3x Soft Clip", "Xxx" switches off, then
// "Standard" gives "Soft Clip".
TEST(FamilyButtonsSequence, NoneKeepsTheAlgorithm)
{
	EditorRig rig;
	host_sets_type(rig, 0, 39);
	rig.click(family_button_pos(0, 1));
	EXPECT_EQ(0, rig.band_type(0));
	rig.advance(1.0);
	rig.click(family_button_pos(0, 0));
	expect_shown(rig, 0, 2);
	EXPECT_EQ(2, rig.band_type(0));
}

// Before the band has seen any type but "None", a family button gives its family's first type.
TEST(FamilyButtonsSequence, FirstTypeOfTheFamilyBeforeAnyOther)
{
	EditorRig rig;
	for (int b = 0; b < 3; ++b) {
		ASSERT_EQ(0, ParamBandDistoType::conv_n_to_type(rig.param(type_param(b)))) << b;
		rig.click(family_button_pos(b, b));
		EXPECT_EQ(37 * b + 1, rig.band_type(b)) << b;
	}
}

// A family button pressed right after a drag of the same band's spin still reaches the host:
// the gesture's priority equals the drag's.
TEST(FamilyButtonsSequence, PressRightAfterASpinStep)
{
	EditorRig rig;
	host_sets_type(rig, 2, 10);
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(2);
	mgr._type._control.set_val_user(type_val(11), 200);
	EXPECT_EQ(11, rig.band_type(2));
	rig.advance(0.05);
	rig.click(family_button_pos(2, 2));
	EXPECT_EQ(37 * 2 + 10 + 1, rig.band_type(2));
}

// The menu: "None" at the top, then the three families with 37 entries each; the current type
// and its family carry the check mark.
TEST(TypeMenu, EntriesAndCheckMarks)
{
	EditorRig rig;
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(1);
	reviru::MenuList& root = mgr._type_menu_listener.use_root_menu();
	ASSERT_EQ(4, root.get_size());
	const char* label_arr[] = {"None", "Standard", "Xxx", "Odd"};
	for (int k = 0; k < 4; ++k) {
		EXPECT_EQ(label_arr[k], root.use_node(k).get_label()) << k;
	}
	for (int f = 0; f < 3; ++f) {
		const auto& sub = dynamic_cast<const reviru::MenuList&>(root.use_node(1 + f));
		ASSERT_EQ(37, sub.get_size()) << f;
		for (int o = 0; o < 37; ++o) {
			EXPECT_EQ(DistType::_type_name_0_arr[37 * f + o + 1], sub.use_node(o).get_label()) << f << " " << o;
		}
	}

	struct Case {
		int type;
		int sub_menu;  // -1: none checked
		int entry;
	};
	const Case case_arr[] = {{0, -1, -1}, {80, 2, 5}, {1, 0, 0}, {74, 1, 36}};
	for (const Case& c : case_arr) {
		host_sets_type(rig, 1, c.type);
		rig.click(root_test::win(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, 1))
		          + Coord2D(10, 5));
		ASSERT_EQ(&root, rig.window->use_test_menu().use_menu_data()) << c.type;
		EXPECT_EQ(c.type == 0, dynamic_cast<reviru::MenuItem&>(root.use_node(0)).is_checked()) << c.type;
		for (int f = 0; f < 3; ++f) {
			auto& sub = dynamic_cast<reviru::MenuList&>(root.use_node(1 + f));
			EXPECT_EQ(f == c.sub_menu, sub.is_checked()) << c.type << " family " << f;
			for (int o = 0; o < 37; ++o) {
				const bool on = (f == c.sub_menu && o == c.entry);
				EXPECT_EQ(on, dynamic_cast<reviru::MenuItem&>(sub.use_node(o)).is_checked()) << c.type;
			}
		}
	}
	const auto& odd = dynamic_cast<const reviru::MenuList&>(root.use_node(3));
	EXPECT_EQ("Odd Hollowed", odd.use_node(5).get_label());
}

// An entry chosen in the menu reaches the host as a user change, comes back to the editor and
// reaches the band.
TEST(TypeMenu, ChoiceReachesTheBand)
{
	EditorRig rig;
	host_sets_type(rig, 3, 5);
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(3);
	reviru::MenuList& root = mgr._type_menu_listener.use_root_menu();
	// The user picks "Odd Hollowed" (type 80).
	rig.window->use_test_menu().choice = [&root] {
		auto& odd = dynamic_cast<reviru::MenuList&>(root.use_node(3));
		dynamic_cast<reviru::MenuItem&>(odd.use_node(5)).use_listener()->act();
	};
	rig.host.clear_host_writes();
	rig.click(root_test::win(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, 3))
	          + Coord2D(10, 5));
	EXPECT_EQ(1, rig.window->use_test_menu().nbr_begin);
	EXPECT_EQ(200, last_priority(rig, type_param(3)));
	expect_shown(rig, 3, 80);
	EXPECT_EQ(80, rig.band_type(3));
}

// Custom events other than a press do not open the menu.
TEST(TypeMenu, OtherEventsDoNothing)
{
	EditorRig rig;
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(0);
	for (long id : {1L, 2L, 7L}) {
		mgr._type_menu_listener.send_custom_event(id, nullptr);
	}
	EXPECT_EQ(0, rig.window->use_test_menu().nbr_begin);
	mgr._type_menu_listener.send_custom_event(0, nullptr);
	EXPECT_EQ(1, rig.window->use_test_menu().nbr_begin);
}

// The spin's two buttons step through the 112 types, one type per click and in opposite
// directions, and the band follows.
TEST(TypeSpin, ClicksStepThroughTypesAndReachTheBand)
{
	EditorRig rig;
	host_sets_type(rig, 1, 37);
	const Coord2D org = rig.gui->use_effect().use_band(1)._type._control.get_coord();
	rig.host.clear_host_writes();

	rig.click(org + Coord2D(4, 3));
	rig.advance(0.05);
	rig.tick();
	EXPECT_EQ(200, last_priority(rig, type_param(1)));
	const int stepped = ParamBandDistoType::conv_n_to_type(rig.param(type_param(1)));
	EXPECT_EQ(1, std::abs(stepped - 37));
	expect_shown(rig, 1, stepped);
	EXPECT_EQ(stepped, rig.band_type(1));

	rig.advance(1.0);
	rig.click(org + Coord2D(4, 19));
	rig.advance(0.05);
	rig.tick();
	expect_shown(rig, 1, 37);
	EXPECT_EQ(37, rig.band_type(1));
}

// Values between types (spare slots, or any value a host sends) are held on a type.
TEST(TypeSpin, HostValuesHeldOnTypes)
{
	EditorRig rig;
	struct Case {
		float val;
		int type;
	};
	const Case case_arr[] = {{0.26f, 37}, {0.34f, 38}, {0.0f, 0}, {1.0f, 111}, {0.6f, 74}, {0.674f, 75}, {0.68f, 76}};
	for (const Case& c : case_arr) {
		ASSERT_TRUE(rig.host.host_automation(type_param(2), c.val));
		expect_shown(rig, 2, c.type);
		EXPECT_EQ(c.type, rig.band_type(2)) << c.val;
		rig.advance(1.0);
	}
}

// The four spins step over the panel's notch list: one value per type, in type order.
TEST(TypeSpin, NotchListHoldsEveryType)
{
	EditorRig rig(false);
	const std::vector<double>& notch = rig.gui->use_effect().use_type_notch_list();
	ASSERT_EQ(112u, notch.size());
	for (int t = 0; t < 112; ++t) {
		EXPECT_EQ(double(ParamBandDistoType::conv_type_to_n(t)), notch[size_t(t)]) << t;
		EXPECT_EQ(t, ParamBandDistoType::conv_n_to_type(float(notch[size_t(t)]))) << t;
	}
}

// Capability fading: after every type change, whoever made it, the band's bias and alteration
// knobs show at a quarter of their opacity when the type does not use them; the gain knob and
// the other bands are left alone.
TEST(CapabilityFading, FollowsEveryTypeInItsBandOnly)
{
	EditorRig rig;
	GuiEffect& effect = rig.gui->use_effect();
	const DistoInfo& info = DistoInfo::get_instance();
	int nbr_without_bias = 0;
	int nbr_without_alt = 0;
	for (int t = 0; t < 112; ++t) {
		const int band = t % 4;
		if (t % 2 == 0) {
			host_sets_type(rig, band, t);
		} else {
			effect.use_band(band)._type._control.set_val_user(type_val(t), 200);
			rig.advance(1.0);
		}
		ASSERT_EQ(t, rig.band_type(band));
		GuiEffect::BandMgr& mgr = effect.use_band(band);
		const float bias = info.dist_has_bias(t) ? 1.0f : 0.25f;
		const float alt = info.dist_has_additional_parameter(t) ? 1.0f : 0.25f;
		nbr_without_bias += (bias < 1) ? 1 : 0;
		nbr_without_alt += (alt < 1) ? 1 : 0;
		EXPECT_EQ(bias, mgr._bias._control.get_transparency()) << t;
		EXPECT_EQ(alt, mgr._alteration._control.get_transparency()) << t;
		EXPECT_EQ(1.0f, mgr._gain._control.get_transparency()) << t;
		for (int b = 0; b < 4; ++b) {
			if (b == band) {
				continue;
			}
			const int other = effect.use_band(b).get_cur_type();
			EXPECT_EQ(info.dist_has_bias(other) ? 1.0f : 0.25f, effect.use_band(b)._bias._control.get_transparency())
				<< t << " band " << b;
		}
	}
	// Both kinds of type exist, so both ways were seen.
	EXPECT_GT(nbr_without_bias, 0);
	EXPECT_LT(nbr_without_bias, 112);
	EXPECT_GT(nbr_without_alt, 0);
	EXPECT_LT(nbr_without_alt, 112);
}

// Every change of the fading repaints the three knobs, whichever bit changed.
TEST(CapabilityFading, EveryChangeRepaintsTheThreeKnobs)
{
	EditorRig rig;
	GuiEffect::BandMgr& mgr = rig.gui->use_effect().use_band(1);
	const reviru::ControlInterface* knob_arr[3] = {&mgr._gain._control, &mgr._bias._control, &mgr._alteration._control};
	auto repainted = [&rig](const reviru::ControlInterface& knob) {
		const reviru::Rect box = knob.get_box() + knob.get_coord();
		for (const reviru::Rect& z : rig.window->zone_arr) {
			if (z.x1 <= box.x1 && z.y1 <= box.y1 && z.x2 >= box.x2 && z.y2 >= box.y2) {
				return true;
			}
		}
		return false;
	};
	for (bool faded : {true, false}) {
		rig.window->zone_arr.clear();
		mgr._alpha_mgr.set_ctrl_transparent(DistoAlphaMgr::CtrlOffset_BIAS, faded);
		EXPECT_EQ(faded ? 0.25f : 1.0f, mgr._bias._control.get_transparency());
		EXPECT_EQ(1.0f, mgr._gain._control.get_transparency());
		for (const reviru::ControlInterface* knob : knob_arr) {
			EXPECT_TRUE(repainted(*knob)) << faded;
		}
	}
}

}  // namespace
