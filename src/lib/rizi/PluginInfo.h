// Who this plug-in is: maker, codes, names, versions and a few behaviour switches.
// One description per process, built before the host's first call and never changed.
#pragma once

#include <cstdint>
#include <string>

namespace rizi {

class PluginInfo {
public:
	virtual ~PluginInfo() = default;

	static const PluginInfo& use_instance();

	// Four-character codes: the first character is the most significant byte.
	static constexpr uint32_t make_fcc(const char code[5])
	{
		return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
		       | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
	}

	uint32_t company_fcc_id() const { return _company_fcc_id; }
	uint32_t company_fcc_id_rtas() const { return _company_fcc_id_rtas; }
	const std::string& company_name() const { return _company_name; }
	const std::string& rtas_company_name() const { return _rtas_company_name; }
	uint32_t plugin_fcc_id() const { return _plugin_fcc_id; }
	const std::string& plugin_path() const { return _plugin_path; }
	const std::string& plugin_name() const { return _plugin_name; }
	int plugin_type() const { return _plugin_type; }
	int version_au() const { return _version_au; }
	int version_int() const { return _version_int; }
	float version_float() const { return _version_float; }
	bool is_au_automation_old() const { return _au_automation_old_flag; }
	bool is_preset_shared() const { return _preset_shared_flag; }
	bool is_nrpn_erroneous() const { return _nrpn_erroneous_flag; }

private:
	PluginInfo();
	PluginInfo(const PluginInfo&) = delete;
	PluginInfo& operator=(const PluginInfo&) = delete;

	uint32_t _company_fcc_id;
	uint32_t _company_fcc_id_rtas;
	std::string _company_name;
	std::string _rtas_company_name;
	uint32_t _plugin_fcc_id;
	std::string _plugin_path;
	std::string _plugin_name;
	int _plugin_type;
	int _version_au;
	int _version_int;
	float _version_float;
	bool _au_automation_old_flag;
	bool _preset_shared_flag;
	bool _nrpn_erroneous_flag;
};

}  // namespace rizi
