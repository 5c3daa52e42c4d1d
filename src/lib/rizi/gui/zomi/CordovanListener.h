// Listeners of the Cordovan panel's pots and their text boxes, bound to hidden parameters.
//
//   CordovanParamMgr: per pot, its text boxes and the two listeners that work together.
//   CordovanListenerCtrl: the pot's listener; a user move writes the hidden parameter, every
//     value the pot takes is printed into the value box.
//   CordovanListenerTb: the value box's listener; a typed value moves the pot (tag 200), an
//     unreadable one puts the parameter's text back.
//   TimeNotchListenerBase / CordovanListenerCtrlNotch: the morph-time pot's listener, with
//     notches at given numbers of beats, and the unit box, following the editor's time unit.
//
// Editor thread only. Hidden parameters have no priorities: every change is accepted.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/PotInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/HPListenerBase.h"
#include "lib/rizi/gui/TimeUnitSensitiveInterface.h"

#include <cmath>
#include <vector>

namespace rizi {

class CordovanListenerBase;

class CordovanParamMgr {
public:
	CordovanParamMgr() = default;
	virtual ~CordovanParamMgr() = default;
	CordovanParamMgr(const CordovanParamMgr&) = delete;
	CordovanParamMgr& operator=(const CordovanParamMgr&) = delete;

	void set_tb_val(reviru::TextBox* tb_ptr) { _tb_val_ptr = tb_ptr; }
	void set_tb_name(reviru::TextBox* tb_ptr) { _tb_name_ptr = tb_ptr; }
	void set_tb_unit(reviru::TextBox* tb_ptr) { _tb_unit_ptr = tb_ptr; }
	void set_ctrl_listener(CordovanListenerBase* l_ptr) { _ctrl_listener_ptr = l_ptr; }
	void set_tb_val_listener(CordovanListenerBase* l_ptr) { _tb_val_listener_ptr = l_ptr; }

	reviru::TextBox* use_tb_val_ptr() const { return _tb_val_ptr; }
	reviru::TextBox* use_tb_name_ptr() const { return _tb_name_ptr; }
	reviru::TextBox* use_tb_unit_ptr() const { return _tb_unit_ptr; }
	CordovanListenerBase* use_ctrl_listener_ptr() const { return _ctrl_listener_ptr; }
	CordovanListenerBase* use_tb_val_listener_ptr() const { return _tb_val_listener_ptr; }

private:
	reviru::TextBox* _tb_name_ptr = nullptr;
	reviru::TextBox* _tb_unit_ptr = nullptr;
	reviru::TextBox* _tb_val_ptr = nullptr;
	CordovanListenerBase* _ctrl_listener_ptr = nullptr;
	CordovanListenerBase* _tb_val_listener_ptr = nullptr;
};

class CordovanListenerBase : public HPListenerBase {
public:
	~CordovanListenerBase() override = default;

	void set_param_mgr(CordovanParamMgr& mgr) { _param_mgr_ptr = &mgr; }
	CordovanParamMgr* use_param_mgr() const { return _param_mgr_ptr; }

private:
	CordovanParamMgr* _param_mgr_ptr = nullptr;
};

class CordovanListenerCtrl : public CordovanListenerBase {
public:
	// The value box follows every value the pot takes. Returns the value unchanged.
	double change_num_val(double value, int tag) override;
	// The pot shows the parameter's value (tag 0), and so the box its text.
	void update_display() override;

	// The parameter's text for the normalised value into the value box.
	void update_text(double value);

	// Size of the text buffers.
	static constexpr long TXT_LEN = 128;
};

class CordovanListenerTb : public CordovanListenerBase {
public:
	// Event 2 (an edit validated) is handled; the others are ignored.
	void send_custom_event(long id, void* data_ptr) override;
};

// The pot's notches are fixed numbers of beats; they are on the pot while the editor shows
// times in beats. P is the parameter class whose normalisation places them.
template <class L, class P>
class TimeNotchListenerBase : public virtual L, public virtual TimeUnitUpdatableInterface {
public:
	// notch_arr: nbr_notches values in beats, not owned; it must outlive the listener.
	TimeNotchListenerBase(const double* notch_arr, long nbr_notches);
	~TimeNotchListenerBase() override = default;

