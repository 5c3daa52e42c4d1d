#include "lib/reviru/ApicFile.h"

#include "lib/sys/sys_mac/ResourceManager.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace reviru {

namespace {

const uint32_t HEADER_SIZE = 36;

uint32_t read_word(const uint8_t* data, uint32_t pos)
{
	return uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) | (uint32_t(data[pos + 2]) << 16)
	       | (uint32_t(data[pos + 3]) << 24);
}

[[noreturn]] void fail(const char* message, const char* name)
{
	throw std::runtime_error(std::string(message) + name);
}

// True when a block of len bytes at offset lies inside the header-less part of the
// resource. Written so that no sum can wrap, whatever the offset and length.
bool block_fits(uint64_t offset, uint64_t len, uint64_t res_size)
{
	return offset >= HEADER_SIZE && offset <= res_size && len <= res_size - offset;
}

}  // namespace

ApicFile::ApicFile(const char* name)
{
	void* data = nullptr;
	int32_t size = 0;
	sys::ResourceManager::use_instance().get_resource(data, size, "apic2", name);
	_data = static_cast<const uint8_t*>(data);
	_data_size = size;
	validate(name);
}

ApicFile::ApicFile(const void* data, int32_t size, const char* name)
: _data(static_cast<const uint8_t*>(data))
, _data_size(size)
{
	validate(name);
}

void ApicFile::validate(const char* name)
{
	// A resource too short to hold the header cannot be read at all.
	if (_data == nullptr || _data_size < int32_t(HEADER_SIZE)) {
		fail("Wrong apic header size. Name = ", name);
	}
	const uint64_t res_size = uint64_t(_data_size);

	const uint32_t platform = read_word(_data, 0);
	if (platform == 0) {
		char hex[16];
		std::snprintf(hex, sizeof(hex), "%X", unsigned(platform));
		throw std::runtime_error(std::string("Wrong apic platform endian. Name = ") + name + " : " + hex);
	}
	if (read_word(_data, 4) != HEADER_SIZE) {
		fail("Wrong apic header size. Name = ", name);
	}

	const uint32_t depth = read_word(_data, 12);
	if (depth != 0 && depth != 8 && depth != 24) {
		fail("Wrong apic depth. Name = ", name);
	}
	_depth = int(depth);

	const int32_t width = int32_t(read_word(_data, 16));
	if (width < 0) {
		fail("Apic width is negative. Name = ", name);
	}
	_size.x = width;
	const int32_t height = int32_t(read_word(_data, 20));
	if (height < 0) {
		fail("Apic height is negative. Name = ", name);
	}
	_size.y = height;

	uint32_t nbr_colors = 0;
	if (depth == 8) {
		nbr_colors = read_word(_data, 24);
		if (nbr_colors > 256) {
			fail("Apic nbr pal color out of range. Name = ", name);
		}
	}

	const uint32_t type = read_word(_data, 8);
	if (type > 2) {
		fail("Wrong apic type. Name = ", name);
	}
	_type = int(type);

	uint32_t bytes_per_pixel = 0;
	if (type == Type_OPAQUE) {
		if (depth == 0) {
			fail("Apic opaque type imcompatible with depht. Name = ", name);
		}
		bytes_per_pixel = (depth == 8) ? 1 : 4;
	} else if (type == Type_ALPHA) {
		if (depth == 0) {
			fail("Apic alpha type imcompatible with depht. Name = ", name);
		}
		bytes_per_pixel = (depth == 8) ? 2 : 4;
	} else {
		if (depth != 0) {
			fail("Apic mask type imcompatible with depht. Name = ", name);
		}
		bytes_per_pixel = 1;
	}

	// Both dimensions are below 2^31 and a pixel has at most 4 bytes: no 64-bit overflow.
	const uint64_t nbr_pixels = uint64_t(width) * uint64_t(height);
	const uint64_t pix_offset = read_word(_data, 28);
	if (!block_fits(pix_offset, nbr_pixels * bytes_per_pixel, res_size)) {
		fail("Apic picture index out of range. Name = ", name);
	}
	_image_ptr = _data + pix_offset;

	if (depth == 8) {
		const uint64_t pal_offset = read_word(_data, 32);
		if (!block_fits(pal_offset, uint64_t(nbr_colors) * 4, res_size)) {
			fail("Apic palette index out of range. Name = ", name);
		}
		_palette_ptr = reinterpret_cast<const AlphaRGB*>(_data + pal_offset);

		// Drawing looks palette entries up without a check: an index past the palette
		// would read outside the resource, so such a picture is refused here.
		const uint8_t* p = _image_ptr;
		for (uint64_t i = 0; i < nbr_pixels; ++i, p += bytes_per_pixel) {
			if (*p >= nbr_colors) {
				fail("Apic pixel color index out of range. Name = ", name);
			}
		}
	}
}

}  // namespace reviru
