// Builds bitmap fonts from "apic2" resources: a mask (type 2, depth 0) gives a UnicolorFont,
// a paletted picture with alpha (type 1, depth 8) a MulticolorFont. The caller owns the font.
#pragma once

namespace reviru {

class FontInterface;

class FontFactory {
public:
	static FontFactory& get_instance();
	virtual ~FontFactory() = default;

	// Other kinds are refused ("Wrong apic type & depth for font. Name = " + name); the
	// reader's exceptions pass through. Never returns null.
	virtual FontInterface* create(const char* name);

protected:
	FontFactory() = default;

private:
	FontFactory(const FontFactory&) = delete;
	FontFactory& operator=(const FontFactory&) = delete;
};

}  // namespace reviru
