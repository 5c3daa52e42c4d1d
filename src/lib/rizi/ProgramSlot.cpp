#include "lib/rizi/ProgramSlot.h"

#include "lib/rizi/BigEndian.h"
#include "lib/rizi/QvpbErr.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace rizi {

namespace {

void copy_name(char* dst, const char* src)
{
	size_t pos = 0;
	while (pos < size_t(ProgramSlot::NAME_SIZE - 1) && src[pos] != '\0') {
		dst[pos] = src[pos];
		++pos;
	}
	dst[pos] = '\0';
}

}  // namespace

ProgramSlot::ProgramSlot()
{
	std::memset(_name, 0, sizeof(_name));
	copy_name(_name, "Default");
}

ProgramSlot::ProgramSlot(const ProgramSlot& other)
: _param_arr(other._param_arr)
, _extra_arr(other._extra_arr)
, _flags(other._flags)
{
	std::memcpy(_name, other._name, sizeof(_name));
}

ProgramSlot& ProgramSlot::operator=(const ProgramSlot& other)
{
	if (&other != this) {
		// Vector assignment reuses reserved storage: no allocation when it suffices.
		_param_arr = other._param_arr;
		_extra_arr = other._extra_arr;
		copy_name(_name, other._name);
	}
	return *this;
}

void ProgramSlot::set_name(const char* name)
{
	copy_name(_name, (name != nullptr) ? name : "");
}

void ProgramSlot::set_nbr_param(int nbr_param)
{
	_param_arr.resize(nbr_param > 0 ? size_t(nbr_param) : 0, 0.0f);
}

void ProgramSlot::reserve_nbr_param(long nbr_param)
{
	if (nbr_param > 0) {
		_param_arr.reserve(size_t(nbr_param));
	}
}

void ProgramSlot::set_extra_byte_size(long size)
{
	_extra_arr.resize(size > 0 ? size_t(size) : 0, 0);
}

void ProgramSlot::reserve_extra_byte_size(long size)
{
	if (size > 0) {
		_extra_arr.reserve(size_t(size));
	}
}

long ProgramSlot::get_object_size() const
{
	return get_object_size_from_param(get_nbr_param(), get_extra_byte_size());
}

int ProgramSlot::write_to_memory(unsigned char* image) const
{
	const int nbr_param = get_nbr_param();
	if (nbr_param > INT16_MAX) {
		return QvpbErr_BANK_WRITE;
	}
	const int32_t extra_size = int32_t(_extra_arr.size());

	be::write_s32(image, _flags);
	be::write_s16(image + 4, int16_t(NAME_SIZE));
	be::write_s16(image + 6, int16_t(nbr_param));
	be::write_s32(image + 8, extra_size);

	// The name up to its terminator; the field's last byte is always 0. The bytes between
	// are left as the caller's buffer holds them.
	unsigned char* name_ptr = image + HEADER_SIZE;
	const size_t name_len = std::strlen(_name);
	std::memcpy(name_ptr, _name, name_len + 1);
	name_ptr[NAME_SIZE - 1] = 0;

	const long name_field_size = be::read_s16(image + 4);
	unsigned char* val_ptr = image + HEADER_SIZE + name_field_size;
	for (int i = 0; i < nbr_param; ++i) {
		be::write_f32(val_ptr + 4 * i, _param_arr[size_t(i)]);
	}
	if (extra_size > 0) {
		std::memcpy(val_ptr + 4 * nbr_param, _extra_arr.data(), size_t(extra_size));
	}
	return QvpbErr_OK;
}

int ProgramSlot::check_image(const unsigned char* image, long size, long& img_size)
{
	img_size = 0;
	if (image == nullptr || size < HEADER_SIZE) {
		return QvpbErr_BANK_READ;
	}
	const long name_field_size = be::read_s16(image + 4);
	const long nbr_param = be::read_s16(image + 6);
	const long extra_size = be::read_s32(image + 8);
	if (name_field_size < 0 || nbr_param < 0 || extra_size < 0) {
		return QvpbErr_BANK_READ;
	}
	// At most 32767 + 4 * 32767 + 2^31 - 1: fits a 64-bit long.
	const long total = HEADER_SIZE + name_field_size + 4 * nbr_param + extra_size;
	if (total > size) {
		return QvpbErr_BANK_READ;
	}
	// A value that is no number is damage: taken in, it would be saved with the next state,
	// and that state refused when the project is opened again.
	const unsigned char* val_ptr = image + HEADER_SIZE + name_field_size;
	for (long i = 0; i < nbr_param; ++i) {
		if (!std::isfinite(be::read_f32(val_ptr + 4 * i))) {
			return QvpbErr_BANK_READ;
		}
	}
	img_size = total;
	return QvpbErr_OK;
}

int ProgramSlot::read_from_memory(const unsigned char* image)
{
	return read_from_memory(image, LONG_MAX);
}

int ProgramSlot::read_from_memory(const unsigned char* image, long size)
{
	long img_size = 0;
	const int ret_val = check_image(image, size, img_size);
	if (ret_val != QvpbErr_OK) {
		return ret_val;
	}
	const long name_field_size = be::read_s16(image + 4);
	const int nbr_param = be::read_s16(image + 6);
	const long extra_size = be::read_s32(image + 8);

	// Resize first: allocation is the only step that can fail.
	set_nbr_param(nbr_param);
	set_extra_byte_size(extra_size);

	_flags = be::read_s32(image);

	// The name never reaches past its own field, whatever size it announces.
	const long name_max = (name_field_size < NAME_SIZE - 1) ? name_field_size : NAME_SIZE - 1;
	const unsigned char* name_ptr = image + HEADER_SIZE;
	long pos = 0;
	while (pos < name_max && name_ptr[pos] != 0) {
		_name[pos] = char(name_ptr[pos]);
		++pos;
	}
	_name[pos] = '\0';

	const unsigned char* val_ptr = image + HEADER_SIZE + name_field_size;
	for (int i = 0; i < nbr_param; ++i) {
		_param_arr[size_t(i)] = be::read_f32(val_ptr + 4 * i);
	}
	if (extra_size > 0) {
		std::memcpy(_extra_arr.data(), val_ptr + 4 * long(nbr_param), size_t(extra_size));
	}
	return QvpbErr_OK;
}

}  // namespace rizi
