// MIDI program changes switch whole preset banks. A background job scans a folder and its
// subfolders for preset-bank files, numbers the valid ones from 0 in a fixed order (the
// program-change map, saved in the settings file), and loads file n on program change n.
//
// Threads: the MIDI filter runs on the audio thread and only stores the requested number
// (an atomic); the scan, the file loading and the application of the loaded bank run on the
// main thread in do_process. The bank reaches the audio object through the host's
// update_bank and set_program (program 0, priority 125) called there, so the audio thread
// neither copies a bank nor calls the editor.
#pragma once

#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/SettingMgrInterface.h"
#include "lib/rizi/BkgInterface.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/MidiReceiverSyncInterface.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace quarnel {
namespace util {
class FileDescriptor;
}
}  // namespace quarnel

namespace rizi {

class BankConverterInterface;
class BankManager;

typedef std::map<int, std::string> ProgChangeMap;

class MetaPLoaderReqInterface {
public:
	virtual ~MetaPLoaderReqInterface() = default;
	// Main thread: the folder to scan at the next background pass.
	virtual void dir_scan_req(const std::string& folder) = 0;
	// Audio thread: the program to load at the next background pass.
	virtual void load_metapatch_req(int program) = 0;
};

class MetaPLoaderDspInterface {
public:
	virtual ~MetaPLoaderDspInterface() = default;
	virtual void post_load_check() = 0;
	virtual MidiReceiverSyncInterface& use_midi_filter() = 0;
};

// Turns a program change on any channel into a load request; the event goes on to later
// receivers.
class MetaPFilterProgChange : public MidiReceiverSyncInterface {
public:
	void set_requester(MetaPLoaderReqInterface& req) { _req_ptr = &req; }

protected:
	int do_send_midi_program_change(int chn, long program) override;

private:
	MetaPLoaderReqInterface* _req_ptr = nullptr;
};

// Orders folder entries: folders first, then names compared case-insensitively by their
// upper-cased code points.
class FileNamePredicateCi {
public:
	explicit FileNamePredicateCi(const std::vector<quarnel::util::FileDescriptor>& list)
	: _list_ptr(&list)
	{}
	virtual ~FileNamePredicateCi() = default;
	bool operator()(long a, long b) const;
	static bool is_name_before(const std::string& a, const std::string& b);

private:
	const std::vector<quarnel::util::FileDescriptor>* _list_ptr;
};

// The folder walk. Subfolders reached through symbolic links are skipped, a folder is
// never walked twice and the depth is bounded, so a link loop cannot run away.
class MetaPDirScanner {
public:
	static constexpr int MAX_DEPTH = 32;

	MetaPDirScanner();
	virtual ~MetaPDirScanner() = default;

	// 0 and out replaced by the new map, or -1 (out unchanged) when the walk failed.
	int scan_dir(ProgChangeMap& out, const char* folder, const char* ext, BankConverterInterface* conv_ptr);
	int scan_dir_rec(ProgChangeMap& out, const std::string& folder, const char* ext);
	static int check_file_name(const std::string& name, const char* ext);
	static std::string keep_extension_only(const std::string& name);

private:
	int scan_dir_rec(ProgChangeMap& out, const std::string& folder, const char* ext, int depth);

	int32_t _file_counter = -1;
	BankConverterInterface* _conv_ptr = nullptr;
	std::string _separator;
	std::vector<std::pair<unsigned long, unsigned long>> _visited;  // (device, inode)
};

class MetaPLoader : public basic::SettingClientInterface,
					public BkgInterface,
					public MetaPLoaderDspInterface,
					public MetaPLoaderReqInterface {
public:
	static const char MAP_KEY_0[];  // "prog_change_to_metapatch_file"
	static constexpr int PRIORITY = 125;

	MetaPLoader();
	~MetaPLoader() override = default;

	void init(const std::string& ext);
	void restore() {}

	// basic::SettingClientInterface
	int save_settings(basic::ConfKeyMulti& root) override;
	int load_settings(const basic::ConfKeyMulti& root) override;

	// MetaPLoaderDspInterface
	void post_load_check() override;
	MidiReceiverSyncInterface& use_midi_filter() override { return _midi_filter; }

	// MetaPLoaderReqInterface
	void dir_scan_req(const std::string& folder) override;
	void load_metapatch_req(int program) override;

	// Main thread: reads a bank file and hands it to the host (program 0 at priority 125).
	// 0, or the preset-bank file code.
	int load_metapatch(const char* path);

	int encode_map_key_content(basic::ConfKeyMulti& key) const;
	int decode_map_key_content(const basic::ConfKeyMulti& key);

	const ProgChangeMap& use_map() const { return _map; }
	int get_requested_program() const { return _req_prog.load(std::memory_order_relaxed); }

protected:
	void do_process() override;
	DspInterface* do_get_dsp() const override { return _dsp_ptr; }
	void do_set_dsp(DspInterface& dsp) override { _dsp_ptr = &dsp; }

	// Shows the result of a scan to the user (a modal message box).
	virtual void do_show_message(const std::string& title, const std::string& text);

private:
	DspInterface* _dsp_ptr = nullptr;
	std::string _ext;
	MetaPFilterProgChange _midi_filter;
	ProgChangeMap _map;
	std::atomic<int> _req_prog{-1};
	basic::LockFreeBuffer<std::string> _scan_req{false};
};

// The audio object's slice that owns the loader. The audio object registers
// use_metapatch_loader_settings() as a settings client, calls init_prog_change with the bank
// file extension, pushes use_metapatch_loader_bkg() into its background container and adds
// use_metapatch_loader_dsp()->use_midi_filter() to its MIDI queue's receivers.
class MetaPProgChangeDspPart : public virtual DspInterface {
public:
	MetaPProgChangeDspPart();
	~MetaPProgChangeDspPart() override;
	MetaPProgChangeDspPart(const MetaPProgChangeDspPart&) = delete;
	MetaPProgChangeDspPart& operator=(const MetaPProgChangeDspPart&) = delete;

	int init_prog_change(const std::string& ext);
	void restore_prog_change();

	BkgInterface* use_metapatch_loader_bkg() { return _loader_ptr; }
	MetaPLoaderDspInterface* use_metapatch_loader_dsp() { return _loader_ptr; }
	MetaPLoaderReqInterface* use_metapatch_loader_req() { return _loader_ptr; }
	basic::SettingClientInterface* use_metapatch_loader_settings() { return _loader_ptr; }

private:
	MetaPLoader* _loader_ptr = nullptr;
};

}  // namespace rizi
