// Basic Mac types and status codes of our Carbon stand-in. Only what the system uses.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef bool Boolean;
// Half the width of OSStatus. The codes listed below all fit in 16 bits, so they survive being
// returned as either type; a new code under -32768 would not.
typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef uint16_t UniChar;
typedef unsigned long UniCharCount;
typedef unsigned long ByteCount;
typedef uint32_t TextEncoding;
typedef double CFTimeInterval;
typedef double CFAbsoluteTime;  // seconds since 2001-01-01 00:00:00 UTC
// Pascal strings: byte 0 holds the length and the text follows without a terminator, so this one
// carries at most 255 characters.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStr255Param;
typedef char* Ptr;
// Two levels of pointer: the data is reached by reading the inner pointer afresh, since a resize
// can change it.
typedef Ptr* Handle;

// QuickDraw rectangle and point: 16-bit, top/left/bottom/right and v/h.
struct Rect {
	SInt16 top;
	SInt16 left;
	SInt16 bottom;
	SInt16 right;
};
struct Point {
	SInt16 v;
	SInt16 h;
};

// Builds a four-character code from its text, 'abcd' style.
constexpr FourCharCode make_fcc(const char (&s)[5])
{
	// The first character lands in the top byte, so "sysv" gives 0x73797376 on any byte order.
	// Going through uint8_t keeps a character above 0x7F from sign-extending over its neighbours.
	// The parameter type admits only arrays of five, four characters and the terminator.
	return (FourCharCode(uint8_t(s[0])) << 24) | (FourCharCode(uint8_t(s[1])) << 16)
	       | (FourCharCode(uint8_t(s[2])) << 8) | FourCharCode(uint8_t(s[3]));
}

enum : OSStatus {
	noErr = 0,
	dskFulErr = -34,
	wrPermErr = -61,
	nsvErr = -35,
	ioErr = -36,
	bdNamErr = -37,
	fnOpnErr = -38,
	eofErr = -39,
	posErr = -40,
	tmfoErr = -42,
	fnfErr = -43,
	wPrErr = -44,
	fLckdErr = -45,
	fBsyErr = -47,
	dupFNErr = -48,
	opWrErr = -49,
	paramErr = -50,
	rfNumErr = -51,
	permErr = -54,
	dirNFErr = -120,
	memFullErr = -108,
	nilHandleErr = -109,
	userCanceledErr = -128,
	resNotFound = -192,
	afpAccessDenied = -5000,
	errAECoercionFail = -1700,
	errAEDescNotFound = -1701,
	errFSBadFSRef = -1401,
	notAFileErr = -1302,
	errFSBadForkName = -1409,
	errFSNotAFolder = -1407,
	errFSNoMoreItems = -1417,
	errFSBadIteratorFlags = -1422,
	errFSIteratorNotFound = -1423,
	coreFoundationUnknownErr = -4960,
	kTextUndefinedElementErr = -8740,
	kUTCUnderflowErr = -8850,
	kUTCOverflowErr = -8851,
	kIllegalClockValueErr = -8852,
	gestaltUndefSelectorErr = -5551
};
