/*
 * Builds a two-level menu of distortion types and routes the chosen entry to the type listener.
 * Entries are sorted into submenus by the start of their names, and each stores its type's encoded
 * value. The menu is built once by init, but the check marks are worked out again from the
 * parameter at each opening, so init has to come first.
 */
#include "effect/gui/DistoTypeMListener.h"

#include "effect/disto/DistType.h"
#include "effect/dsp/ParamBand.h"
#include "effect/gui/DistoTypeListener.h"
#include "lib/basic/fnc.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <algorithm>

char const* const DistoTypeMListener::_dist_sub_type_0_arr[DistSubType_NBR_ELT] = {
	"Standard", "Xxx", "Odd"};

// DistTypeMenuElement ------------------------------------------------------------------------

void DistoTypeMListener::DistTypeMenuElement::init(DistoTypeListener& target, int type, DistSubType sub_type)
{
	_target_ptr = &target;
	_value = ParamBandDistoType::conv_type_to_n(type);
	_menu_item.set_label(DistType::_type_name_0_arr[type]);
	_menu_item.set_listener(*this);
	_sub_type = sub_type;
}

int DistoTypeMListener::DistTypeMenuElement::do_act()
{
	if (_target_ptr != nullptr) {
		// Going through the type listener's own method means the value is snapped to a type there
		// before it is passed on.
		_target_ptr->change_num_val_user(double(_value), TAG_USER);
	}
	return 0;
}

// DistoTypeMListener -------------------------------------------------------------------------

DistoTypeMListener::DistoTypeMListener()
: _standard_menu(_dist_sub_type_0_arr[DistSubType_STANDARD])
, _xxx_menu(_dist_sub_type_0_arr[DistSubType_XXX])
, _odd_menu(_dist_sub_type_0_arr[DistSubType_ODD])
{
}

void DistoTypeMListener::init(DistoTypeListener& target)
{
	_target_ptr = &target;
	build_menu();
}

reviru::MenuList& DistoTypeMListener::use_sub_menu(DistSubType sub_type)
{
	switch (sub_type) {
	case DistSubType_STANDARD: return _standard_menu;
	case DistSubType_XXX: return _xxx_menu;
	case DistSubType_ODD: return _odd_menu;
	default: return _root_menu;
	}
}

void DistoTypeMListener::build_menu()
{
	// Built once: a second init only re-points the elements.
	const bool fill_flag = (_element_arr.size() != NBR_TYPES);
	// The fill flag has to be read before this resize, which makes the sizes equal. All elements
	// exist before the first item is linked, because each item points back at its element.
	_element_arr.resize(NBR_TYPES);
	for (int type = 0; type < NBR_TYPES; ++type) {
		char const* const name = DistType::_type_name_0_arr[type];
		DistSubType sub_type = DistSubType_STANDARD;
		// "None" is accepted anywhere in the name, whereas the two family prefixes must stand at
		// its start. A name matching none of the three stays in Standard, so renaming a type can
		// move it to another submenu.
		if (basic::search_str_ci("None", name) >= 0) {
			sub_type = DistSubType_ROOT;
		} else if (basic::search_str_ci("3x ", name) == 0) {
			sub_type = DistSubType_XXX;
		} else if (basic::search_str_ci("Odd ", name) == 0) {
			sub_type = DistSubType_ODD;
		}
		DistTypeMenuElement& element = _element_arr[type];
		element.init(*_target_ptr, type, sub_type);
		if (fill_flag) {
			use_sub_menu(sub_type).push_back(element.use_menu_item());
		}
	}
	if (fill_flag) {
		// The captions are added after the loop so that "None", already placed in the root menu,
		// stays above them.
		_root_menu.push_back(_standard_menu);
		_root_menu.push_back(_xxx_menu);
		_root_menu.push_back(_odd_menu);
	}
}

int DistoTypeMListener::open_menu()
{
	const rizi::NormalizedParamInterface* param_ptr =
		(_target_ptr != nullptr) ? _target_ptr->use_param() : nullptr;
	// Without a parameter the type is -1, which equals no index: every entry is unchecked and the
	// family stays ROOT, leaving the three captions unchecked too.
	const int cur_type = (param_ptr != nullptr) ? DistoTypeListener::read_type(param_ptr->get_val_norm()) : -1;

	int cur_sub_type = DistSubType_ROOT;
	for (int type = 0; type < _element_arr.size(); ++type) {
		DistTypeMenuElement& element = _element_arr[type];
		const bool cur_flag = (type == cur_type);
		element.use_menu_item().set_check(cur_flag);
		if (cur_flag) {
			cur_sub_type = element.get_sub_type();
		}
	}
	_standard_menu.set_check(cur_sub_type == DistSubType_STANDARD);
	_xxx_menu.set_check(cur_sub_type == DistSubType_XXX);
	_odd_menu.set_check(cur_sub_type == DistSubType_ODD);

	reviru::ControlInterface* button_ptr = use_ci();
	if (button_ptr == nullptr) {
		return -1;
	}
	reviru::MenuStop stop;
	button_ptr->send_message(stop);
	reviru::MenuRequest request(_root_menu, reviru::Coord2D(0, 0));
	return button_ptr->send_message(request);
}

void DistoTypeMListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 0) {
		return;
	}
	// The result is ignored, so the target is activated even when the menu could not open.
	open_menu();
	if (_target_ptr != nullptr) {
		_target_ptr->activate();
	}
}
