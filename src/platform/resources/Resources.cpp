/*
 * Loads whole resource files into memory and looks up their entries by type and name along a chain
 * of open files. FSOpenResFile reads and parses a file before it joins the chain as the current
 * one; GetNamedResource then walks from the current file to older ones and returns a copy in a new
 * handle. That handle is recorded until ReleaseResource disposes of it. One mutex guards the
 * chain, while the last error is kept per thread.
 */
#include "platform/resources/Resources.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

struct ResFile {
	std::vector<standin::resources::Entry> entries;
};

struct Chain {
	std::mutex lock;
	std::map<ResFileRefNum, ResFile> files;
	std::vector<ResFileRefNum> order;  // search order: back is searched first
	// 0 means that no file is open, which is why numbering starts at 1.
	ResFileRefNum current = 0;
	ResFileRefNum next = 1;
	// Handles given out and not yet released. They hold copies, so they outlast CloseResFile.
	std::set<Handle> handles;
};

Chain& chain()
{
	static Chain* c = new Chain;  // never destroyed: usable from exit-time destructors
	return *c;
}

// ResError reports the last result on the calling thread, so threads do not overwrite each other's
// errors.
thread_local OSErr g_res_err = noErr;

bool read_all(const std::string& path, std::vector<unsigned char>& out)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (f == nullptr) return false;
	unsigned char buf[65536];
	size_t n;
	while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
	// fread returns 0 both at the end and on an error; ferror tells them apart. On failure, out
	// may hold part of the file.
	const bool ok = std::ferror(f) == 0;
	std::fclose(f);
	return ok;
}

// An empty file is valid and has no entries. A record cut short fails the whole parse, though rf
// may already hold the earlier ones.
bool parse(const std::vector<unsigned char>& b, ResFile& rf)
{
	size_t p = 0;
	while (p < b.size()) {
		// The fixed start of a record: 4 bytes of type, 2 of id and 1 of name length.
		if (b.size() - p < 7) return false;
		standin::resources::Entry e;
		e.type = (ResType(b[p]) << 24) | (ResType(b[p + 1]) << 16) | (ResType(b[p + 2]) << 8) | b[p + 3];
		e.id = SInt16((b[p + 4] << 8) | b[p + 5]);
		const size_t nl = b[p + 6];
		p += 7;
		// Covers the name and the 4 size bytes after it: a name of 5 needs 9 bytes left. As p
		// never passes the end, the subtraction cannot wrap.
		if (b.size() - p < nl + 4) return false;
		e.name.assign(reinterpret_cast<const char*>(&b[p]), nl);
		p += nl;
		const size_t size = (size_t(b[p]) << 24) | (size_t(b[p + 1]) << 16) | (size_t(b[p + 2]) << 8) | b[p + 3];
		p += 4;
		if (b.size() - p < size) return false;
		e.data.assign(b.begin() + long(p), b.begin() + long(p + size));
		p += size;
		rf.entries.push_back(std::move(e));
	}
	return true;
}

}  // namespace

ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8)
{
	UInt8 path[4096];
	if (ref == nullptr || FSRefMakePath(ref, path, sizeof(path)) != noErr) {
		g_res_err = fnfErr;
		return -1;
	}
	std::vector<unsigned char> bytes;
	if (!read_all(reinterpret_cast<const char*>(path), bytes)) {
		g_res_err = ioErr;
		return -1;
	}
	ResFile rf;
	if (!parse(bytes, rf)) {
		g_res_err = OSErr(-199);
		return -1;
	}  // mapReadErr
	// The lock is taken after the file has parsed, so a failed open leaves the chain and the
	// current file as they were.
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	const ResFileRefNum num = c.next++;
	c.files[num] = std::move(rf);
	c.order.push_back(num);
	c.current = num;
	g_res_err = noErr;
	return num;
}

void CloseResFile(ResFileRefNum refNum)
{
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	if (c.files.erase(refNum) == 0) {
		g_res_err = OSErr(-193);
		return;
	}  // resFNotFound
	for (auto it = c.order.begin(); it != c.order.end(); ++it) {
		if (*it == refNum) {
			c.order.erase(it);
			break;
		}
	}
	// Closing the current file falls back to the most recently opened one left; closing another
	// leaves the current file alone.
	if (c.current == refNum) c.current = c.order.empty() ? 0 : c.order.back();
	g_res_err = noErr;
}

void UseResFile(ResFileRefNum refNum)
{
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	if (c.files.count(refNum) == 0) {
		g_res_err = OSErr(-193);
		return;
	}
	// The search order stays unchanged, so lookups now skip files opened after this one.
	c.current = refNum;
	g_res_err = noErr;
}

ResFileRefNum CurResFile()
{
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	return c.current;
}

Handle GetNamedResource(ResType type, ConstStr255Param name)
{
	if (name == nullptr) {
		g_res_err = paramErr;
		return nullptr;
	}
	const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	// From the current file towards the oldest one.
	bool started = false;
	// With files 1, 2, 3 opened in that order and 2 current, 3 is skipped, then 2 and 1 are
	// searched.
	for (auto it = c.order.rbegin(); it != c.order.rend(); ++it) {
		if (*it == c.current) started = true;
		if (!started) continue;
		const ResFile& rf = c.files[*it];
		for (const auto& e : rf.entries) {
			if (e.type != type || e.name != wanted) continue;
			// Each lookup makes a new copy, so finding the same resource twice gives two handles
			// to release.
			Handle h = NewHandle(long(e.data.size()));
			if (h == nullptr) {
				g_res_err = memFullErr;
				return nullptr;
			}
			if (!e.data.empty()) std::memcpy(*h, e.data.data(), e.data.size());
			c.handles.insert(h);
			g_res_err = noErr;
			return h;
		}
	}
	g_res_err = resNotFound;
	return nullptr;
}

void ReleaseResource(Handle resource)
{
	Chain& c = chain();
	std::lock_guard<std::mutex> g(c.lock);
	// A handle not recorded here, such as one already released, is refused before it reaches
	// DisposeHandle.
	if (c.handles.erase(resource) == 0) {
		g_res_err = OSErr(-194);
		return;
	}  // resNotFound handle
	DisposeHandle(resource);
	g_res_err = noErr;
}

OSErr ResError() { return g_res_err; }

namespace standin {
namespace resources {

bool write_resource_file(const std::string& path, const std::vector<Entry>& entries)
{
	std::vector<unsigned char> b;
	for (const auto& e : entries) {
		// The length must fit in one byte. The file is opened after all records are built, so a
		// name too long leaves an existing file untouched.
		if (e.name.size() > 255) return false;
		for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(e.type >> s));
		// The id goes through uint16_t so that negative values split into plain bytes: -2 is
		// written as 0xFF, 0xFE.
		b.push_back(static_cast<unsigned char>(uint16_t(e.id) >> 8));
		b.push_back(static_cast<unsigned char>(uint16_t(e.id) & 0xFF));
		b.push_back(static_cast<unsigned char>(e.name.size()));
		b.insert(b.end(), e.name.begin(), e.name.end());
		const uint32_t n = uint32_t(e.data.size());
		for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(n >> s));
		b.insert(b.end(), e.data.begin(), e.data.end());
	}
	FILE* f = std::fopen(path.c_str(), "wb");
	if (f == nullptr) return false;
	const bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
	// fclose writes out what is still buffered, so its failure counts too; it comes first so that
	// the file is closed even after a short write.
	return std::fclose(f) == 0 && ok;
}

}  // namespace resources
}  // namespace standin
