#include "lib/sys/sys_mac/ResourceManager.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/FileOp.h"
#include "lib/sys/sys_mac/SharedResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/resources/Resources.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sys {

namespace {

// Resource names and types become path components: nothing that can leave the folder.
bool is_safe_component(const std::string& s)
{
	return s.find('/') == std::string::npos && s.find('\\') == std::string::npos
	       && s.find("..") == std::string::npos && s.find('\0') == std::string::npos;
}

void check_names(const std::string& type, const std::string& name)
{
	if (!is_safe_component(type) || !is_safe_component(name))
		throw std::runtime_error("Invalid resource name. Type = " + type + " Name = " + name);
}

std::string extension_of(const std::string& folder, bool shared_method)
{
	if (folder == "apic2") return "apic";
	if (folder == "wave" && !shared_method) return "wav";
	return folder;
}

std::string file_path(const std::string& folder, const std::string& name, const std::string& ext)
{
	const std::string res = VarMac::use_instance().get_plugin_path() + "/Contents/Resources/";
	std::string path = res + folder + "/" + name + "." + ext;
	if (!FileOp::is_existing(path)) path = res + name + "." + ext;
	return path;
}

// Reads the whole file into buf; the messages are those of the callers' failure table.
void read_file(ResourceManager::Buffer& buf, const std::string& path, const std::string& ftell_text)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (f == nullptr) throw std::runtime_error("Can't find file " + path);
	long len = -1;
	if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
	if (len < 0) {
		std::fclose(f);
		throw std::runtime_error(ftell_text);
	}
	std::rewind(f);
	ResourceManager::Buffer tmp(size_t(len), 0);
	const size_t got = len > 0 ? std::fread(tmp.data(), 1, size_t(len), f) : 0;
	std::fclose(f);
	if (got != size_t(len)) throw std::runtime_error("Can't read file " + path);
	buf.swap(tmp);
}

int open_for_reading(const std::string& path)
{
	int fd;
	do {
		fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	} while (fd < 0 && errno == EINTR);
	return fd;
}

uint32_t read_word(const ResourceManager::Buffer& b, size_t pos)
{
	uint32_t w;
	std::memcpy(&w, &b[pos], 4);
	return w;
}

void swap_word(ResourceManager::Buffer& b, size_t pos)
{
	std::swap(b[pos], b[pos + 3]);
	std::swap(b[pos + 1], b[pos + 2]);
}

}  // namespace

// The file of file_path() opened for reading (-1 when neither can be opened), and its path:
// one open instead of a test and an open, as a picture of the editor is one of many. The file
// in the type's folder is opened by its name in that folder, kept open from the last call (a
// name never holds a '/', check_names).
int ResourceManager::open_file_path(std::string& path, const std::string& folder, const std::string& name,
                                    const std::string& ext)
{
	const std::string res = VarMac::use_instance().get_plugin_path() + "/Contents/Resources/";
	const std::string folder_path = res + folder;
	const std::string file_name = name + "." + ext;
	path = folder_path + "/" + file_name;
	if (folder_path != _folder_path) {
		close_folder();
		do {
			_folder_fd = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		} while (_folder_fd < 0 && errno == EINTR);
		_folder_path = folder_path;
	}
	int fd = -1;
	if (_folder_fd >= 0) {
		do {
			fd = ::openat(_folder_fd, file_name.c_str(), O_RDONLY | O_CLOEXEC);
		} while (fd < 0 && errno == EINTR);
	}
	// Also when the folder kept open is no longer the one at its path.
	if (fd < 0) {
		fd = open_for_reading(path);
	}
	if (fd < 0) {
		path = res + file_name;
		fd = open_for_reading(path);
	}
	return fd;
}

void ResourceManager::close_folder()
{
	if (_folder_fd >= 0) {
		::close(_folder_fd);
	}
	_folder_fd = -1;
	_folder_path.clear();
}

ResourceManager::~ResourceManager()
{
	close_folder();
}

