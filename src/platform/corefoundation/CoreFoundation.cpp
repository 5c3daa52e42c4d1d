/*
 * Implements reference-counted strings, file URLs, bundles and time zones, with calendar
 * arithmetic beside them. Objects share one counted header, and text is held as UTF-16 and
 * converted at the edges, to UTF-8 for paths, symbol names and registry keys. A bundle is created
 * from a directory URL, then loaded, and only then asked for functions. Bundles with an identifier
 * are kept in a locked registry, so a later lookup finds the same object. Dates pass through a day
 * count from 1970, shifted to the 2001 epoch on the way in or out.
 */
#include "platform/corefoundation/CoreFoundation.h"

#include "platform/files/Utf8Names.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/time.h>

// Every object starts with this header; CFRelease deletes through the virtual destructor.
struct CFObject {
	// Starts at one, the reference that belongs to whoever created the object.
	std::atomic<long> refs{1};
	// Makes CFRelease a no-op for this object, whatever its count.
	bool immortal = false;
	virtual ~CFObject() = default;
};

// Lengths and indexes count UTF-16 units, so a character above U+FFFF counts as two.
struct __CFString : CFObject {
	std::u16string chars;
};

struct __CFURL : CFObject {
	std::string path;  // POSIX path, UTF-8
	bool directory = false;
};

// Owns its identifier string and the loaded module. The module stays null until
// CFBundleLoadExecutable succeeds.
struct __CFBundle : CFObject {
	std::string path;
	CFStringRef identifier = nullptr;
	std::string executable;
	void* module = nullptr;
	~__CFBundle() override;
};

// Holds no rules of its own: when utc is false, the process's local zone is consulted at each
// conversion.
struct __CFTimeZone : CFObject {
	bool utc = false;
};

namespace {

// Unicode values for the upper half of Mac Roman, indexed by the byte minus 0x80. The order is the
// encoding itself, and both directions of conversion read it.
const UniChar kMacRomanHigh[128] = {
	0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
	0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
	0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
	0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
	0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
	0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
	0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
	0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
	0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
	0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
	0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
	0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
	0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
	0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
	0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
	0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Searches the table backwards from character to byte; -1 means that Mac Roman lacks the
// character.
int unicode_to_mac_roman(UniChar u)
{
	if (u < 0x80) return u;
	for (int i = 0; i < 128; ++i) {
		if (kMacRomanHigh[i] == u) return 0x80 + i;
	}
	return -1;
}

// Appends to out as it goes, so after a false return out may hold the part before the bad
// sequence.
bool decode_utf8(const UInt8* p, CFIndex n, std::u16string& out)
{
	CFIndex i = 0;
	while (i < n) {
		char32_t u = 0;
		const size_t len = standin::files::decode_utf8_char(p + i, size_t(n - i), u);
		if (len == 0) return false;
		if (u >= 0x10000) {
			// Splits the character into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
			// give 0xD83D and lower ten bits 0xDE00.
			u -= 0x10000;
			out += char16_t(0xD800 + (u >> 10));
			out += char16_t(0xDC00 + (u & 0x3FF));
		} else {
			out += char16_t(u);
		}
		i += CFIndex(len);
	}
	return true;
}

// Bytes of one character (or surrogate pair) at index i in the encoding; 0 when it has none.
int encode_char(const std::u16string& s, CFIndex i, CFIndex end, CFStringEncoding enc, UInt8 out[4], int& units)
{
	units = 1;
	uint32_t u = s[size_t(i)];
	if (enc == kCFStringEncodingMacRoman || enc == kCFStringEncodingASCII) {
		// Surrogates are not in the table, so each half of a pair fails here separately, with
		// units left at 1.
		const int b = unicode_to_mac_roman(char16_t(u));
		if (b < 0 || (enc == kCFStringEncodingASCII && b >= 0x80)) return 0;
		out[0] = UInt8(b);
		return 1;
	}
	// The second half must lie before end, so a range that cuts a pair in two yields a lone
	// surrogate, which has no encoding.
	if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && s[size_t(i + 1)] >= 0xDC00 && s[size_t(i + 1)] <= 0xDFFF) {
		u = 0x10000 + ((u - 0xD800) << 10) + (s[size_t(i + 1)] - 0xDC00);
		units = 2;
	} else if (u >= 0xD800 && u <= 0xDFFF) {
		return 0;
	}
	if (u < 0x80) {
		out[0] = UInt8(u);
		return 1;
	}
	if (u < 0x800) {
		out[0] = UInt8(0xC0 | (u >> 6));
		out[1] = UInt8(0x80 | (u & 0x3F));
		return 2;
	}
	// For example, 0x20AC becomes E2 82 AC.
	if (u < 0x10000) {
		out[0] = UInt8(0xE0 | (u >> 12));
		out[1] = UInt8(0x80 | ((u >> 6) & 0x3F));
		out[2] = UInt8(0x80 | (u & 0x3F));
		return 3;
	}
	out[0] = UInt8(0xF0 | (u >> 18));
	out[1] = UInt8(0x80 | ((u >> 12) & 0x3F));
	out[2] = UInt8(0x80 | ((u >> 6) & 0x3F));
	out[3] = UInt8(0x80 | (u & 0x3F));
	return 4;
}

// Cannot fail: null gives an empty string and an unpaired surrogate turns into a question mark.
std::string to_utf8(CFStringRef s)
{
	std::string out;
	if (s == nullptr) return out;
	const CFIndex n = CFIndex(s->chars.size());
	for (CFIndex i = 0; i < n;) {
		UInt8 b[4];
		int units = 1;
		const int k = encode_char(s->chars, i, n, kCFStringEncodingUTF8, b, units);
		if (k == 0) {
			out += '?';
			i += 1;
			continue;
		}
		out.append(reinterpret_cast<const char*>(b), size_t(k));
		i += units;
	}
	return out;
}

// The caller receives the new string's single reference.
__CFString* make_string(const std::u16string& chars)
{
	auto* s = new __CFString;
	s->chars = chars;
	return s;
}

// Days from 0000-03-01 style civil arithmetic, proleptic Gregorian, any year.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
	// Years are counted from March, so January and February belong to the year before and a leap
	// day falls at its end.
	y -= m <= 2;
	// Rounds down for negative years too: -1 gives era -1 and year 399 within it, keeping yoe in 0
	// to 399.
	const int64_t era = (y >= 0 ? y : y - 399) / 400;
	const unsigned yoe = unsigned(y - era * 400);
	// Day of the March-based year, 0 for 1 March. For 1970-01-01 it is 306, in year 369 of era 4,
	// which makes doe 135080 and the final result 0.
	const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
}

