// Builds picture data from "apic2" resources. The pixels stay in the resource manager; the
// returned object belongs to the caller.
#pragma once

namespace reviru {

class PicDataInterface;

class PicDataFactory {
public:
	static PicDataFactory& get_instance();
	virtual ~PicDataFactory() = default;

	// Opaque or alpha pictures of depth 8 or 24. Masks are refused ("Wrong type for picture.
	// Name = " + name); the reader's exceptions pass through. Never returns null.
	virtual PicDataInterface* create(const char* name);

protected:
	PicDataFactory() = default;

private:
	PicDataFactory(const PicDataFactory&) = delete;
	PicDataFactory& operator=(const PicDataFactory&) = delete;
};

}  // namespace reviru