ResourceManager& ResourceManager::use_instance()
{
	static ResourceManager instance;
	return instance;
}

void ResourceManager::set_resource_method(ResourceMethod m)
{
	QLOG_INFO("ResourceManager::set_resource_method #%1%", int32_t(m));
	_method = m;
}

void ResourceManager::reset_for_tests()
{
	_maps_by_type.clear();
	_loaded_index.clear();
	_loaded_files.clear();
	_store.clear();
	_method = 0;
	close_folder();
}

namespace {

const size_t HUGE_PAGE = size_t(2) << 20;
const size_t STORE_BLOCK = 2 * HUGE_PAGE;

}  // namespace

quarnel::archi::UByte* ResourceManager::FileStore::take(size_t len)
{
	const size_t room = (len + 15) & ~size_t(15);
	if (room > _free_len) {
		// A large file has a block of its own; the rest of the current block stays for the next ones.
		const size_t size = (room > STORE_BLOCK / 4) ? (room + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1) : STORE_BLOCK;
		// Aligned on a huge page: mapped larger, then the ends are given back.
		const size_t span = size + HUGE_PAGE;
		void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (raw == MAP_FAILED) {
			throw std::bad_alloc();
		}
		const uintptr_t start = uintptr_t(raw);
		const uintptr_t base = (start + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
		if (base > start) {
			::munmap(raw, base - start);
		}
		if (base + size < start + span) {
			::munmap(reinterpret_cast<void*>(base + size), start + span - (base + size));
		}
#ifdef MADV_HUGEPAGE
		::madvise(reinterpret_cast<void*>(base), size, MADV_HUGEPAGE);  // advice only
#endif
		_block_arr.push_back(Block{reinterpret_cast<void*>(base), size});
		quarnel::archi::UByte* ptr = reinterpret_cast<quarnel::archi::UByte*>(base);
		if (size - room < _free_len) {
			return ptr;
		}
		_cur_base = ptr;
		_free_ptr = ptr;
		_free_len = size;
	}
	quarnel::archi::UByte* ptr = _free_ptr;
	_free_ptr += room;
	_free_len -= room;
	return ptr;
}

void ResourceManager::FileStore::give_back(quarnel::archi::UByte* ptr)
{
	// Only the end of the free room can grow back; a file in a block of its own stays there
	// until the store is emptied.
	if (ptr != nullptr && ptr >= _cur_base && ptr < _free_ptr) {
		_free_len += size_t(_free_ptr - ptr);
		_free_ptr = ptr;
	}
}

void ResourceManager::FileStore::clear()
{
	for (const Block& b : _block_arr) {
		::munmap(b._base, b._size);
	}
	_block_arr.clear();
	_cur_base = nullptr;
	_free_ptr = nullptr;
	_free_len = 0;
}

// Reads the whole file of fd (which it closes; -1 is a file that could not be opened) into the
// store; the messages are those of read_file().
void ResourceManager::read_file_to_store(LoadedFile& file, int fd, const std::string& path,
                                         const std::string& ftell_text)
{
	if (fd < 0) throw std::runtime_error("Can't find file " + path);
	struct Closer {
		int fd;
		~Closer() { ::close(fd); }
	} closer{fd};
	// A regular file's size in one call rather than two seeks: a bundle holds some fifteen
	// hundred files. Anything else is sized as it always was.
	struct stat st;
	off_t len = -1;
	if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
		len = st.st_size;
	} else {
		len = ::lseek(fd, 0, SEEK_END);
		if (len < 0 || ::lseek(fd, 0, SEEK_SET) != 0) throw std::runtime_error(ftell_text);
	}
	if (len < 0) throw std::runtime_error(ftell_text);
	quarnel::archi::UByte* data = (len > 0) ? _store.take(size_t(len)) : nullptr;
	size_t got = 0;
	while (got < size_t(len)) {
		const ssize_t n = ::read(fd, data + got, size_t(len) - got);
		if (n < 0 && errno == EINTR) continue;
		if (n <= 0) break;
		got += size_t(n);
	}
	if (got != size_t(len)) {
		_store.give_back(data);
		throw std::runtime_error("Can't read file " + path);
	}
	file._data = data;
	file._size = size_t(len);
}

