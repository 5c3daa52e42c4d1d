// The Cordovan settings menus.
//
//   CordovanHPMenu<IL, N>: a menu of N fixed typed values of one hidden parameter, owned by the
//     listener of an invisible anchor control. A choice writes the parameter through the
//     editor's command object; the value that comes back to the anchor marks its item.
//   CordovanListenerChn (MIDI channel, hidden parameter 1), CordovanListenerSens (velocity
//     sensitivity, hidden parameter 3); the octave mapping is the effect's ZomiListenerOffset.
//   CordovanDensMenuMgr: the preset morpher's parameter-change rate, set directly (it is no
//     parameter); the item nearest the rate is marked.
//
// Items and their listeners are members; the menu list only points to them. Editor thread
// only.
#pragma once

#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/HPListenerBase.h"

namespace rizi {

class PMorpherCfInterface;

// What an item of a parameter menu calls.
class CordovanMenuOwnerInterface {
public:
	virtual ~CordovanMenuOwnerInterface() = default;
	// Writes the typed value to the hidden parameter.
	virtual void menu_set_val(double val) = 0;
};

// The listener of one item: the owner gets the item's typed value.
class CordovanMenuItemListener : public reviru::MenuListenerInterface {
public:
	void init(CordovanMenuOwnerInterface& owner, double val)
	{
		_owner_ptr = &owner;
		_val = val;
	}
	double get_val() const { return _val; }

protected:
	int do_act() override
	{
		if (_owner_ptr != nullptr) {
			_owner_ptr->menu_set_val(_val);
		}
		return 0;
	}

private:
	CordovanMenuOwnerInterface* _owner_ptr = nullptr;
	double _val = 0;
};

template <class IL, int N>
class CordovanHPMenu : public HPListenerBase, public CordovanMenuOwnerInterface {
public:
	static constexpr int NBR_ITEMS = N;

	// Builds the menu.
	void init() { build_menu(); }
	// Clears the list, then label and items in order; no item marked.
	void build_menu();
	reviru::MenuList& use_menu_list() { return _menu_list; }
	const reviru::MenuList& use_menu_list() const { return _menu_list; }
	reviru::MenuItem& use_item(int index) { return _item_arr[index]; }
	const reviru::MenuItem& use_item(int index) const { return _item_arr[index]; }
	IL& use_item_listener(int index) { return _item_listener_arr[index]; }
	// The item of index marked alone, -1 when none is.
	int get_marked_index() const;

	// Marks the item of the parameter's typed value.
	void update_display() override;
	// Marks the item of a typed value; one outside the menu marks none.
	void refresh_menu(double val);
	// Marks the item of a normalised value from the anchor; returns it unchanged.
	double change_num_val(double value, int tag) override;
	// The typed value, normalised, written as the user's change (tag 0).
	void menu_set_val(double val) override;

protected:
	virtual const char* get_list_label() const = 0;
	virtual const char* get_item_label(int index) const = 0;
	virtual double get_item_val(int index) const = 0;
	// Item index of a typed value (may lie outside the menu).
	virtual int conv_val_to_index(double val) const = 0;
	virtual double conv_norm_to_val(float val_norm) const = 0;
	virtual float conv_val_to_norm(double val) const = 0;

private:
	void mark(int index);