// The inverse of days_from_civil, by the same eras of 400 years or 146097 days.
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
	z += 719468;
	const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
	const unsigned doe = unsigned(z - era * 146097);
	// Takes out the leap days before dividing by 365. Day 0 has doe 135080, which gives 134991 /
	// 365 = 369, then day 306 of that year and so 1 January 1970.
	const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	y = int64_t(yoe) + era * 400;
	const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	const unsigned mp = (5 * doy + 2) / 153;
	d = doy - (153 * mp + 2) / 5 + 1;
	m = mp < 10 ? mp + 3 : mp - 9;
	y += m <= 2;
}

constexpr double kSeconds1970To2001 = 978307200.0;

// Offset of the process's zone from UTC, in seconds, at the instant t (seconds since 1970).
long local_offset(int64_t t)
{
	time_t tt = time_t(t);
	struct tm tmv;
	// An instant the C library can't break down is treated as UTC. Otherwise the offset includes
	// daylight saving and is positive east of Greenwich.
	if (localtime_r(&tt, &tmv) == nullptr) return 0;
	return tmv.tm_gmtoff;
}

}  // namespace

// Function pointers taken from the module must not be used after this, since closing it may unmap
// the code.
__CFBundle::~__CFBundle()
{
	if (identifier != nullptr) CFRelease(identifier);
	if (module != nullptr) dlclose(module);
}

CFTypeRef CFRetain(CFTypeRef cf)
{
	if (cf != nullptr) const_cast<CFObject*>(static_cast<const CFObject*>(cf))->refs.fetch_add(1);
	return cf;
}

void CFRelease(CFTypeRef cf)
{
	if (cf == nullptr) return;
	auto* o = const_cast<CFObject*>(static_cast<const CFObject*>(cf));
	if (o->immortal) return;
	// fetch_sub returns the count before the decrement, so exactly one thread sees 1 and deletes.
	if (o->refs.fetch_sub(1) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
	return cf == nullptr ? 0 : static_cast<const CFObject*>(cf)->refs.load();
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean)
{
	// Null bytes with a zero count are accepted and make an empty string.
	if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
	std::u16string chars;
	if (encoding == kCFStringEncodingUTF8) {
		// One malformed sequence rejects the whole input; no partial string is returned.
		if (!decode_utf8(bytes, numBytes, chars)) return nullptr;
	} else if (encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingASCII) {
		for (CFIndex i = 0; i < numBytes; ++i) {
			const UInt8 c = bytes[i];
			if (c >= 0x80 && encoding == kCFStringEncodingASCII) return nullptr;
			chars += char16_t(c < 0x80 ? c : kMacRomanHigh[c - 0x80]);
		}
	} else {
		return nullptr;
	}
	return make_string(chars);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding)
{
	if (cStr == nullptr) return nullptr;
	return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr), CFIndex(std::strlen(cStr)), encoding,
	                               false);
}