void ResourceManager::get_resource(void*& data, int32_t& size, const std::string& type, const std::string& name)
{
	QLOG_INFO("ResourceManager::get_resource type = %1%, name = %2%...", type, name);
	if (_method == ResourceMethod_BUNDLE_INDIVIDUAL_FILES) {
		QLOG_INFO("ResourceManager::get_resource ResourceMethod_BUNDLE_INDIVIDUAL_FILES...");
		check_names(type, name);
		const auto key = std::make_pair(type, name);
		auto it = _loaded_index.find(key);
		if (it == _loaded_index.end()) {
			const std::string folder = basic::to_lcase(type);
			std::string path;
			const int fd = open_file_path(path, folder, name, extension_of(folder, false));
			QLOG_INFO("ResourceManager::get_resource opening file path = %1%...", path);
			LoadedFile file;
			read_file_to_store(file, fd, path, "ftell failed.");
			_loaded_files.push_back(file);
			it = _loaded_index.emplace(key, &_loaded_files.back()).first;
		}
		// An empty file has no bytes to point at, as an empty buffer.
		data = it->second->_data;
		size = int32_t(it->second->_size);
		QLOG_INFO("ResourceManager::get_resource ResourceMethod_BUNDLE_INDIVIDUAL_FILES OK.");
	} else if (_method == ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES) {
		QLOG_INFO("ResourceManager::get_resource ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES...");
		check_names(type, name);
		const std::string folder = basic::to_lcase(type);
		const std::string ext = extension_of(folder, true);
		const std::string key = name + "." + ext;
		ResourceMap* shared = use_bundle_shared_rsrc_map();
		auto it = shared->find(key);
		if (it == shared->end()) {
			QLOG_INFO("ResourceManager::get_resource : resource '%1%' not loaded ; load now", key);
			const std::string path = file_path(folder, name, ext);
			QLOG_INFO("ResourceManager::get_resource opening file path = %1%...", path);
			Buffer buf;
			read_file(buf, path, "ftell failed.");
			it = shared->emplace(key, Buffer()).first;
			it->second.swap(buf);
		}
		data = it->second.data();
		size = int32_t(it->second.size());
		QLOG_INFO("ResourceManager::get_resource ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES OK.");
	} else {
		auto it = _maps_by_type.find(type);
		if (it == _maps_by_type.end()) {
			QLOG_INFO("ResourceManager::get_resource : resource '%1%' '%2%' not loaded ; load now", type, name);
			ResourceMap map;
			load_resource(map, type);
			it = _maps_by_type.emplace(type, ResourceMap()).first;
			it->second.swap(map);
			QLOG_INFO("ResourceManager::get_resource : resource inserted");
		}
		auto r = it->second.find(name);
		if (r == it->second.end())
			throw std::runtime_error("Resource not found. Type = " + type + " Name = " + name);
		data = r->second.data();
		size = int32_t(r->second.size());
	}
	QLOG_INFO("ResourceManager::get_resource OK.");
}

ResourceManager::ResourceMap* ResourceManager::use_bundle_shared_rsrc_map()
{
	SharedResourceManager& srm = SharedResourceManager::use_instance();
	ResourceMap* map = srm.get<ResourceMap>("ResourceMap");
	if (map == nullptr) {
		// This module's own store, freed at exit; other modules of the process find it through
		// the shared map. Made after the shared map's owner, so it is destroyed before it.
		static ResourceMap own;
		map = &own;
		(*srm.use_key_ptr_map())["ResourceMap"] = map;
	}
	return map;
}

