// The listener of a band's distortion type menu button: a pop-up of the 112 types, "None" at
// the top and the others under their family's caption ("Standard", "Xxx" for the "3x " types,
// "Odd"), with a check mark on the current type and on its family. A choice goes to the band's
// type listener as the user's change (priority 200, not a lower tag the host would refuse
// right after a drag); the spin, picture and band follow when the host reports the change back.
//
// Editor thread only.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"

class DistoTypeListener;

class DistoTypeMListener : public reviru::DefaultEventListener {
public:
	enum DistSubType {
		DistSubType_ROOT = -1,
		DistSubType_STANDARD = 0,
		DistSubType_XXX,
		DistSubType_ODD,

		DistSubType_NBR_ELT
	};

	enum { NBR_TYPES = 112,
		   TAG_USER = 200 };

	// The family captions, by DistSubType.
	static char const* const _dist_sub_type_0_arr[DistSubType_NBR_ELT];

	// One entry of the menu: a type and the normalised value that selects it.
	class DistTypeMenuElement : public reviru::MenuListenerInterface {
	public:
		DistTypeMenuElement() = default;
		// Not copied: the menu item points back at its element.
		DistTypeMenuElement(const DistTypeMenuElement&) = delete;
		DistTypeMenuElement& operator=(const DistTypeMenuElement&) = delete;

		void init(DistoTypeListener& target, int type, DistSubType sub_type);
		// Hands the value to the type listener as the user's change. Returns 0.
		int do_act() override;

		DistSubType get_sub_type() const { return _sub_type; }
		reviru::MenuItem& use_menu_item() { return _menu_item; }
		float get_value() const { return _value; }

	private:
		DistoTypeListener* _target_ptr = nullptr;
		reviru::MenuItem _menu_item;
		float _value = -1.0f;
		DistSubType _sub_type = DistSubType_ROOT;
	};

	DistoTypeMListener();
	~DistoTypeMListener() override = default;
	DistoTypeMListener(const DistoTypeMListener&) = delete;
	DistoTypeMListener& operator=(const DistoTypeMListener&) = delete;

	// Keeps the band's type listener and builds the menu (once).
	void init(DistoTypeListener& target);

	// Event 0 (the button pressed): the menu opens, then the type's parameter is selected in
	// the edit panel. Other events: nothing.
	void send_custom_event(long id, void* data_ptr) override;

	// Marks the current type and its family, then asks the window for the pop-up. Returns the
	// window's answer to the request (-1 when the button is in no window).
	int open_menu();

	reviru::MenuList& use_root_menu() { return _root_menu; }
	reviru::MenuList& use_sub_menu(DistSubType sub_type);
	DistTypeMenuElement& use_element(int type) { return _element_arr[type]; }

private:
	void build_menu();

	DistoTypeListener* _target_ptr = nullptr;
	reviru::MenuList _root_menu;
	reviru::MenuList _standard_menu;
	reviru::MenuList _xxx_menu;
	reviru::MenuList _odd_menu;
	basic::DynArray<DistTypeMenuElement> _element_arr;
};
