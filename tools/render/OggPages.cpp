// An Ogg file's pages read where they lie (see OggWalk.h): a page is taken only where its checksum
// holds; past bytes that are no page, the next page's capture pattern is looked for.
#include "tools/render/OggWalk.h"

#include "tools/render/FileBytes.h"

#include <cstring>

namespace render {

namespace {

const uint32_t* ogg_crc_table()
{
	static uint32_t t[256];
	// The initialiser of a function-local static runs once, even with several threads calling, so
	// the table is filled before it is first returned.
	static const bool made_flag = [] {
		for (uint32_t i = 0; i < 256; ++i) {
			uint32_t r = i << 24;
			for (int k = 0; k < 8; ++k) {
				r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
			}
			t[i] = r;
		}
		return true;
	}();
	(void)made_flag;
	return t;
}

}  // namespace

namespace ogg_walk {

// On false, page.body may already hold the refused bytes while the other fields are still those of
// the last page taken.
bool read_page(int fd, int64_t size, int64_t at, Page& page, int64_t& crc_budget, bool& capture_flag)
{
	uint8_t h[PAGE_HEAD + 255];
	if (!bytes_at(fd, at, h, PAGE_HEAD) || std::memcmp(h, "OggS", 4) != 0) {
		return false;
	}
	// Set before the later checks and never cleared here, so that finish() can tell a tail with a
	// broken or cut page in it from padding.
	capture_flag = true;
	if (h[4] != 0 || (h[5] & ~7) != 0) {
		return false;
	}
	const int nbr = h[26];
	if (!bytes_at(fd, at + int64_t(PAGE_HEAD), h + PAGE_HEAD, size_t(nbr))) {
		return false;
	}
	int64_t body = 0;
	for (int i = 0; i < nbr; ++i) {
		body += h[PAGE_HEAD + size_t(i)];
	}
	const int64_t len = int64_t(PAGE_HEAD) + nbr + body;
	if (at + len > size) {
		return false;  // cut short by the file's end
	}
	page.body.resize(size_t(body));
	if (!bytes_at(fd, at + int64_t(PAGE_HEAD) + nbr, page.body.data(), size_t(body))) {
		return false;
	}
	const uint32_t* t = ogg_crc_table();
	uint32_t crc = 0;
	for (size_t i = 0; i < PAGE_HEAD + size_t(nbr); ++i) {
		// Bytes 22 to 25 hold the checksum itself and count as zero in the sum.
		crc = (crc << 8) ^ t[((crc >> 24) ^ ((i >= 22 && i < 26) ? 0 : h[i])) & 0xFF];
	}
	for (const uint8_t b : page.body) {
		crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xFF];
	}
	if (crc != uint32_t(word_at(&h[22], 4, false))) {
		// The walk looks on from one byte past a failed page, so the same bytes may be summed
		// again; this budget bounds that work.
		crc_budget -= len;
		return false;
	}
	page.len = len;
	page.flags = h[5];
	// All bits set gives -1, which callers take as no granule position.
	page.granule = int64_t(word_at(&h[6], 8, false));
	page.serial = uint32_t(word_at(&h[14], 4, false));
	page.seq = uint32_t(word_at(&h[18], 4, false));
	page.nbr_lacing = nbr;
	std::memcpy(page.lacing, h + PAGE_HEAD, size_t(nbr));
	return true;
}

int64_t find_capture(int fd, int64_t size, int64_t from, std::vector<uint8_t>& scan)
{
	scan.resize(size_t(1) << 16);
	// Windows overlap by 3 bytes: a pattern starting at byte 65534 of one is whole in the next,
	// which starts at 65533.
	for (; from + 4 <= size; from += int64_t(scan.size()) - 3) {
		const size_t n = read_at(fd, from, scan.data(), scan.size());
		const void* const at = ::memmem(scan.data(), n, "OggS", 4);
		if (at != nullptr) {
			return from + (static_cast<const uint8_t*>(at) - scan.data());
		}
		if (n < scan.size()) {
			break;
		}
	}
	return -1;
}

}  // namespace ogg_walk

}  // namespace render