	// The pot position of a time in beats, as the parameter normalises it, within 0 .. 1.
	double beats_to_norm_pos(double beats) const;
	const std::vector<double>& use_notch_list() const { return _notch_pos_arr; }
	int get_cached_unit() const { return _time_unit; }
	double get_cached_tempo() const { return _tempo; }

protected:
	void do_change_time_unit(const TimeUnit& time_unit) override;

private:
	void build_notch_list();

	int32_t _time_unit = -1;
	double _tempo = -1.0;
	long _nbr_notches;
	const double* _notch_arr;
	std::vector<double> _notch_pos_arr;
};

template <class L, class P>
class CordovanListenerCtrlNotch : public virtual TimeNotchListenerBase<L, P> {
public:
	CordovanListenerCtrlNotch(const double* notch_arr, long nbr_notches)
	: TimeNotchListenerBase<L, P>(notch_arr, nbr_notches)
	{}

protected:
	// The unit box of the pot's parameter manager.
	reviru::TextBox* do_use_unit_text_box() override
	{
		CordovanParamMgr* mgr_ptr = this->use_param_mgr();
		return (mgr_ptr != nullptr) ? mgr_ptr->use_tb_unit_ptr() : nullptr;
	}
};

// ---------------------------------------------------------------------------------------------

template <class L, class P>
TimeNotchListenerBase<L, P>::TimeNotchListenerBase(const double* notch_arr, long nbr_notches)
: _nbr_notches(nbr_notches)
, _notch_arr(notch_arr)
{
	build_notch_list();
}

template <class L, class P>
void TimeNotchListenerBase<L, P>::build_notch_list()
{
	_notch_pos_arr.clear();
	if (_nbr_notches <= 0 || _notch_arr == nullptr) {
		return;
	}
	_notch_pos_arr.resize(size_t(_nbr_notches), 0.0);
	for (long i = 0; i < _nbr_notches; ++i) {
		_notch_pos_arr[size_t(i)] = beats_to_norm_pos(_notch_arr[i]);
	}
}

template <class L, class P>
double TimeNotchListenerBase<L, P>::beats_to_norm_pos(double beats) const
{
	const P param;
	const float pos = param.normalize_val(beats);
	if (!(pos <= 1.0f)) {
		return 1.0;
	}
	if (pos < 0.0f) {
		return 0.0;
	}
	return double(pos);
}

template <class L, class P>
void TimeNotchListenerBase<L, P>::do_change_time_unit(const TimeUnit& time_unit)
{
	reviru::ControlInterface* pot_ptr = this->use_ci();
	const int unit = int(time_unit.get_unit());
	if (unit != _time_unit) {
		if (pot_ptr != nullptr) {
			pot_ptr->stop_user_action();
		}
		_time_unit = unit;
		auto* knob_ptr = dynamic_cast<reviru::PotInterface*>(pot_ptr);
		if (knob_ptr != nullptr) {
			// The knob keeps a reference to this listener's list.
			if (unit == TimeUnit::UnitType_BEATS) {
				knob_ptr->set_notch_list(_notch_pos_arr);
			} else {
				knob_ptr->remove_notch_list();
			}
		}
		this->L::update_display();
		reviru::TextBox* tb_ptr = this->use_unit_text_box();
		const NormalizedParamInterface* param_ptr = this->use_param();
		if (tb_ptr != nullptr && param_ptr != nullptr) {
			char txt_0[L::TXT_LEN];
			txt_0[0] = '\0';
			param_ptr->get_unit(txt_0, L::TXT_LEN);
			tb_ptr->set_text(txt_0);
		}
	}
	const double tempo = time_unit.get_tempo();
	if (tempo != _tempo) {
		// A time in beats reads differently in seconds at another tempo.
		if (_time_unit != TimeUnit::UnitType_BEATS) {
			if (pot_ptr != nullptr) {
				pot_ptr->stop_user_action();
			}
			this->L::update_display();
		}
		_tempo = tempo;
	}
}

}  // namespace rizi
