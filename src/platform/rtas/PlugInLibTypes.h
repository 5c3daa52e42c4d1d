// Plain types of the plug-in library that cross the boundary between a host and a plug-in
// bundle. Every field has a fixed width; four-character codes hold their first character in
// the most significant byte.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <cstddef>
#include <cstdint>

typedef int32_t ComponentResult;

// Results of the library's host entries (0 is success).
enum : ComponentResult {
	kPlugInLib_NoErr = 0,
	kPlugInLib_BadParam = -7200,  // a null pointer, a negative length
	kPlugInLib_BadControlIndex = -7201,  // no control of that number
	kPlugInLib_UnknownChunk = -7202,  // nobody serves that chunk id
	kPlugInLib_WrongManufacturer = -7203,  // a chunk saved by another maker's plug-in
	kPlugInLib_BadChunkSize = -7204,  // a size field outside the bytes the host holds
	kPlugInLib_BufferTooSmall = -7205,  // the host's buffer cannot take the chunk
	kPlugInLib_NotInitialized = -7206,
	kPlugInLib_ProcessFailed = -7207,  // the plug-in code threw
	kPlugInLib_NoMidi = -7208,  // the host offers no MIDI
	kPlugInLib_NoTempo = -7209,  // the host has no tempo now
	kPlugInLib_BadTypeIndex = -7210,
	kPlugInLib_NoDisplay = -7211,  // no display to show windows on
	kPlugInLib_NoWindow = -7212  // a port that is no window, or a window that failed
};

constexpr OSType make_plugin_fcc(const char code[5])
{
	return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16)
	       | (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}

// Channel layout of one side of an effect type.
enum EPlugIn_StemFormat : int32_t {
	ePlugIn_StemFormat_Mono = 0,
	ePlugIn_StemFormat_Stereo = 1
};

// Gestalt selectors the library knows (their meaning is the library's).
enum : int32_t {
	pluginGestalt_IsCacheable = 14,  // group: the host may cache the plug-in's description
	pluginGestalt_SupportsVariableQuanta = 8,  // type: blocks of any length
	pluginGestalt_WantsStateReset = 48,  // type
	kSampleRateSupport_44_48 = 2,
	kSampleRateSupport_88_96 = 4
};

// A state chunk as the host holds it: a 56-byte header, then the payload. The size field counts
// the header. Fields are in the host's native byte order; the payload's format is the plug-in's.
struct SFicPlugInChunk {
	int32_t fSize;  // 56 + payload size
	int32_t fVersion;  // the plug-in version the group declared
	OSType fManufacturerID;  // the maker code the group declared
	OSType fProductID;  // the plug-in code
	OSType fChunkID;
	int32_t fFlags;
	char fName[32];  // zero-terminated
	unsigned char fData[4];  // the payload starts here; its real length is fSize - 56
};

enum : int32_t { kSFicPlugInChunkHeaderSize = 56 };
static_assert(offsetof(SFicPlugInChunk, fData) == kSFicPlugInChunkHeaderSize,
              "the chunk header is 56 bytes");

// One MIDI message as the host delivers it to a direct-delivery node.
struct DirectMidiPacket {
	int32_t mTimestamp;  // sample offset in the next audio block
	int32_t mLength;  // number of valid bytes in mData
	uint8_t mData[4];
};
static_assert(sizeof(DirectMidiPacket) == 12, "packets are 12 bytes");

// Kinds of call a direct-delivery node makes: only kind 0 carries a MIDI message.
enum : char {
	kDirectMidi_Packet = 0,
	kDirectMidi_Reset = 1
};

struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* GrafPtr;

// What a host learns of one effect type.
struct PlugInEffectTypeInfo {
	OSType fTypeID;
	OSType fPlugInID;
	OSType fManufacturerID;
	uint32_t fCategory;
	int32_t fInputStemFormat;
	int32_t fOutputStemFormat;
	int32_t fThirdStemFormat;
	int32_t fSampleRateSupport;
	int32_t fNumGestalts;
	int32_t fGestalts[8];
	char fName[64];
};

// What a host learns of one control.
struct PlugInControlInfo {
	int32_t fID;  // the plug-in's id (a four-character code or a number)
	int32_t fKind;  // kControlKind_*
	int32_t fNumSteps;
	int32_t fDefaultValue;
	int32_t fAutomatable;
	char fName[64];  // the longest of its names
};

enum : int32_t {
	kControlKind_Discrete = 1,
	kControlKind_Continuous = 2
};

// Switches of the resource file as the library records them.
struct PlugInResourceFileRecord {
	int32_t fUses;
	int32_t fRestores;
	int32_t fDepth;  // uses not given back yet
};
