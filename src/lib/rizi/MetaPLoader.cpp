/*
 * Numbers the preset-bank files of a folder tree and switches the active bank when a MIDI program
 * change names one of them. Two kinds of request, a folder to scan and a program number, are only
 * stored until do_process picks them up. A scan walks the tree through MetaPDirScanner and
 * replaces _map; a program number is looked up in _map, and the file found is read and passed to
 * the host. The map is also saved in and loaded from the settings, so a known mapping needs no new
 * scan. init must run before program changes have an effect, since it connects the MIDI filter.
 */
#include "lib/rizi/MetaPLoader.h"

#include "lib/basic/ConfKey.h"
#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/sys/DirectoryLister.h"
#include "lib/quarnel/txt/unicode/CharData.h"
#include "lib/quarnel/txt/utf8/Codec8.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/FileOp.h"
#include "lib/sys/SimpleMessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <sys/stat.h>

namespace rizi {

const char MetaPLoader::MAP_KEY_0[] = "prog_change_to_metapatch_file";

// MetaPFilterProgChange -------------------------------------------------------------------

int MetaPFilterProgChange::do_send_midi_program_change(int /*chn*/, long program)
{
	if (_req_ptr != nullptr) {
		_req_ptr->load_metapatch_req(int(program));
	}
	return 1;
}

// FileNamePredicateCi ---------------------------------------------------------------------

namespace {

// The next upper-cased code point of s, 0 at the end or at a byte that does not decode.
quarnel::txt::unicode::Char next_upper(const char*& s)
{
	if (*s == '\0') {
		return 0;
	}
	quarnel::txt::unicode::Char c = 0;
	int len = 1;
	const int ret_val = quarnel::txt::utf8::Codec8::decode_char(c, s, len);
	if (ret_val != 0) {
		// A byte that does not decode ends the name for the comparison: s stays on it, so later
		// calls return 0 again.
		return 0;
	}
	// Moves by at least one byte, so that the loop in is_name_before cannot stall on a zero
	// length.
	s += (len > 0) ? len : 1;
	return quarnel::txt::unicode::CharData::to_upper(c);
}

}  // namespace

// Stops at the first difference or when both names end together. The end counts as 0, so "ab"
// comes before "abc". Names equal but for case give false both ways, as std::sort requires.
bool FileNamePredicateCi::is_name_before(const std::string& a, const std::string& b)
{
	const char* pa = a.c_str();
	const char* pb = b.c_str();
	while (true) {
		const int32_t ca = int32_t(next_upper(pa));
		const int32_t cb = int32_t(next_upper(pb));
		if (ca != cb || ca == 0) {
			return ca < cb;
		}
	}
}

// a and b are indices into the list, so the list must outlive the predicate and stay unchanged
// during the sort.
bool FileNamePredicateCi::operator()(long a, long b) const
{
	const quarnel::util::FileDescriptor& fa = (*_list_ptr)[size_t(a)];
	const quarnel::util::FileDescriptor& fb = (*_list_ptr)[size_t(b)];
	if (fa.is_directory() != fb.is_directory()) {
		return fa.is_directory();
	}
	return is_name_before(fa.get_name(), fb.get_name());
}

// MetaPDirScanner -------------------------------------------------------------------------

MetaPDirScanner::MetaPDirScanner()
: _separator(1, sys::FileOp::FILE_DELIMITER)
{
}

// Collects into a local map and swaps it in only after a complete walk. The counter, converter and
// visited list are members shared by the recursion, and are reset after success and failure alike.
int MetaPDirScanner::scan_dir(ProgChangeMap& out, const char* folder, const char* ext,
                              BankConverterInterface* conv_ptr)
{
	int ret_val = 0;
	_file_counter = 0;
	_conv_ptr = conv_ptr;
	_visited.clear();
	try {
		ProgChangeMap fresh;
		scan_dir_rec(fresh, std::string(folder), ext, 0);
		out.swap(fresh);
	} catch (const std::exception& e) {
		QLOG_ERROR("rizi::MetaPDirScanner::scan_dir(): %1%", e.what());
		ret_val = -1;
	} catch (...) {
		ret_val = -1;
	}
	_file_counter = -1;
	_conv_ptr = nullptr;
	_visited.clear();
	return ret_val;
}

int MetaPDirScanner::scan_dir_rec(ProgChangeMap& out, const std::string& folder, const char* ext)
{
	return scan_dir_rec(out, folder, ext, 0);
}

int MetaPDirScanner::scan_dir_rec(ProgChangeMap& out, const std::string& folder, const char* ext, int depth)
{
	// The root has depth 0, so folders down to depth 32 are walked. Returning 0 drops just this
	// branch and lets the rest of the scan go on.
	if (depth > MAX_DEPTH) {
		QLOG_WARNING("rizi::MetaPDirScanner: too deep, skipped: %1%", folder);
		return 0;
	}
	struct stat st;
	// stat follows links, so the pair identifies the real folder whatever path led here. If stat
	// fails, the folder is still listed but not remembered.
	if (::stat(folder.c_str(), &st) == 0) {
		const std::pair<unsigned long, unsigned long> id(static_cast<unsigned long>(st.st_dev),
		                                                 static_cast<unsigned long>(st.st_ino));
		if (std::find(_visited.begin(), _visited.end(), id) != _visited.end()) {
			return 0;
		}
		_visited.push_back(id);
	}

	const std::string path = folder + _separator;
	quarnel::sys::DirectoryLister lister(path);
	const std::vector<quarnel::util::FileDescriptor>& list = lister.get_filelist();
	std::vector<long> order(list.size());
	for (size_t i = 0; i < order.size(); ++i) {
		order[i] = long(i);
	}
	// The sort makes the numbering independent of the order in which the lister returns entries.
	// With a folder z holding a and b beside a file c, all valid banks, z/a gets 0, z/b gets 1 and
	// c gets 2.
	std::sort(order.begin(), order.end(), FileNamePredicateCi(list));

	for (const long index : order) {
		const quarnel::util::FileDescriptor& entry = list[size_t(index)];
		const std::string name = entry.get_name();
		const std::string full = path + name;
		if (entry.is_directory()) {
			struct stat lst;
			if (::lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
				continue;  // a linked folder: could lead back up the tree
			}
			scan_dir_rec(out, full, ext, depth + 1);
		} else if (check_file_name(name, ext) == 0) {
			BankManager bank;
			// Reading the whole bank is the validity test; its content is then dropped and only
			// the path kept. The counter moves on only after a success, so the numbers have no
			// gaps.
			if (QvpbFileOp::load_bank(full.c_str(), bank, _conv_ptr, false) == 0) {
				out[_file_counter] = full;
				++_file_counter;
			}
		}
	}
	return 0;
}

// Gives 0 for a match, -1 for another extension and -2 after an exception. ext must come without
// its dot, because keep_extension_only leaves the dot out.
int MetaPDirScanner::check_file_name(const std::string& name, const char* ext)
{
	try {
		const std::string file_ext = keep_extension_only(name);
		return basic::strcmp_ci(file_ext.c_str(), ext) ? 0 : -1;
	} catch (...) {
		return -2;
	}
}

std::string MetaPDirScanner::keep_extension_only(const std::string& name)
{
	// The last dot counts: "a.b.c" gives "c", while "a" and "a." both give an empty string.
	const size_t pos = name.rfind('.');
	if (pos == std::string::npos) {
		return std::string();
	}
	return name.substr(pos + 1);
}

// MetaPLoader -----------------------------------------------------------------------------

MetaPLoader::MetaPLoader()
{
}

void MetaPLoader::init(const std::string& ext)
{
	_ext = ext;
	_midi_filter.set_requester(*this);
}

void MetaPLoader::dir_scan_req(const std::string& folder)
{
	_scan_req.write(folder);
}

void MetaPLoader::load_metapatch_req(int program)
{
	// Relaxed order is enough because no other data travels with the number. There is one slot: if
	// 3 and then 7 arrive before the next pass, only 7 is loaded.
	_req_prog.store(program, std::memory_order_relaxed);
}

void MetaPLoader::do_show_message(const std::string& title, const std::string& text)
{
	// A box that fails with a standard exception is logged here, so do_process still gets to a
	// waiting program request.
	try {
		sys::SimpleMessageBox::ask(title, text, sys::SimpleMessageBox::Type_OK, 0);
	} catch (const std::exception& e) {
		QLOG_ERROR("rizi::MetaPLoader: message box failed (%1%): %2% - %3%", e.what(), title, text);
	}
}

// The scan comes first, so a program number waiting in the same pass is looked up in the new map.
// After a failed scan the old map stays in use.
void MetaPLoader::do_process()
{
	std::string folder;
	if (_scan_req.read(folder)) {
		try {
			MetaPDirScanner scanner;
			ProgChangeMap new_map;
			BankConverterInterface* conv_ptr = (_dsp_ptr != nullptr) ? _dsp_ptr->get_converter() : nullptr;
			const int ret_val = scanner.scan_dir(new_map, folder.c_str(), _ext.c_str(), conv_ptr);
			if (ret_val == 0) {
				_map = new_map;
				char txt[64];
				std::snprintf(txt, sizeof(txt), "%ld meta patches mapped.", long(_map.size()));
				do_show_message("Mapping done", txt);
			} else {
				do_show_message("Mapping failed", "Scan failed");
			}
		} catch (...) {
			do_show_message("Mapping failed", "Scan raised an exception");
		}
	}

	// Reading and clearing in one atomic step keeps a request that arrives just afterwards for the
	// next pass. -1 means no request.
	const int prog = _req_prog.exchange(-1, std::memory_order_relaxed);
	if (prog >= 0) {
		const auto it = _map.find(prog);
		if (it != _map.end()) {
			load_metapatch(it->second.c_str());
		}
	}
}

// A read error returns before the host is called, so the current bank stays. With no host or an
// empty bank the result is 0 but nothing is applied; the count test also protects bank[0].
int MetaPLoader::load_metapatch(const char* path)
{
	if (_dsp_ptr == nullptr) {
		return -1;
	}
	BankManager bank;
	const int ret_val = QvpbFileOp::load_bank(path, bank, _dsp_ptr->get_converter(), false);
	if (ret_val != 0) {
		return ret_val;
	}
	HostDspInterface* host_ptr = _dsp_ptr->get_host();
	if (host_ptr != nullptr && bank.get_nbr_prog() > 0) {
		host_ptr->update_bank(bank);
		host_ptr->set_program(bank[0], PRIORITY);
	}
	return 0;
}

void MetaPLoader::post_load_check()
{
	// Loaded banks are handed over on the main thread (see do_process): nothing is left for
	// the audio thread to copy.
}

// Each entry has the decimal program number as its name and the path as its text. A failure can
// leave key half filled, so save_settings adds it to root only when this returns 0.
int MetaPLoader::encode_map_key_content(basic::ConfKeyMulti& key) const
{
	try {
		key.clear();
		for (const auto& entry : _map) {
			char name[32];
			std::snprintf(name, sizeof(name), "%d", entry.first);
			key.push_back(basic::ConfKeyData(name, entry.second));
		}
	} catch (const std::exception& e) {
		QLOG_ERROR("rizi::MetaPLoader::encode_map_key_content(): %1%", e.what());
		return -1;
	}
	return 0;
}

// Replaces the whole map, so numbers absent from key are forgotten. Unusable entries are skipped,
// and if two names give the same number the later one wins.
int MetaPLoader::decode_map_key_content(const basic::ConfKeyMulti& key)
{
	ProgChangeMap fresh;
	for (int32_t i = 0; i < key.get_nbr_keys(); ++i) {
		const auto* data_ptr = dynamic_cast<const basic::ConfKeyData*>(&key.use_key(i));
		if (data_ptr == nullptr) {
			continue;
		}
		const auto* str_ptr = dynamic_cast<const basic::ConfKeyContentString*>(data_ptr->use_content());
		if (str_ptr == nullptr) {
			continue;
		}
		const std::string& name = data_ptr->get_name();
		char* end_ptr = nullptr;
		// strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a
		// good number. Where long has 32 bits, an overflow returns INT32_MAX, which only the
		// ERANGE test catches.
		errno = 0;
		const long nbr = std::strtol(name.c_str(), &end_ptr, 10);
		if (end_ptr == name.c_str() || nbr < 0 || nbr > INT32_MAX || errno == ERANGE) {
			continue;
		}
		fresh[int(nbr)] = str_ptr->get_text();
	}
	_map.swap(fresh);
	return 0;
}

int MetaPLoader::save_settings(basic::ConfKeyMulti& root)
{
	basic::ConfKeyMulti key(MAP_KEY_0);
	const int ret_val = encode_map_key_content(key);
	if (ret_val != 0) {
		return ret_val;
	}
	root.add_unique(key);
	return 0;
}

int MetaPLoader::load_settings(const basic::ConfKeyMulti& root)
{
	const int32_t index = root.find_index_multi(MAP_KEY_0, 0);
	// Settings without a saved map are not an error: the current map is kept.
	if (index < 0) {
		return 0;
	}
	const auto* key_ptr = dynamic_cast<const basic::ConfKeyMulti*>(&root.use_key(index));
	if (key_ptr == nullptr) {
		return 0;
	}
	return decode_map_key_content(*key_ptr);
}

// MetaPProgChangeDspPart ------------------------------------------------------------------

MetaPProgChangeDspPart::MetaPProgChangeDspPart()
{
	// The unique_ptr frees the loader if set_dsp throws; after release, this object's destructor
	// has to delete it.
	std::unique_ptr<MetaPLoader> loader(new MetaPLoader);
	loader->set_dsp(*this);
	_loader_ptr = loader.release();
}

MetaPProgChangeDspPart::~MetaPProgChangeDspPart()
{
	// The pointers given out by the use_metapatch_loader methods end here, so nothing may use them
	// after this.
	delete _loader_ptr;
	_loader_ptr = nullptr;
}

int MetaPProgChangeDspPart::init_prog_change(const std::string& ext)
{
	_loader_ptr->init(ext);
	return 0;
}

void MetaPProgChangeDspPart::restore_prog_change()
{
	_loader_ptr->restore();
}

}  // namespace rizi
