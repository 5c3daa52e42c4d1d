/*
 * Converts between the path and string forms of the Mac file interfaces, and adds helpers to
 * create a folder, centre a rectangle and load a framework. Path strings of this class are Mac
 * Roman bytes, so the FSRef functions go through a CFString to reach the UTF-8 that the system
 * calls expect. The functions that build a path report failure by an empty string, which callers
 * have to test for.
 */
#include "lib/sys/sys_mac/sys_mac_fnc.h"

#include "lib/quarnel/odbg/Log.h"
#include "platform/files/Folders.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace sys {

const char* const sys_mac_fnc::MAC_FILE_DELIMITER = "/";

namespace {

// Rounds down for negative values too: -3 gives -((3 + 1) / 2) = -2, where plain division gives
// -1.
int floor_half(int v)
{
	return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

OSStatus sys_mac_fnc::pathname_to_fsref(FSRef& ref, const std::string& path)
{
	CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
	                                        CFIndex(path.size()), kCFStringEncodingMacRoman, false);
	if (s == nullptr) return kTextUndefinedElementErr;
	const CFIndex len = CFStringGetLength(s);
	CFIndex needed = 0;
	// A first pass without a buffer only measures the UTF-8 length, as one Mac Roman byte can need
	// several. An empty path measures 0 and is refused below.
	CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed);
	if (needed <= 0) {
		CFRelease(s);
		return kTextUndefinedElementErr;
	}
	// The extra byte holds the terminating zero that FSPathMakeRef relies on.
	std::vector<UInt8> utf8(size_t(needed) + 1, 0);
	CFIndex used = 0;
	CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false, utf8.data(), needed, &used);
	CFRelease(s);
	utf8[size_t(used)] = 0;
	return FSPathMakeRef(utf8.data(), &ref, nullptr);
}

std::string sys_mac_fnc::pathname_from_fsref(const FSRef& ref)
{
	std::vector<UInt8> buf(30000, 0);
	if (FSRefMakePath(&ref, buf.data(), UInt32(buf.size())) != noErr) return std::string();
	CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, reinterpret_cast<const char*>(buf.data()),
	                                          kCFStringEncodingUTF8);
	if (s == nullptr) {
		QLOG_ERROR("sys_mac_fnc::pathname_from_fsref : the path is not valid UTF-8");
		return std::string();
	}
	const CFIndex len = CFStringGetLength(s);
	// Mac Roman takes one byte per character, so len bytes are enough for a full conversion.
	std::vector<UInt8> out(size_t(len) + 1, 0);
	CFIndex used = 0;
	const CFIndex done = CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingMacRoman, 0, false, out.data(),
	                                      len, &used);
	CFRelease(s);
	// A path cut at its first character outside Mac Roman would name another object: fail.
	if (done != len) {
		QLOG_ERROR("sys_mac_fnc::pathname_from_fsref : path %1% has characters outside Mac Roman",
		           reinterpret_cast<const char*>(buf.data()));
		return std::string();
	}
	return std::string(reinterpret_cast<const char*>(out.data()), size_t(used));
}

// Climbs from the folder to the root, putting each name in front. For folder b inside a at the
// root, result grows from "b/" to "a/b/", and "/a/b/" is returned. The volume's own name is left
// out, and the root itself gives "/".
std::string sys_mac_fnc::pathname_from_dirid(int32_t dir_id, short vol_ref)
{
	std::string result;
	int32_t cur = dir_id;
	// The bound ends the climb if the parent links never reach the root.
	for (int depth = 0; depth < 4096; ++depth) {
		Str255 name = {0};
		CInfoPBRec pb;
		std::memset(&pb, 0, sizeof(pb));
		pb.ioNamePtr = name;
		pb.ioVRefNum = vol_ref;
		// An index of -1 asks about the directory whose ID is in ioDrDirID, so name is filled in
		// rather than read.
		pb.ioFDirIndex = -1;
		pb.ioDrDirID = cur;
		if (PBGetCatInfoSync(&pb) != noErr) return std::string();
		if (cur == fsRtDirID) return "/" + result;
		result = convert_p_2_str(name) + "/" + result;
		cur = pb.ioDrParID;
	}
	return std::string();
}

std::string sys_mac_fnc::convert_mac_path_2_unix(std::string mac_path)
{
	const size_t colon = mac_path.find(':');
	if (colon == std::string::npos) return std::string();
	// Drops the volume name but keeps its colon, which becomes the leading slash: "Disk:a:b" gives
	// "/a/b".
	std::string out = mac_path.substr(colon);
	for (char& c : out) {
		if (c == ':') c = '/';
	}
	return out;
}