// Equal texts share one immortal object, so repeated calls return the same pointer. The lock
// covers both lookup and insertion, which keeps two threads from making separate objects for one
// text.
CFStringRef CFStringMakeConstant(const char* text)
{
	// Never destroyed: constant strings live until the very end of the process.
	static std::mutex* lock = new std::mutex;
	static auto* table_ptr = new std::map<std::string, __CFString*>;
	auto& table = *table_ptr;
	std::lock_guard<std::mutex> g(*lock);
	auto it = table.find(text);
	if (it != table.end()) return it->second;
	std::u16string chars;
	const size_t n = std::strlen(text);
	// Text that isn't valid UTF-8 yields an empty string, still cached under its own bytes.
	if (!decode_utf8(reinterpret_cast<const UInt8*>(text), CFIndex(n), chars)) chars.clear();
	__CFString* s = make_string(chars);
	s->immortal = true;
	table[text] = s;
	return s;
}

CFIndex CFStringGetLength(CFStringRef s) { return s == nullptr ? 0 : CFIndex(s->chars.size()); }

CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, UInt8 lossByte, Boolean,
                         UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen)
{
	// Cleared first, so that a refused call reports no bytes.
	if (usedBufLen != nullptr) *usedBufLen = 0;
	if (s == nullptr || range.location < 0 || range.length < 0
	    || range.location + range.length > CFIndex(s->chars.size()))
		return 0;
	const CFIndex end = range.location + range.length;
	CFIndex used = 0;
	CFIndex i = range.location;
	while (i < end) {
		UInt8 b[4];
		int units = 1;
		int k = encode_char(s->chars, i, end, encoding, b, units);
		if (k == 0) {
			// Without a loss byte, conversion stops at the first character that the encoding
			// lacks, and the return value tells how far it got.
			if (lossByte == 0) break;
			b[0] = lossByte;
			k = 1;
		}
		// A null buffer turns the call into a measurement: bytes are counted and maxBufLen is
		// ignored.
		if (buffer != nullptr) {
			// A character is written whole or not at all, so the output never ends inside a
			// multi-byte sequence.
			if (used + k > maxBufLen) break;
			std::memcpy(buffer + used, b, size_t(k));
		}
		used += k;
		i += units;
	}
	if (usedBufLen != nullptr) *usedBufLen = used;
	// Counts UTF-16 units consumed, whereas usedBufLen counts bytes produced.
	return i - range.location;
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
	if (s == nullptr || buffer == nullptr || bufferSize <= 0) return false;
	CFIndex used = 0;
	const CFIndex n = CFStringGetLength(s);
	// One byte is held back for the terminator, and a zero loss byte makes any unencodable
	// character a failure. The buffer may then hold partial text without a terminator.
	const CFIndex done = CFStringGetBytes(s, CFRangeMake(0, n), encoding, 0, false,
	                                      reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
	if (done != n) return false;
	buffer[used] = '\0';
	return true;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
	// One UTF-16 unit needs at most three UTF-8 bytes; a pair needs four for two units, within the
	// six allowed. The terminator is not counted.
	return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* ref)
{
	if (ref == nullptr) return nullptr;
	UInt8 path[4096];
	Boolean is_dir = false;
	if (FSRefMakePath(ref, path, sizeof(path)) != noErr) return nullptr;
	// The path is looked up again only to learn whether it names a directory; the resulting ref is
	// dropped.
	FSRef probe;
	if (FSPathMakeRef(path, &probe, &is_dir) != noErr) return nullptr;
	auto* u = new __CFURL;
	u->path = reinterpret_cast<const char*>(path);
	u->directory = is_dir;
	return u;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle, Boolean isDirectory)
{
	if (path == nullptr) return nullptr;
	auto* u = new __CFURL;
	u->path = to_utf8(path);
	// Taken from the caller without consulting the disk.
	u->directory = isDirectory;
	return u;
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               Boolean isDirectory)
{
	if (url == nullptr || component == nullptr) return nullptr;
	const std::string c = to_utf8(component);
	if (c.empty()) return nullptr;
	auto* u = new __CFURL;
	u->path = url->path;
	// Adds a slash only where one is missing: "/a" and "/a/" with component "b" both give "/a/b".
	if (u->path.empty() || u->path.back() != '/') u->path += '/';
	u->path += c;
	u->directory = isDirectory;
	return u;
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
	// The terminator must fit as well, so a 5-byte path needs a buffer of 6.
	if (url == nullptr || buffer == nullptr || CFIndex(url->path.size()) + 1 > maxBufLen) return false;
	std::memcpy(buffer, url->path.c_str(), url->path.size() + 1);
	return true;
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref)
{
	if (url == nullptr) return false;
	return FSPathMakeRef(reinterpret_cast<const UInt8*>(url->path.c_str()), ref, nullptr) == noErr;
}

namespace {

// Must be held for every use of bundles().
std::mutex g_bundle_lock;
std::map<std::string, __CFBundle*>& bundles()  // by identifier; the registry holds one reference
{
	static auto* m = new std::map<std::string, __CFBundle*>;  // never destroyed
	return *m;
}

// The text of <string> after <key>key</key> in a property list; empty when absent.
std::string plist_value(const std::string& plist, const std::string& key)
{
	const std::string k = "<key>" + key + "</key>";
	size_t p = plist.find(k);
	if (p == std::string::npos) return std::string();
	p = plist.find("<string>", p + k.size());
	if (p == std::string::npos) return std::string();
	// Steps over the eight characters of the opening tag.
	p += 8;
	const size_t e = plist.find("</string>", p);
	if (e == std::string::npos) return std::string();
	return plist.substr(p, e - p);
}

}  // namespace

// Returns a reference the caller must release, whether the bundle is new or already registered.
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
	if (bundleURL == nullptr) return nullptr;
	FSRef ref;
	Boolean is_dir = false;
	if (FSPathMakeRef(reinterpret_cast<const UInt8*>(bundleURL->path.c_str()), &ref, &is_dir) != noErr || !is_dir)
		return nullptr;
	// Stays empty when the file can't be opened; the bundle is then made without an identifier and
	// isn't registered. Reading stops once the text has reached 1 MiB.
	std::string plist;
	if (FILE* f = std::fopen((ref.path + "/Contents/Info.plist").c_str(), "rb")) {
		char buf[4096];
		size_t n;
		while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && plist.size() < (1u << 20)) plist.append(buf, n);
		std::fclose(f);
	}
	// Held from lookup to insertion, so two threads opening the same bundle end up with one
	// registered object.
	std::lock_guard<std::mutex> g(g_bundle_lock);
	const std::string id = plist_value(plist, "CFBundleIdentifier");
	if (!id.empty()) {
		auto it = bundles().find(id);
		// The path must match too. A second bundle with the same identifier elsewhere gets its own
		// object, while the registry keeps the first.
		if (it != bundles().end() && it->second->path == ref.path) {
			CFRetain(it->second);
			return it->second;
		}
	}
	auto* b = new __CFBundle;
	b->path = ref.path;
	b->executable = plist_value(plist, "CFBundleExecutable");
	if (!id.empty()) {
		b->identifier = CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8);
		auto it = bundles().find(id);
		if (it == bundles().end()) {
			CFRetain(b);  // the registry's reference
			bundles()[id] = b;
		}
	}
	return b;
}

