// Apple Event descriptors, as far as the dialogs use them: typed byte blocks and lists of them.
#pragma once

#include "platform/carboncore/MacMemory.h"

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;

enum : DescType {
	typeNull = make_fcc("null"),
	typeAEList = make_fcc("list"),
	typeFSS = make_fcc("fss "),
	// A request that matches any type when extracting or coercing.
	typeWildCard = make_fcc("****")
};

// Assigning the struct copies the handle, not the data, so two copies share one block and only one
// of them may be disposed of.
struct AEDesc {
	DescType descriptorType;
	Handle dataHandle;
};
typedef AEDesc AEDescList;

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, long dataSize, AEDesc* result);
OSErr AECreateList(const void* factoringPtr, long factoredSize, Boolean isRecord, AEDescList* resultList);
// Copies desc into the list; the caller still owns desc and disposes of it.
OSErr AEPutDesc(AEDescList* list, long index, const AEDesc* desc);
OSErr AECountItems(const AEDescList* list, long* count);
// index counts from 1.
OSErr AEGetNthDesc(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword, AEDesc* result);
long AEGetDescDataSize(const AEDesc* desc);
// Copies at most maximumSize bytes into dataPtr.
OSErr AEGetDescData(const AEDesc* desc, void* dataPtr, long maximumSize);
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* desc);
