/*
 * Fills the one description of the plug-in with constants, built on the first call of
 * use_instance, which the static reference below makes during start-up.
 */
#include "lib/rizi/PluginInfo.h"

namespace rizi {

namespace {

// Constructed during static initialisation, before any host call can reach us.
const PluginInfo& plugin_info_static = PluginInfo::use_instance();

}  // namespace

const PluginInfo& PluginInfo::use_instance()
{
	static const PluginInfo info;
	return info;
}

PluginInfo::PluginInfo()
: _company_fcc_id(make_fcc("Kzwt"))
, _company_fcc_id_rtas(make_fcc("Kzwt"))
, _company_name("Quarnel")
, _rtas_company_name()
, _plugin_fcc_id(make_fcc("Wqx4"))
, _plugin_path()
, _plugin_name("Vortigan")
, _plugin_type(0)
, _version_au((1 << 16) | (2 << 8) | 3)
, _version_int(123)
, _version_float(1.23f)
, _au_automation_old_flag(true)
, _preset_shared_flag(true)
, _nrpn_erroneous_flag(false)
{
	// Joined in the body because _plugin_path is declared before _plugin_name: in the initialiser
	// list it would read a string not yet built.
	_rtas_company_name = _company_name + "\nKzwt\n";
	_plugin_path = _company_name + "/" + _plugin_name;
}

}  // namespace rizi
