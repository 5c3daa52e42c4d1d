// Reader of "apic2" picture resources: a 36-byte header (nine little-endian 32-bit words)
// followed, anywhere after it, by the pixel block and, for 8-bit pictures, the palette.
// The reader checks the header and hands out pointers into the resource manager's copy of
// the bytes; it neither copies nor frees them, so the pointers outlive the reader.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Coord2D.h"

#include <cstdint>

namespace reviru {

class ApicFile {
public:
	enum Type : int {
		Type_OPAQUE = 0,
		Type_ALPHA = 1,
		Type_MASK = 2
	};

	// Fetches the resource "apic2" / name and validates it; throws std::runtime_error on the
	// first rule broken (the resource manager's own exceptions pass through unchanged).
	explicit ApicFile(const char* name);
	virtual ~ApicFile() = default;

	int get_type() const { return _type; }
	int get_depth() const { return _depth; }
	const Coord2D& get_size() const { return _size; }
	const uint8_t* get_image_ptr() const { return _image_ptr; }
	// Null unless the depth is 8.
	const AlphaRGB* get_palette_ptr() const { return _palette_ptr; }

	// Validates a resource already in memory; name only goes into the error texts.
	// Exposed so that the reader can be exercised on raw bytes.
	ApicFile(const void* data, int32_t size, const char* name);

private:
	ApicFile(const ApicFile&) = delete;
	ApicFile& operator=(const ApicFile&) = delete;

	void validate(const char* name);

	const uint8_t* _data = nullptr;
	int32_t _data_size = 0;
	const uint8_t* _image_ptr = nullptr;
	const AlphaRGB* _palette_ptr = nullptr;
	int _depth = 0;
	Coord2D _size;
	int _type = 0;
};

}  // namespace reviru
