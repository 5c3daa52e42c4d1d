// The two per-user MIDI preferences: the NRPN compatibility (per plug-in) and the auto-bind
// mode (shared by the maker's plug-ins), kept in the per-user key store.
// The NRPN compatibility is read on the audio thread: it is an atomic word.
#pragma once

#include <atomic>
#include <string>

namespace rizi {

class PersistentMidiSettings {
public:
	enum NrpnCompatibility : int {
		NrpnCompatibility_OLD = 0,  // 99/101 set the low 7 bits, 98/100 the high 7 bits
		NrpnCompatibility_STANDARD = 1
	};
	enum AutobindMode : int {
		AutobindMode_ONCE = 0,  // learn switches off after one binding
		AutobindMode_STAY = 1  // every control moved while learning rebinds
	};

	static const char NRPN_COMPATIBILITY_KEY_0[];  // "NRPN Compatibility"
	static const char AUTOBIND_MODE_KEY_0[];  // "Autobind Mode"
	static const char* const NRPN_COMPATIBILITY_KEY_VAL_0[2];
	static const char* const AUTOBIND_MODE_KEY_VAL_0[2];
	static char PERSISTENT_KEY_PATH_0[256];  // "Quarnel" at start

	PersistentMidiSettings();
	virtual ~PersistentMidiSettings();
	PersistentMidiSettings(const PersistentMidiSettings&) = delete;
	PersistentMidiSettings& operator=(const PersistentMidiSettings&) = delete;

	void init(const char* name);
	void restore() { _init_flag = false; }
	bool init_check() const { return _init_flag; }

	NrpnCompatibility get_nrpn_compatibility() const
	{
		return NrpnCompatibility(_nrpn_compat.load(std::memory_order_relaxed));
	}
	AutobindMode get_autobind_mode() const { return AutobindMode(_autobind_mode.load(std::memory_order_relaxed)); }
	void set_nrpn_compatibility(NrpnCompatibility v) { do_set_nrpn_compatibility(v); }
	void set_autobind_mode(AutobindMode v) { do_set_autobind_mode(v); }

	void init_nrpn_compatibility(const char* name);
	void init_autobind_mode();

	static void set_default_compatibility(NrpnCompatibility v) { _default_init_compatibility = v; }
	static void set_base_path(const char* path);

	const std::string& get_key_path() const { return _key_path; }

protected:
	virtual void do_set_nrpn_compatibility(NrpnCompatibility v);
	virtual void do_set_autobind_mode(AutobindMode v);

private:
	static NrpnCompatibility _default_init_compatibility;

	std::atomic<int> _nrpn_compat;
	std::atomic<int> _autobind_mode;
	bool _init_flag = false;
	std::string _key_path;
};

}  // namespace rizi