std::string sys_mac_fnc::convert_unix_path_2_mac(std::string unix_path)
{
	Str255 vol = {0};
	SInt16 vref = 0;
	SInt32 dir = 0;
	HGetVol(vol, &vref, &dir);
	for (char& c : unix_path) {
		if (c == '/') c = ':';
	}
	// The leading slash has become the colon after the volume name: "/a/b" on default volume
	// "Disk" gives "Disk:a:b".
	return convert_p_2_str(vol) + unix_path;
}

HFSUniStr255 sys_mac_fnc::string_to_HFSUniStr255(const std::string& name)
{
	HFSUniStr255 u;
	std::memset(&u, 0, sizeof(u));
	// The unicode array holds 255 units; a longer name is cut.
	const size_t n = name.size() > 255 ? 255 : name.size();
	u.length = UInt16(n);
	for (size_t i = 0; i < n; ++i) u.unicode[i] = standin::cf::mac_roman_to_unicode(static_cast<unsigned char>(name[i]));
	return u;
}

// Writes a length byte and then the text, so dest needs room for max + 1 bytes. The length has to
// fit one byte, hence the limit of 255; longer text is cut.
void sys_mac_fnc::convert_str_2_p(unsigned char* dest, int max, std::string s)
{
	if (max < 0) max = 0;
	if (max > 255) max = 255;
	const size_t n = s.size() < size_t(max) ? s.size() : size_t(max);
	dest[0] = static_cast<unsigned char>(n);
	std::memcpy(dest + 1, s.data(), n);
}

std::string sys_mac_fnc::convert_p_2_str(const unsigned char* p)
{
	if (p == nullptr) return std::string();
	const size_t n = p[0];
	size_t k = 0;
	while (k < n && p[1 + k] != 0) ++k;
	return std::string(reinterpret_cast<const char*>(p + 1), k);
}

// Returns true when the folder was created and false when the name is already taken; other errors
// throw.
bool sys_mac_fnc::create_directory(std::string mac_path)
{
	Str255 name;
	convert_str_2_p(name, 255, mac_path);
	HParamBlockRec pb;
	std::memset(&pb, 0, sizeof(pb));
	pb.ioNamePtr = name;
	pb.ioVRefNum = 0;
	pb.ioDirID = 0;
	const OSErr err = PBDirCreateSync(&pb);
	if (err == noErr) return true;
	if (err == dupFNErr) return false;
	char text[1024];
	std::snprintf(text, sizeof(text), "sys_mac_fnc::create_directory PBDirCreate err = %d for path '%s'", int(err),
	              mac_path.c_str());
	throw std::runtime_error(text);
}

// Expects r to start at 0, 0, since only its bottom and right enter the offsets. A 240 by 450
// rectangle in a frame of 600 by 800 moves by 300 - 120 = 180 down and 400 - 225 = 175 right.
void sys_mac_fnc::center_rect(Rect& r, const Rect& frame)
{
	const int off_y = floor_half(int(frame.top) + int(frame.bottom)) - floor_half(r.bottom);
	const int off_x = floor_half(int(frame.left) + int(frame.right)) - floor_half(r.right);
	r.top = SInt16(r.top + off_y);
	r.bottom = SInt16(r.bottom + off_y);
	r.left = SInt16(r.left + off_x);
	r.right = SInt16(r.right + off_x);
}

// On success the caller owns the bundle reference and must release it; on failure *bundle is null.
OSStatus sys_mac_fnc::LoadFrameworkBundle(CFStringRef name, CFBundleRef* bundle)
{
	if (bundle == nullptr) return paramErr;
	*bundle = nullptr;
	FSRef folder;
	OSStatus err = FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, &folder);
	if (err != noErr) return err;
	CFURLRef base = CFURLCreateFromFSRef(kCFAllocatorDefault, &folder);
	CFURLRef url = nullptr;
	if (base == nullptr) err = coreFoundationUnknownErr;
	if (err == noErr) {
		url = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, base, name, false);
		if (url == nullptr) err = coreFoundationUnknownErr;
	}
	if (err == noErr) {
		*bundle = CFBundleCreate(kCFAllocatorDefault, url);
		if (*bundle == nullptr) err = coreFoundationUnknownErr;
	}
	if (err == noErr && !CFBundleLoadExecutable(*bundle)) err = coreFoundationUnknownErr;
	// Reached with a bundle when its executable failed to load; the reference is released here so
	// that the caller gets none.
	if (err != noErr && *bundle != nullptr) {
		CFRelease(*bundle);
		*bundle = nullptr;
	}
	if (url != nullptr) CFRelease(url);
	if (base != nullptr) CFRelease(base);
	return err;
}

}  // namespace sys
