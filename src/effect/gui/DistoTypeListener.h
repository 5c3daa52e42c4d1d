// The listener of a band's distortion type spin. Whatever value reaches it is held on an exact
// type (the slot of DistTypeMap that the value encodes), so the spin, the host and the band
// only ever see types. It shows the type's picture, tells the band manager, and carries the
// listeners of the three family buttons ("Standard", "3x", "Odd"): a family button moves to
// the same algorithm in that family, or switches the distortion off when that family is the
// one in use.
//
// Gestures (the family buttons) write at the user's priority, 200, like a drag of the spin: a
// lower tag would be refused by the host for half a second after the user's last move.
//
// Editor thread only. init must run before the first value arrives.
#pragma once

#include "lib/reviru/DefaultEventListener.h"
#include "lib/rizi/gui/NumParamListener.h"

namespace reviru {
class PicLayer;
class PushButton;
}  // namespace reviru

class DistoNotifiedInterface;

class DistoTypeListener : public rizi::NumValListenerInterface {
public:
	enum { NBR_FAMILIES = 3,
		   NBR_TYPES_PER_FAMILY = 37,
		   MAX_TYPE = 111 };
	// Priority of a family button's change.
	enum { TAG_USER = 200 };

	// The listener of family button f: any press selects family f.
	class ListenerFamily : public reviru::DefaultEventListener {
	public:
		ListenerFamily(DistoTypeListener& owner, int family)
		: _owner_ptr(&owner)
		, _family(family)
		{}
		void send_custom_event(long id, void* data_ptr) override;
		int get_family() const { return _family; }

	private:
		DistoTypeListener* _owner_ptr;
		int _family;
	};

	DistoTypeListener();
	~DistoTypeListener() override = default;

	// Keeps the band manager and the picture; family listener f joins the listeners of button f.
	void init(DistoNotifiedInterface& notified, reviru::PicLayer& pic_layer, reviru::PushButton& family_0,
	          reviru::PushButton& family_1, reviru::PushButton& family_2);

	// Both hold the value on the nearest type before passing it on.
	double change_num_val_user(double value, int tag) override;
	double change_num_val_auto(double value, int tag) override;
	// Shows the type: band manager, picture, family offset; then the value box.
	double change_num_val(double value, int tag) override;

	// Family button f pressed: the spin moves, as a user change.
	void notify_familly(int family);

	// -1 for type 0, else the family of the type.
	static int compute_family_nbr(int type);
	// 0 for types below 1, else the algorithm's place (0 to 36) within its family.
	static int compute_family_offset(int type);
	// The type a normalised value encodes, at most 111.
	static int read_type(double value);
	// The value of the type, as the parameter stores it.
	static double type_to_val(int type);

	ListenerFamily& use_family_listener(int family) { return _family_arr[family]; }
	int get_family_offset() const { return _family_offset; }

private:
	DistoNotifiedInterface* _notified_ptr = nullptr;
	reviru::PicLayer* _pic_layer_ptr = nullptr;
	ListenerFamily _family_arr[NBR_FAMILIES];
	int _family_offset = 0;
};