// Finds only bundles that CFBundleCreate has registered. The result is borrowed: no reference is
// added for the caller.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
{
	if (bundleID == nullptr) return nullptr;
	std::lock_guard<std::mutex> g(g_bundle_lock);
	auto it = bundles().find(to_utf8(bundleID));
	return it == bundles().end() ? nullptr : it->second;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) { return bundle == nullptr ? nullptr : bundle->identifier; }

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
	if (bundle == nullptr) return nullptr;
	auto* u = new __CFURL;
	u->path = bundle->path;
	u->directory = true;
	return u;
}

// Repeated calls succeed without opening the module again.
Boolean CFBundleLoadExecutable(CFBundleRef bundle)
{
	if (bundle == nullptr) return false;
	if (bundle->module != nullptr) return true;
	std::string exe = bundle->executable;
	// Falls back on the directory name without its extension: "/x/Foo.bundle" gives "Foo". A dot
	// in first place is not taken for an extension.
	if (exe.empty()) {
		const size_t slash = bundle->path.rfind('/');
		exe = bundle->path.substr(slash + 1);
		const size_t dot = exe.rfind('.');
		if (dot != std::string::npos && dot > 0) exe.erase(dot);
	}
	// The name has to be a single component, so that the path built below stays directly inside
	// Contents/MacOS.
	if (exe.find('/') != std::string::npos || exe == "." || exe == "..") return false;
	const std::string path = bundle->path + "/Contents/MacOS/" + exe;
	// RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
	// module's symbols from serving libraries loaded afterwards.
	bundle->module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	return bundle->module != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) { return bundle != nullptr && bundle->module != nullptr; }

