// An object that writes itself to and reads itself from a byte image.
// Multi-byte fields of the images are big-endian; 0 means success.
#pragma once

namespace basic {

class SerializableInterface {
public:
	virtual ~SerializableInterface() = default;

	virtual int read_from_memory(const unsigned char* image) = 0;
	virtual int write_to_memory(unsigned char* image) const = 0;
	// Number of bytes the image takes.
	virtual long get_object_size() const = 0;
};

}  // namespace basic
