/*
 * Builds a handle from two heap blocks: a small record, whose address is the handle, and the data
 * its first field points to. Resizing may move the data but not the record, so the handle stays
 * valid while a pointer copied out of it may not. Outcomes go into a per-thread status, which
 * MemError reads until a later call replaces it.
 */
#include "platform/carboncore/MacMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// A handle points at a master pointer; the block itself is preceded by its size.
struct Block {
	char* data;  // first: the block's address doubles as the master pointer
	long size;
};

thread_local OSErr g_mem_err = noErr;

Block* block_of(Handle h) { return reinterpret_cast<Block*>(h); }

}  // namespace

Handle NewHandle(long size)
{
	if (size < 0) {
		g_mem_err = paramErr;
		return nullptr;
	}
	Block* b = static_cast<Block*>(std::malloc(sizeof(Block)));
	if (b == nullptr) {
		g_mem_err = memFullErr;
		return nullptr;
	}
	b->size = size;
	// A zero size still gets one byte, so null here means only that memory ran out.
	b->data = static_cast<char*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
	if (b->data == nullptr) {
		std::free(b);
		g_mem_err = memFullErr;
		return nullptr;
	}
	g_mem_err = noErr;
	return reinterpret_cast<Handle>(b);
}

void DisposeHandle(Handle h)
{
	if (h == nullptr) return;
	Block* b = block_of(h);
	std::free(b->data);
	std::free(b);
	g_mem_err = noErr;
}

long GetHandleSize(Handle h)
{
	if (h == nullptr) {
		g_mem_err = nilHandleErr;
		return 0;
	}
	g_mem_err = noErr;
	return block_of(h)->size;
}

void SetHandleSize(Handle h, long size)
{
	if (h == nullptr || size < 0) {
		g_mem_err = h == nullptr ? nilHandleErr : paramErr;
		return;
	}
	Block* b = block_of(h);
	// When this fails the old block is untouched, so the handle keeps its data and size.
	char* p = static_cast<char*>(std::realloc(b->data, size > 0 ? size_t(size) : 1));
	if (p == nullptr) {
		g_mem_err = memFullErr;
		return;
	}
	// Growing from 4 to 10 clears bytes 4 to 9, as NewHandle clears a new block.
	if (size > b->size) std::memset(p + b->size, 0, size_t(size - b->size));
	b->data = p;
	b->size = size;
	g_mem_err = noErr;
}

void HLock(Handle) { g_mem_err = noErr; }
void HUnlock(Handle) { g_mem_err = noErr; }
OSErr MemError() { return g_mem_err; }

OSErr PtrToHand(const void* src, Handle* out, long size)
{
	Handle h = NewHandle(size);
	if (h == nullptr) return MemError();
	if (size > 0) std::memcpy(*h, src, size_t(size));
	*out = h;
	return noErr;
}
