// Core Foundation stand-in: reference-counted objects, strings (UTF-16 inside; Mac Roman and
// UTF-8 conversions), file URLs, bundles, absolute time, Gregorian dates and time zones.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/files/Files.h"

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef UInt32 CFStringEncoding;
typedef UInt32 CFOptionFlags;
struct __CFAllocator;
typedef const __CFAllocator* CFAllocatorRef;
struct __CFString;
typedef const __CFString* CFStringRef;
struct __CFURL;
typedef const __CFURL* CFURLRef;
struct __CFBundle;
typedef __CFBundle* CFBundleRef;
struct __CFTimeZone;
typedef const __CFTimeZone* CFTimeZoneRef;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
	CFIndex location;
	CFIndex length;
};
inline CFRange CFRangeMake(CFIndex loc, CFIndex len) { return CFRange{loc, len}; }

enum : CFStringEncoding {
	kCFStringEncodingMacRoman = 0,
	kCFStringEncodingASCII = 0x0600,
	kCFStringEncodingUTF8 = 0x08000100
};

enum : CFIndex { kCFNotFound = -1 };
enum CFURLPathStyle { kCFURLPOSIXPathStyle = 0 };

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);

// Strings. Bytes that do not decode give a null string.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFIndex CFStringGetLength(CFStringRef s);
// Converts the range into the encoding; stops at the first character the encoding lacks when
// lossByte is 0. Returns the number of characters converted; usedBufLen gets the byte count.
// A null buffer only measures.
CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
#define CFSTR(text) CFStringMakeConstant(text)
// A string that lives until process exit (the CFSTR form).
CFStringRef CFStringMakeConstant(const char* text);

// File URLs.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef alloc, const FSRef* ref);
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url, CFStringRef component,
                                               Boolean isDirectory);
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);
Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref);

// Bundles: a folder with Contents/Info.plist (its CFBundleIdentifier and CFBundleExecutable keys)
// and the executable in Contents/MacOS/, loaded with dlopen.
CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundleURL);
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);  // not retained
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);  // not retained; may be null
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef name);

// Time. Absolute time counts seconds from 2001-01-01 00:00:00 UTC.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

struct CFGregorianDate {
	SInt32 year;
	SInt8 month;  // 1 to 12
	SInt8 day;  // 1 to 31
	SInt8 hour;
	SInt8 minute;
	double second;
};
enum : CFOptionFlags {
	kCFGregorianUnitsYears = 1 << 0,
	kCFGregorianUnitsMonths = 1 << 1,
	kCFGregorianUnitsDays = 1 << 2,
	kCFGregorianUnitsHours = 1 << 3,
	kCFGregorianUnitsMinutes = 1 << 4,
	kCFGregorianUnitsSeconds = 1 << 5,
	kCFGregorianAllUnits = 0x00FFFFFF
};

// The process's zone (the TZ environment through the C library) or a named zone. Only "UTC"
// and "GMT" are known by name.
CFTimeZoneRef CFTimeZoneCopySystem();
CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef alloc, CFStringRef name, Boolean tryAbbrev);
Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags);
CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);

namespace standin {
namespace cf {

// Mac Roman byte (128..255) to its Unicode value.
UniChar mac_roman_to_unicode(unsigned char c);

}  // namespace cf
}  // namespace standin
