/*
 * Keeps typed data in handles and builds lists by packing items into a single handle. AECreateDesc
 * is where descriptors get their storage: lists, extracted items and coerced copies all go through
 * it, so each owns its own block. Reading a list means walking it from the front with find_item,
 * on which counting, appending and extraction all depend. Whoever receives a descriptor ends its
 * life with AEDisposeDesc.
 */
#include "platform/navigation/AEDesc.h"

#include <cstring>

// A list's handle holds its items one after the other: type (4 bytes), size (4 bytes), data.

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, long dataSize, AEDesc* result)
{
	if (result == nullptr || dataSize < 0 || (dataPtr == nullptr && dataSize > 0)) return paramErr;
	// Emptied before the allocation, so running out of memory leaves a null descriptor. A handle
	// that result held before is not released; dispose of it first.
	result->descriptorType = typeNull;
	result->dataHandle = nullptr;
	Handle h = NewHandle(dataSize);
	if (h == nullptr) return memFullErr;
	if (dataSize > 0) std::memcpy(*h, dataPtr, size_t(dataSize));
	result->descriptorType = typeCode;
	result->dataHandle = h;
	return noErr;
}

OSErr AECreateList(const void*, long, Boolean isRecord, AEDescList* resultList)
{
	// Records, which would need a keyword for each item, are refused.
	if (resultList == nullptr || isRecord) return paramErr;
	return AECreateDesc(typeAEList, nullptr, 0, resultList);
}

OSErr AEPutDesc(AEDescList* list, long index, const AEDesc* desc)
{
	if (list == nullptr || desc == nullptr || list->descriptorType != typeAEList) return paramErr;
	long count = 0;
	AECountItems(list, &count);
	// A list of three items accepts index 0 or 4 and nothing else.
	if (index != 0 && index != count + 1) return paramErr;  // appending only
	const long n = desc->dataHandle != nullptr ? GetHandleSize(desc->dataHandle) : 0;
	const long old = GetHandleSize(list->dataHandle);
	SetHandleSize(list->dataHandle, old + 8 + n);
	if (MemError() != noErr) return memFullErr;
	// The address is taken after the resize because growing a handle may move its block. With one
	// 4-byte item stored, old is 12 and the new header starts there.
	unsigned char* p = reinterpret_cast<unsigned char*>(*list->dataHandle) + old;
	std::memcpy(p, &desc->descriptorType, 4);
	const uint32_t size = uint32_t(n);
	std::memcpy(p + 4, &size, 4);
	if (n > 0) std::memcpy(p + 8, *desc->dataHandle, size_t(n));
	return noErr;
}

namespace {

// Finds item index (1-based); false when absent.
bool find_item(const AEDescList* list, long index, DescType& type, const unsigned char*& data, long& size)
{
	// On success data points into the list's own block, so it holds only until that handle is
	// resized or disposed of. An index below 1 matches nothing.
	if (list == nullptr || list->descriptorType != typeAEList || list->dataHandle == nullptr) return false;
	const long total = GetHandleSize(list->dataHandle);
	const auto* p = reinterpret_cast<const unsigned char*>(*list->dataHandle);
	long pos = 0;
	for (long i = 1; pos + 8 <= total; ++i) {
		uint32_t n = 0;
		std::memcpy(&type, p + pos, 4);
		std::memcpy(&n, p + pos + 4, 4);
		// An item whose stated size runs past the end stops the walk, so neither it nor anything
		// behind it is found.
		if (pos + 8 + long(n) > total) return false;
		if (i == index) {
			data = p + pos + 8;
			size = long(n);
			return true;
		}
		// A 70-byte item at 0 puts the next header at 78.
		pos += 8 + long(n);
	}
	return false;
}

}  // namespace

// Probes item 1, 2 and so on until one is missing. Each probe starts from the front, so the cost
// grows with the square of the length.
OSErr AECountItems(const AEDescList* list, long* count)
{
	if (list == nullptr || count == nullptr || list->descriptorType != typeAEList) return paramErr;
	long i = 0;
	DescType t;
	const unsigned char* d;
	long s;
	while (find_item(list, i + 1, t, d, s)) ++i;
	*count = i;
	return noErr;
}

OSErr AEGetNthDesc(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword, AEDesc* result)
{
	if (result == nullptr) return paramErr;
	// Set first, so a missing item or a wrong type leaves the caller an empty descriptor.
	result->descriptorType = typeNull;
	result->dataHandle = nullptr;
	DescType type = 0;
	const unsigned char* data = nullptr;
	long size = 0;
	if (!find_item(list, index, type, data, size)) return errAEDescNotFound;
	if (desiredType != typeWildCard && desiredType != type) return errAECoercionFail;
	if (keyword != nullptr) *keyword = 0;
	// The result carries the item's own type, also when the wildcard was asked for, and is a copy
	// that outlives the list.
	return AECreateDesc(type, data, size, result);
}

long AEGetDescDataSize(const AEDesc* desc)
{
	return desc == nullptr || desc->dataHandle == nullptr ? 0 : GetHandleSize(desc->dataHandle);
}

OSErr AEGetDescData(const AEDesc* desc, void* dataPtr, long maximumSize)
{
	if (desc == nullptr || dataPtr == nullptr || desc->dataHandle == nullptr) return paramErr;
	const long n = GetHandleSize(desc->dataHandle);
	// Copies the smaller of the two sizes and reports a cut as noErr; compare with
	// AEGetDescDataSize to notice one.
	std::memcpy(dataPtr, *desc->dataHandle, size_t(n < maximumSize ? n : maximumSize));
	return noErr;
}

// No conversion takes place: the same type or the wildcard gives a copy, any other type an error
// and an empty result.
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result)
{
	if (desc == nullptr || result == nullptr) return paramErr;
	if (desc->descriptorType != toType && toType != typeWildCard) {
		result->descriptorType = typeNull;
		result->dataHandle = nullptr;
		return errAECoercionFail;
	}
	const long n = AEGetDescDataSize(desc);
	return AECreateDesc(desc->descriptorType, n > 0 ? *desc->dataHandle : nullptr, n, result);
}

OSErr AEDisposeDesc(AEDesc* desc)
{
	if (desc == nullptr) return paramErr;
	DisposeHandle(desc->dataHandle);
	// Cleared so that the released handle cannot be reached through this descriptor again.
	desc->dataHandle = nullptr;
	desc->descriptorType = typeNull;
	return noErr;
}
