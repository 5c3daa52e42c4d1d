/*
 * Turns a bank into one flat image and back: a header, then the program images at a fixed stride
 * taken from program 0. Writing refuses programs of unequal size, and receives no buffer length,
 * so the caller must provide get_object_size() bytes first. Reading takes two passes: the first
 * checks every program, the second resizes the list and fills it.
 */
#include "lib/rizi/BankManager.h"

#include "lib/rizi/BigEndian.h"
#include "lib/rizi/QvpbErr.h"

#include <climits>

namespace rizi {

BankManager::BankManager(int nbr_prog)
: _prog_arr(nbr_prog > 0 ? size_t(nbr_prog) : 0)
{
}

void BankManager::set_nbr_prog(int nbr_prog)
{
	// A negative count becomes 0, since cast straight to size_t it would ask for a huge list.
	_prog_arr.resize(nbr_prog > 0 ? size_t(nbr_prog) : 0);
}

void BankManager::reserve_memory(long nbr_param, long extra_size, long /*nbr_prog_unused*/)
{
	// Only programs present now get the room, so call this after set_nbr_prog.
	for (auto& prog : _prog_arr) {
		prog.reserve_nbr_param(nbr_param);
		prog.reserve_extra_byte_size(extra_size);
	}
}

bool BankManager::is_writable() const
{
	if (_prog_arr.empty()) {
		return false;
	}
	const long prog_size = _prog_arr[0].get_object_size();
	for (const auto& prog : _prog_arr) {
		if (prog.get_object_size() != prog_size) {
			return false;
		}
	}
	return true;
}

long BankManager::get_object_size() const
{
	if (_prog_arr.empty()) {
		return get_header_size();
	}
	// Three programs of 100 bytes give 8 + 3 * 100 = 308.
	return get_header_size() + long(_prog_arr.size()) * _prog_arr[0].get_object_size();
}

int BankManager::write_to_memory(unsigned char* image) const
{
	if (!is_writable()) {
		return QvpbErr_BANK_WRITE;
	}
	const long prog_size = _prog_arr[0].get_object_size();
	// Both header fields are signed 32-bit, so a larger value would be cut by the casts below.
	if (prog_size > INT32_MAX || long(_prog_arr.size()) > INT32_MAX) {
		return QvpbErr_BANK_WRITE;
	}
	be::write_s32(image, int32_t(_prog_arr.size()));
	be::write_s32(image + 4, int32_t(prog_size));
	for (size_t i = 0; i < _prog_arr.size(); ++i) {
		const int ret_val =
			_prog_arr[i].write_to_memory(image + get_header_size() + long(i) * prog_size);
		// The header and earlier programs are already written here, so a failure leaves the image
		// partly filled.
		if (ret_val != QvpbErr_OK) {
			return ret_val;
		}
	}
	return QvpbErr_OK;
}

int BankManager::read_from_memory(const unsigned char* image)
{
	return read_from_memory(image, LONG_MAX);
}

int BankManager::read_from_memory(const unsigned char* image, long size)
{
	if (image == nullptr || size < get_header_size()) {
		return QvpbErr_BANK_READ;
	}
	const long nbr_prog = be::read_s32(image);
	const long prog_size = be::read_s32(image + 4);
	// This must precede the product test: a negative count would make the product negative and
	// pass it.
	if (nbr_prog < 1 || prog_size < ProgramSlot::HEADER_SIZE) {
		return QvpbErr_BANK_READ;
	}
	// Both below 2^31: the product fits a 64-bit long.
	if (nbr_prog * prog_size > size - get_header_size()) {
		return QvpbErr_BANK_READ;
	}
	// Every program must lie inside its own stride before anything changes.
	const unsigned char* prog_ptr = image + get_header_size();
	for (long i = 0; i < nbr_prog; ++i) {
		long img_size = 0;
		if (ProgramSlot::check_image(prog_ptr + i * prog_size, prog_size, img_size) != QvpbErr_OK) {
			return QvpbErr_BANK_READ;
		}
	}

	_prog_arr.resize(size_t(nbr_prog));
	for (long i = 0; i < nbr_prog; ++i) {
		_prog_arr[size_t(i)].read_from_memory(prog_ptr + i * prog_size, prog_size);
	}
	return QvpbErr_OK;
}

}  // namespace rizi
