/*
 * Translates between normalised parameter values and distortion types, and moves between families
 * of 37 types. Incoming user and automation values are snapped to a type before the base class
 * sees them, while change_num_val updates the band, the picture and the remembered offset. The
 * family buttons read that offset to build their target type, so it must be kept up to date there.
 */
#include "effect/gui/DistoTypeListener.h"

#include "effect/dsp/ParamBand.h"
#include "effect/gui/DistoNotifiedInterface.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <algorithm>

void DistoTypeListener::ListenerFamily::send_custom_event(long /*id*/, void* /*data_ptr*/)
{
	_owner_ptr->notify_familly(_family);
}

DistoTypeListener::DistoTypeListener()
: _family_arr{ListenerFamily(*this, 0), ListenerFamily(*this, 1), ListenerFamily(*this, 2)}
{
}

void DistoTypeListener::init(DistoNotifiedInterface& notified, reviru::PicLayer& pic_layer,
                             reviru::PushButton& family_0, reviru::PushButton& family_1,
                             reviru::PushButton& family_2)
{
	_notified_ptr = &notified;
	_pic_layer_ptr = &pic_layer;
	family_0.push_back_listener(&_family_arr[0]);
	family_1.push_back_listener(&_family_arr[1]);
	family_2.push_back_listener(&_family_arr[2]);
}

int DistoTypeListener::read_type(double value)
{
	return std::min(ParamBandDistoType::conv_n_to_type(float(value)), int(MAX_TYPE));
}

double DistoTypeListener::type_to_val(int type)
{
	return double(ParamBandDistoType::conv_type_to_n(type));
}

int DistoTypeListener::compute_family_nbr(int type)
{
	// Type 0 needs its own case, since (0 - 1) / 37 truncates to 0 and would count as family 0.
	// Types 37 and 38 give 36 / 37 = 0 and 37 / 37 = 1.
	return (type == 0) ? -1 : (type - 1) / NBR_TYPES_PER_FAMILY;
}

int DistoTypeListener::compute_family_offset(int type)
{
	if (type < 1) {
		return 0;
	}
	return std::min(type - 1, int(MAX_TYPE)) % NBR_TYPES_PER_FAMILY;
}

double DistoTypeListener::change_num_val_user(double value, int tag)
{
	// Decoding to a type and encoding it again removes any position between two types.
	return rizi::NumValListenerInterface::change_num_val_user(type_to_val(read_type(value)), tag);
}

double DistoTypeListener::change_num_val_auto(double value, int tag)
{
	return rizi::NumValListenerInterface::change_num_val_auto(type_to_val(read_type(value)), tag);
}

double DistoTypeListener::change_num_val(double value, int tag)
{
	const int type = ParamBandDistoType::conv_n_to_type(float(value));
	if (_notified_ptr != nullptr) {
		_notified_ptr->notify_band_dist_type(type);
	}
	if (_pic_layer_ptr != nullptr) {
		// The picture index is capped at the last picture, in case the layer has fewer pictures
		// than there are types.
		_pic_layer_ptr->set_single_pic(std::min(type, _pic_layer_ptr->get_nbr_pic() - 1));
	}
	// "None" keeps the algorithm last used, so a family button brings it back.
	if (type > 0) {
		_family_offset = compute_family_offset(type);
	}
	return rizi::NumValListenerInterface::change_num_val(value, tag);
}

void DistoTypeListener::notify_familly(int family)
{
	const rizi::NormalizedParamInterface* param_ptr = use_param();
	reviru::ControlInterface* spin_ptr = use_ci();
	if (param_ptr == nullptr || spin_ptr == nullptr) {
		return;
	}
	const int cur_type = ParamBandDistoType::conv_n_to_type(param_ptr->get_val_norm());
	// With type 40 (family 1, offset 2), button 2 gives 37 * 2 + 2 + 1 = 77, and button 1 gives 0.
	// From 0, whose family is -1, no button matches, so button 1 leads back to 40.
	const int new_type = (compute_family_nbr(cur_type) == family)
	                         ? 0
	                         : NBR_TYPES_PER_FAMILY * family + _family_offset + 1;
	spin_ptr->set_val_user(type_to_val(new_type), TAG_USER);
}