// Gives null until the executable has been loaded. The pointer is good only while the bundle keeps
// its module open.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef name)
{
	if (bundle == nullptr || bundle->module == nullptr || name == nullptr) return nullptr;
	return dlsym(bundle->module, to_utf8(name).c_str());
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
	struct timespec ts;
	clock_gettime(CLOCK_REALTIME, &ts);
	return double(ts.tv_sec) - kSeconds1970To2001 + double(ts.tv_nsec) * 1e-9;
}

CFTimeZoneRef CFTimeZoneCopySystem()
{
	auto* z = new __CFTimeZone;
	z->utc = false;
	return z;
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean)
{
	// A null name converts to empty text and is refused like an unknown zone.
	const std::string n = to_utf8(name);
	if (n != "UTC" && n != "GMT") return nullptr;
	auto* z = new __CFTimeZone;
	z->utc = true;
	return z;
}

// Checks only the fields whose flags are set.
Boolean CFGregorianDateIsValid(CFGregorianDate g, CFOptionFlags unitFlags)
{
	if ((unitFlags & kCFGregorianUnitsMonths) && (g.month < 1 || g.month > 12)) return false;
	if (unitFlags & kCFGregorianUnitsDays) {
		// The month is tested again because it may not have been flagged, and it indexes the
		// length table below.
		if (g.month < 1 || g.month > 12 || g.day < 1) return false;
		static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
		// Century years count only when divisible by 400: 2000 is leap, 1900 is not.
		const bool leap = (g.year % 4 == 0 && g.year % 100 != 0) || g.year % 400 == 0;
		const int max = len[g.month - 1] + (g.month == 2 && leap ? 1 : 0);
		if (g.day > max) return false;
	}
	if ((unitFlags & kCFGregorianUnitsHours) && (g.hour < 0 || g.hour > 23)) return false;
	if ((unitFlags & kCFGregorianUnitsMinutes) && (g.minute < 0 || g.minute > 59)) return false;
	// Written as a negated range so that NaN, which fails both comparisons, is rejected.
	if ((unitFlags & kCFGregorianUnitsSeconds) && !(g.second >= 0.0 && g.second < 60.0)) return false;
	return true;
}

// The date must already be valid, as the fields are used unchecked. A null zone means UTC.
CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate g, CFTimeZoneRef tz)
{
	const int64_t days = days_from_civil(g.year, unsigned(g.month), unsigned(g.day));
	const int64_t local = days * 86400 + int64_t(g.hour) * 3600 + int64_t(g.minute) * 60;
	int64_t utc = local;
	if (tz != nullptr && !tz->utc) {
		// The offset at the instant itself: guess, then correct once across a zone change.
		long off = local_offset(local);
		// Where a zone moves from +1 to +2 hours at 01:00 UTC, local 01:30 first guesses +2, then
		// finds +1 at 23:30 UTC and correctly gives 00:30 UTC.
		off = local_offset(local - off);
		utc = local - off;
	}
	return double(utc) - kSeconds1970To2001 + g.second;
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz)
{
	const double s1970 = at + kSeconds1970To2001;
	const double whole = std::floor(s1970);
	int64_t t = int64_t(whole);
	if (tz != nullptr && !tz->utc) t += local_offset(t);
	// Rounds down for times before 1970: t = -1 gives day -1 and remainder 86399, which is
	// 23:59:59 on 31 December 1969.
	int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
	int64_t rem = t - days * 86400;
	int64_t y;
	unsigned m, d;
	civil_from_days(days, y, m, d);
	CFGregorianDate g;
	g.year = SInt32(y);
	g.month = SInt8(m);
	g.day = SInt8(d);
	g.hour = SInt8(rem / 3600);
	g.minute = SInt8((rem % 3600) / 60);
	// The fraction comes from the time before the zone shift, which moves whole seconds only.
	g.second = double(rem % 60) + (s1970 - whole);
	return g;
}

namespace standin {
namespace cf {

// Every byte value has a mapping, so there is no failure result to check.
UniChar mac_roman_to_unicode(unsigned char c) { return c < 0x80 ? UniChar(c) : kMacRomanHigh[c - 0x80]; }

}  // namespace cf
}  // namespace standin
