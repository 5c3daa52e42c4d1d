// The links and bases that a preset panel's listeners share: the panel's store and load
// manager and its data (the toolkit), the selection actions of a slot, and the notice of a
// bank loaded into the panel.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

namespace rizi {

class PresetStLdData;
class PresetStLdMgr;

class PresetListenerToolkitBase {
public:
	PresetListenerToolkitBase() = default;
	virtual ~PresetListenerToolkitBase() = default;
	PresetListenerToolkitBase(const PresetListenerToolkitBase&) = delete;
	PresetListenerToolkitBase& operator=(const PresetListenerToolkitBase&) = delete;

	void set_stld_mgr(PresetStLdMgr& mgr) { _stld_mgr_ptr = &mgr; }
	void set_stld_data(PresetStLdData& data) { _stld_data_ptr = &data; }
	PresetStLdMgr* use_stld_mgr() { return _stld_mgr_ptr; }
	const PresetStLdMgr* use_stld_mgr() const { return _stld_mgr_ptr; }
	PresetStLdData* use_stld_data() { return _stld_data_ptr; }
	const PresetStLdData* use_stld_data() const { return _stld_data_ptr; }

private:
	PresetStLdMgr* _stld_mgr_ptr = nullptr;
	PresetStLdData* _stld_data_ptr = nullptr;
};

class PresetListenerBase : public virtual reviru::DefaultEventListener {
public:
	void set_toolkit(PresetListenerToolkitBase& toolkit) { _toolkit_ptr = &toolkit; }
	PresetListenerToolkitBase* use_toolkit() { return _toolkit_ptr; }
	const PresetListenerToolkitBase* use_toolkit() const { return _toolkit_ptr; }

private:
	PresetListenerToolkitBase* _toolkit_ptr = nullptr;
};

// What a slot does when chosen: load it with interpolation, or store the current program.
class PresetListenerSelInterface {
public:
	virtual ~PresetListenerSelInterface() = default;

	void load_interpolate(int preset) { do_load_interpolate(preset); }
	void store(int preset) { do_store(preset); }

protected:
	virtual void do_load_interpolate(int preset) = 0;
	virtual void do_store(int preset) = 0;
};

// Told when a bank has been loaded into the panel.
class LoadBankSuccessListener {
public:
	virtual ~LoadBankSuccessListener() = default;
	virtual void notify_load_bank_success() = 0;
};

}  // namespace rizi