void ResourceManager::load_resource(ResourceMap& map, const std::string& type)
{
	QLOG_INFO("ResourceManager::load_resource...");
	Buffer buf;
	if (_method == ResourceMethod_RSRC)
		read_resource(buf, type);
	else if (_method == ResourceMethod_BUNDLE)
		read_bundle_file(buf, type);
	else
		throw std::runtime_error("Unexpected resource method");
	const size_t len = buf.size();
	size_t p = 0;
	while (p != len) {
		size_t z = p;
		while (z < len && buf[z] != 0) ++z;
		if (z >= len) throw std::runtime_error("Unexpected EOR while reading rsrc name. Type = " + type);
		if (!(z + 5 < len)) throw std::runtime_error("Unexpected EOR while reading rsrc size. Type = " + type);
		const size_t size = (size_t(buf[z + 1]) << 24) | (size_t(buf[z + 2]) << 16) | (size_t(buf[z + 3]) << 8)
		                    | size_t(buf[z + 4]);
		if (size > len - (z + 5)) throw std::runtime_error("Unexpected EOR while reading rsrc data. Type = " + type);
		const std::string name(reinterpret_cast<const char*>(&buf[p]), z - p);
		map[name] = Buffer(buf.begin() + long(z + 5), buf.begin() + long(z + 5 + size));
		p = z + 5 + size;
	}
	QLOG_INFO("ResourceManager::load_resource OK.");
}

void ResourceManager::read_resource(Buffer& buf, const std::string& type)
{
	QLOG_INFO("ResourceManager::read_resource...");
	if (type.size() > 255) throw std::runtime_error("rsrc type name > 255. Type = " + type);
	Str255 pname;
	sys_mac_fnc::convert_str_2_p(pname, 255, type);
	Handle h = GetNamedResource(make_fcc("RSRC"), pname);
	if (h == nullptr) throw std::runtime_error("Can't find rsrc 'RSRC' name = " + type);
	const long size = GetHandleSize(h);
	if (size == 0) {
		ReleaseResource(h);
		throw std::runtime_error("GetHandleSize failed. Type = " + type);
	}
	HLock(h);
	buf.assign(reinterpret_cast<const quarnel::archi::UByte*>(*h), reinterpret_cast<const quarnel::archi::UByte*>(*h) + size);
	HUnlock(h);
	ReleaseResource(h);
	QLOG_INFO("ResourceManager::read_resource OK.");
}

void ResourceManager::read_bundle_file(Buffer& buf, const std::string& type)
{
	QLOG_INFO("ResourceManager::read_bundle_file...");
	check_names(type, std::string());
	const std::string path = VarMac::use_instance().get_plugin_path() + "/Contents/Resources/" + basic::to_lcase(type);
	read_file(buf, path, "ftell failed. Type = " + type);
	QLOG_INFO("ResourceManager::read_bundle_file OK.");
}

void ResourceManager::apic_little_to_big_endian(Buffer& apic)
{
	const size_t len = apic.size();
	if (len < 36) return;
	std::memset(&apic[0], 0, 4);
	for (size_t w = 1; w <= 8; ++w) swap_word(apic, w * 4);
	const uint32_t depth = read_word(apic, 12);
	const uint64_t width = read_word(apic, 16);
	const uint64_t height = read_word(apic, 20);
	const uint64_t colours = read_word(apic, 24);
	const uint64_t pix = read_word(apic, 28);
	const uint64_t pal = read_word(apic, 32);
	// The header is outside input: swap only what lies inside the buffer.
	if (depth == 8) {
		if (pal > len || colours > (len - pal) / 4) return;
		for (uint64_t i = 0; i < colours; ++i) swap_word(apic, size_t(pal + i * 4));
	} else if (depth == 24) {
		const uint64_t n = width * height;
		if (pix > len || width > 0xFFFFFFFFu || n > (len - pix) / 4) return;
		for (uint64_t i = 0; i < n; ++i) swap_word(apic, size_t(pix + i * 4));
	}
}

void* get_resource(const char* type, const char* name)
{
	void* data = nullptr;
	int32_t size = 0;
	ResourceManager::use_instance().get_resource(data, size, type, name);
	return data;
}

}  // namespace sys
