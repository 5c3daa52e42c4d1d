/*
 * Loads an image file and lets its depth and type choose the font class; a pair that fits neither
 * class throws an error with the file name.
 */
#include "lib/reviru/FontFactory.h"

#include "lib/reviru/ApicFile.h"
#include "lib/reviru/MulticolorFont.h"
#include "lib/reviru/UnicolorFont.h"

#include <stdexcept>
#include <string>

namespace reviru {

FontFactory& FontFactory::get_instance()
{
	static FontFactory instance;
	return instance;
}

// The font is created with new and the factory keeps no pointer to it, so the caller must delete
// it.
FontInterface* FontFactory::create(const char* name)
{
	const ApicFile apic(name);
	if (apic.get_depth() == 8 && apic.get_type() == ApicFile::Type_ALPHA) {
		return new MulticolorFont(apic.get_size(), reinterpret_cast<const AlphaP*>(apic.get_image_ptr()),
		                          apic.get_palette_ptr());
	}
	if (apic.get_depth() == 0 && apic.get_type() == ApicFile::Type_MASK) {
		return new UnicolorFont(apic.get_size(), apic.get_image_ptr());
	}
	throw std::runtime_error(std::string("Wrong apic type & depth for font. Name = ") + name);
}

}  // namespace reviru
