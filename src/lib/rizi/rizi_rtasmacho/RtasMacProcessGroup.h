// The plug-in as the host's plug-in library sees it: one group per load of the bundle. It
// declares the plug-in's names, version and maker, keeps the three creation functions for the
// instance starts, registers the editor's view kind and declares the effect types (mono to
// mono, mono to stereo, stereo to stereo) that a throw-away audio object supports.
#pragma once

#include "platform/rtas/ProcessGroup.h"

#include <string>

namespace rizi {

class BkgInterface;
class DspInterface;
class GuiInterface;

class RtasMacProcessGroup : public virtual CEffectGroup, public CEffectGroupMIDI {
public:
	typedef DspInterface* (*DspCreator)();
	typedef BkgInterface* (*BkgCreator)();
	typedef GuiInterface* (*GuiCreator)();

	RtasMacProcessGroup(const std::string& name, long id, DspCreator create_dsp, BkgCreator create_bkg,
	                    GuiCreator create_gui, UInt32 category, std::string rel_plugin_dir, bool midi_flag);
	~RtasMacProcessGroup() override;

	void CreateEffectTypes() override;
	void Initialize() override;

	// The group of this load, null before the first and after the last group's destruction.
	static RtasMacProcessGroup* get_process_group_ptr() { return _process_group_ptr; }
	static std::string get_rel_plugin_dir() { return _rel_plugin_dir; }

	DspInterface* exec_dsp_callback() const { return _dsp_callback(); }
	BkgInterface* exec_bkg_callback() const { return _bkg_callback(); }
	GuiInterface* exec_gui_callback() const { return _gui_callback(); }
	bool is_midi_enabled() const { return _midi_flag; }
	long get_plugin_id() const { return _plugin_id; }
	UInt32 get_category() const { return _category; }
	const std::string& get_plugin_name() const { return _plugin_name; }
	// The log file the bundle's factory opened is closed with the group, when the host releases
	// the plug-in: another load of the bundle (another copy in this process, another process)
	// may take the file over then.
	void close_log_at_release() { _close_log_flag = true; }

private:
	std::string _plugin_name;
	long _plugin_id;
	DspCreator _dsp_callback;
	BkgCreator _bkg_callback;
	GuiCreator _gui_callback;
	UInt32 _category;
	bool _midi_flag;
	bool _close_log_flag = false;

	static RtasMacProcessGroup* _process_group_ptr;
	static std::string _rel_plugin_dir;
};

// The creator the effect types name: a new instance seen through its library base, null when
// it cannot be made.
CEffectProcess* NewRtasMacProcessAS();

}  // namespace rizi
