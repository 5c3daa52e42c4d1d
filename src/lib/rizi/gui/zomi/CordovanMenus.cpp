/*
 * Converts between parameter values and menu entries for the channel, sensitivity and density
 * menus. The density manager spreads its entries evenly over a range given to init(); a chosen
 * entry calls back menu_set_val(), which writes the rate to the configuration and moves the check
 * mark. update_display() goes the other way, reading the rate and marking the nearest entry.
 */
#include "lib/rizi/gui/zomi/CordovanMenus.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/zomi/ZomiParams.h"

#include <cmath>

namespace rizi {

namespace {

// round_int is exact only well inside the int range: a value far outside any menu (or not a
// number) marks nothing.
int round_index(double x)
{
	// The test is negated so that a NaN, which fails every comparison, also gives -1.
	if (!(std::fabs(x) < 1e6)) {
		return -1;
	}
	return int(basic::round_int(x));
}

}  // namespace

// CordovanListenerChn ------------------------------------------------------------------------

const char* const CordovanListenerChn::CHN_NAME_0_ARR[NBR_ITEMS] = {
	"Omni", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};

int CordovanListenerChn::conv_val_to_index(double val) const
{
	// "Omni" is stored as -1 and channels count from 0, so -1 gives index 0 and 15 gives index 16,
	// labelled "16".
	return round_index(val + 1);
}

double CordovanListenerChn::conv_norm_to_val(float val_norm) const
{
	return ParamMKbdMidiCh::conv_n_to_d(val_norm);
}

float CordovanListenerChn::conv_val_to_norm(double val) const
{
	return ParamMKbdMidiCh::conv_d_to_n(val);
}

// CordovanListenerSens -----------------------------------------------------------------------

const char* const CordovanListenerSens::SENS_NAME_0_ARR[NBR_ITEMS] = {
	"None", "Low", "Medium", "Hi", "Full"};

int CordovanListenerSens::conv_val_to_index(double val) const
{
	// Five levels spaced by 0.25 over 0 to 1: 0.5 gives index 2, "Medium", and 1 gives index 4,
	// "Full".
	return round_index(4 * val);
}

// CordovanDensMenuMgr ------------------------------------------------------------------------

const char* const CordovanDensMenuMgr::DENS_NAME_0_ARR[NBR_ITEMS] = {
	"Low", "Medium", "Hi"};

int CordovanListenerDensMenu::do_act()
{
	if (_mgr_ptr != nullptr) {
		_mgr_ptr->menu_set_val(_val);
	}
	return 0;
}

void CordovanDensMenuMgr::init(PMorpherCfInterface& cfg, float lowest, float highest)
{
	// The configuration is kept by pointer and not owned, so it must outlive its use here.
	_cfg_ptr = &cfg;
	_lowest = lowest;
	_highest = highest;
	build_menu();
}

void CordovanDensMenuMgr::build_menu()
{
	_menu_list.clear();
	_menu_list.set_label("Cordovan Density");
	// Half the range separates neighbours: limits of 1 and 5 give the entries 1, 3 and 5.
	const float step = (_highest - _lowest) * 0.5f;
	float val = _lowest;
	for (int i = 0; i < NBR_ITEMS; ++i) {
		_item_arr[i].set_label(DENS_NAME_0_ARR[i]);
		_item_listener_arr[i].init(*this, val);
		_item_arr[i].set_listener(_item_listener_arr[i]);
		_menu_list.push_back(_item_arr[i]);
		val += step;
	}
}

int CordovanDensMenuMgr::get_marked_index() const
{
	int found = -1;
	for (int i = 0; i < NBR_ITEMS; ++i) {
		if (_item_arr[i].is_checked()) {
			if (found >= 0) {
				// A second checked entry makes the answer ambiguous, so it gives -1, as when none
				// is checked.
				return -1;
			}
			found = i;
		}
	}
	return found;
}

void CordovanDensMenuMgr::update_display()
{
	if (_cfg_ptr != nullptr) {
		refresh_menu(_cfg_ptr->get_param_change_freq());
	}
}

void CordovanDensMenuMgr::refresh_menu(float rate)
{
	float best_dist = 999999.0f;
	int best = -1;
	for (int i = 0; i < NBR_ITEMS; ++i) {
		const float dist = std::fabs(rate - _item_listener_arr[i].get_val());
		// The strict comparison lets the earlier entry win a tie: with entries 1, 3 and 5, a rate
		// of 2 marks the first. A NaN rate beats nothing, so best stays -1 and all marks are
		// cleared.
		if (dist < best_dist) {
			best_dist = dist;
			best = i;
		}
	}
	for (int i = 0; i < NBR_ITEMS; ++i) {
		_item_arr[i].set_check(i == best);
	}
}

void CordovanDensMenuMgr::menu_set_val(float rate)
{
	if (_cfg_ptr != nullptr) {
		_cfg_ptr->set_param_change_freq(rate);
	}
	// The mark follows the requested rate, without reading it back from the configuration.
	refresh_menu(rate);
}

}  // namespace rizi