	reviru::MenuList _menu_list;
	reviru::MenuItem _item_arr[N];
	IL _item_listener_arr[N];
};

class CordovanListenerChnMenu : public CordovanMenuItemListener {};

class CordovanListenerChn : public CordovanHPMenu<CordovanListenerChnMenu, 17> {
public:
	// "Omni", "1" .. "16" for the channels -1 .. 15.
	static const char* const CHN_NAME_0_ARR[NBR_ITEMS];

protected:
	const char* get_list_label() const override { return "Cordovan Channel"; }
	const char* get_item_label(int index) const override { return CHN_NAME_0_ARR[index]; }
	double get_item_val(int index) const override { return double(index - 1); }
	int conv_val_to_index(double val) const override;
	double conv_norm_to_val(float val_norm) const override;
	float conv_val_to_norm(double val) const override;
};

class CordovanListenerSensMenu : public CordovanMenuItemListener {};

class CordovanListenerSens : public CordovanHPMenu<CordovanListenerSensMenu, 5> {
public:
	// "None", "Low", "Medium", "Hi", "Full" for 0, 0.25, 0.5, 0.75, 1.
	static const char* const SENS_NAME_0_ARR[NBR_ITEMS];

protected:
	const char* get_list_label() const override { return "Cordovan Sensitivity"; }
	const char* get_item_label(int index) const override { return SENS_NAME_0_ARR[index]; }
	double get_item_val(int index) const override { return double(index) * 0.25; }
	int conv_val_to_index(double val) const override;
	double conv_norm_to_val(float val_norm) const override { return double(val_norm); }
	float conv_val_to_norm(double val) const override { return float(val); }
};

class CordovanDensMenuMgr;

class CordovanListenerDensMenu : public reviru::MenuListenerInterface {
public:
	void init(CordovanDensMenuMgr& mgr, float val)
	{
		_mgr_ptr = &mgr;
		_val = val;
	}
	float get_val() const { return _val; }

protected:
	int do_act() override;

private:
	CordovanDensMenuMgr* _mgr_ptr = nullptr;
	float _val = 0;
};

class CordovanDensMenuMgr {
public:
	enum { NBR_ITEMS = 3 };
	// "Low", "Medium", "Hi".
	static const char* const DENS_NAME_0_ARR[NBR_ITEMS];

	CordovanDensMenuMgr() = default;
	virtual ~CordovanDensMenuMgr() = default;
	CordovanDensMenuMgr(const CordovanDensMenuMgr&) = delete;
	CordovanDensMenuMgr& operator=(const CordovanDensMenuMgr&) = delete;

	// Rates in parameter changes per second; the middle item lies half-way.
	void init(PMorpherCfInterface& cfg, float lowest, float highest);
	void build_menu();
	reviru::MenuList& use_menu_list() { return _menu_list; }
	reviru::MenuItem& use_item(int index) { return _item_arr[index]; }
	int get_marked_index() const;

	// Marks the item nearest the morpher's rate.
	void update_display();
	// Marks the item nearest the rate; none when every item is 999999 or more away.
	void refresh_menu(float rate);
	// Sets the morpher's rate, then marks the nearest item.
	void menu_set_val(float rate);

private:
	PMorpherCfInterface* _cfg_ptr = nullptr;
	float _lowest = 0;
	float _highest = 0;
	reviru::MenuList _menu_list;
	reviru::MenuItem _item_arr[NBR_ITEMS];
	CordovanListenerDensMenu _item_listener_arr[NBR_ITEMS];
};

// ---------------------------------------------------------------------------------------------

template <class IL, int N>
void CordovanHPMenu<IL, N>::build_menu()
{
	_menu_list.clear();
	_menu_list.set_label(get_list_label());
	for (int i = 0; i < N; ++i) {
		_item_arr[i].set_label(get_item_label(i));
		_item_listener_arr[i].init(*this, get_item_val(i));
		_item_arr[i].set_listener(_item_listener_arr[i]);
		_menu_list.push_back(_item_arr[i]);
	}
}

template <class IL, int N>
int CordovanHPMenu<IL, N>::get_marked_index() const
{
	int found = -1;
	for (int i = 0; i < N; ++i) {
		if (_item_arr[i].is_checked()) {
			if (found >= 0) {
				return -1;
			}
			found = i;
		}
	}
	return found;
}

template <class IL, int N>
void CordovanHPMenu<IL, N>::mark(int index)
{
	for (int i = 0; i < N; ++i) {
		_item_arr[i].set_check(i == index);
	}
}

template <class IL, int N>
void CordovanHPMenu<IL, N>::update_display()
{
	const NormalizedParamInterface* param_ptr = use_param();
	if (param_ptr != nullptr) {
		refresh_menu(param_ptr->get_val());
	}
}

template <class IL, int N>
void CordovanHPMenu<IL, N>::refresh_menu(double val)
{
	mark(conv_val_to_index(val));
}

template <class IL, int N>
double CordovanHPMenu<IL, N>::change_num_val(double value, int /*tag*/)
{
	refresh_menu(conv_norm_to_val(float(value)));
	return value;
}

template <class IL, int N>
void CordovanHPMenu<IL, N>::menu_set_val(double val)
{
	const float val_norm = conv_val_to_norm(val);
	change_num_val_user(double(val_norm), 0);
}

}  // namespace rizi
