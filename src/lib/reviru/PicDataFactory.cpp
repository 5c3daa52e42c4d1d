/*
 * Reads a named resource and picks the picture class from its type and depth.
 */
#include "lib/reviru/PicDataFactory.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/ApicFile.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"

#include <stdexcept>
#include <string>

namespace reviru {

PicDataFactory& PicDataFactory::get_instance()
{
	// Built on the first call; the language guarantees a single construction even if threads race
	// here.
	static PicDataFactory instance;
	return instance;
}

PicDataInterface* PicDataFactory::create(const char* name)
{
	// The reader ends with this call while the picture keeps bare pointers, so pixels and palette
	// must live on outside the reader.
	const ApicFile apic(name);
	const Coord2D& size = apic.get_size();
	const uint8_t* pixels = apic.get_image_ptr();
	// Any depth other than 8 takes the branch of four-byte pixels.
	const bool paletted = (apic.get_depth() == 8);
	switch (apic.get_type()) {
	case ApicFile::Type_OPAQUE:
		if (paletted) {
			return new PicData8(size, pixels, apic.get_palette_ptr());
		}
		return new PicData24(size, reinterpret_cast<const AlphaRGB*>(pixels));
	case ApicFile::Type_ALPHA:
		if (paletted) {
			return new AlphaPicData8(size, reinterpret_cast<const AlphaP*>(pixels), apic.get_palette_ptr());
		}
		return new AlphaPicData24(size, reinterpret_cast<const AlphaRGB*>(pixels));
	default:
		throw std::runtime_error(std::string("Wrong type for picture. Name = ") + name);
	}
}

}  // namespace reviru
