// One program (preset): a name, a flags word, one normalised value per parameter and a block
// of extra bytes of the audio object's own state.
//
// Program image (big-endian):
//   0  4       flags
//   4  2       name field size S (64 when written here)
//   6  2       parameter count n
//   8  4       extra byte count e
//   12 S       name, zero-terminated
//   12+S 4n    values, IEEE-754 single precision bit patterns
//   12+S+4n e  extra bytes
#pragma once

#include "lib/basic/SerializableInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rizi {

class ProgramSlot : public basic::SerializableInterface {
public:
	static constexpr int NAME_SIZE = 64;  // bytes of the name field, terminator included
	static constexpr long HEADER_SIZE = 12;  // image bytes before the name field

	ProgramSlot();
	ProgramSlot(const ProgramSlot& other);
	// Copies values, extra bytes and name; the flags of the target stay as they were.
	ProgramSlot& operator=(const ProgramSlot& other);
	~ProgramSlot() override = default;

	void set_name(const char* name);
	void set_name(const std::string& name) { set_name(name.c_str()); }
	const char* get_name() const { return _name; }

	void set_flags(int32_t flags) { _flags = flags; }
	int32_t get_flags() const { return _flags; }

	int get_nbr_param() const { return int(_param_arr.size()); }
	void set_nbr_param(int nbr_param);
	void reserve_nbr_param(long nbr_param);

	long get_extra_byte_size() const { return long(_extra_arr.size()); }
	void set_extra_byte_size(long size);
	void reserve_extra_byte_size(long size);
	unsigned char* use_extra_byte_buf() { return _extra_arr.data(); }
	const unsigned char* use_extra_byte_buf() const { return _extra_arr.data(); }
	void set_extra_byte(long index, unsigned char val) { _extra_arr[size_t(index)] = val; }
	unsigned char get_extra_byte(long index) const { return _extra_arr[size_t(index)]; }

	// The normalised values, index = parameter index.
	float* use_param_arr() { return _param_arr.data(); }
	const float* use_param_arr() const { return _param_arr.data(); }
	float& operator[](int index) { return _param_arr[size_t(index)]; }
	float operator[](int index) const { return _param_arr[size_t(index)]; }

	static long get_object_size_from_param(long nbr_param, long extra_size)
	{
		return 4 * nbr_param + extra_size + HEADER_SIZE + NAME_SIZE;
	}

	// Checks an image of size bytes: 0 when it is complete, its counts are sane and its values
	// finite, with img_size set to the bytes it takes; QvpbErr_BANK_READ otherwise.
	static int check_image(const unsigned char* image, long size, long& img_size);

	// basic::SerializableInterface
	long get_object_size() const override;
	// Refuses (QvpbErr_BANK_WRITE) a program whose value count does not fit the 16-bit field.
	int write_to_memory(unsigned char* image) const override;
	// Trusts the buffer to hold the whole image; prefer the sized form for outside bytes.
	int read_from_memory(const unsigned char* image) override;
	// Reads an image of at most size bytes. A damaged image gives QvpbErr_BANK_READ and
	// leaves the slot unchanged.
	int read_from_memory(const unsigned char* image, long size) override;

private:
	std::vector<float> _param_arr;
	std::vector<unsigned char> _extra_arr;
	char _name[NAME_SIZE];
	int32_t _flags = 0;
};

}  // namespace rizi
