// Vortigan's hooks into the host adapter (declared by the adapter in main_rtasmac.h): the
// creation functions of its audio object, editor and background container, and its start-up
// settings. The adapter's bundle factory hands them to the process group.

#include "lib/rizi/rizi_rtasmacho/main_rtasmac.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/VortiganGui.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/PluginInfo.h"

#include <exception>
#include <new>

rizi::DspInterface* create_dsp()
{
	QLOG_INFO("create_dsp begin");
	rizi::DspInterface* dsp_ptr = nullptr;
	try {
		dsp_ptr = new VortiganDsp;
	} catch (const std::exception& e) {
		QLOG_ERROR("*** std::exception %1%", e.what());
	} catch (...) {
		QLOG_ERROR("*** unknown exception");
	}
	QLOG_INFO("create_dsp end");
	return dsp_ptr;
}

rizi::GuiInterface* create_gui()
{
	QLOG_INFO("create_gui begin");
	rizi::GuiInterface* gui_ptr = nullptr;
	try {
		gui_ptr = new VortiganGui;
	} catch (const std::exception& e) {
		QLOG_ERROR("*** std::exception %1%", e.what());
	} catch (...) {
		QLOG_ERROR("*** unknown exception");
	}
	QLOG_INFO("create_gui end");
	return gui_ptr;
}

rizi::BkgInterface* create_bkg()
{
	QLOG_INFO("create_bkg begin");
	QLOG_INFO("PluginBkg defined");
	rizi::BkgInterface* bkg_ptr = nullptr;
	try {
		bkg_ptr = new rizi::BkgContainer;
	} catch (const std::exception& e) {
		QLOG_ERROR("*** std::exception %1%", e.what());
	} catch (...) {
		QLOG_ERROR("*** unknown exception");
	}
	QLOG_INFO("create_bkg end");
	return bkg_ptr;
}

bool is_midi_enabled()
{
	QLOG_INFO("is_midi_enabled true");
	return true;
}

void extra_init_plugin()
{
	quarnel::dsp::BasicMixingAlign::setup();
}

const std::string rel_plugin_dir()
{
	const rizi::PluginInfo& info = rizi::PluginInfo::use_instance();
	const std::string ret_val = info.company_name() + "/" + info.plugin_name();
	QLOG_INFO("rel_plugin_dir ret_val = %1%", ret_val.c_str());
	return ret_val;
}
