// An object that writes itself to and reads itself from a byte image.
// Multi-byte fields of the images are big-endian; 0 means success.
#pragma once

namespace basic {

class SerializableInterface {
public:
	virtual ~SerializableInterface() = default;

	virtual int read_from_memory(const unsigned char* image) = 0;
	// Reads an image of at most size bytes. Objects that read outside input (a host's project
	// file, a preset file) override it and check every size and count against size; the
	// default trusts the image to be complete.
	virtual int read_from_memory(const unsigned char* image, long size)
	{
		(void)size;
		return read_from_memory(image);
	}
	virtual int write_to_memory(unsigned char* image) const = 0;
	// Number of bytes the image takes.
	virtual long get_object_size() const = 0;
};

}  // namespace basic
