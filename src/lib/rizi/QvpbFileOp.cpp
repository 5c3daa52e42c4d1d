#include "lib/rizi/QvpbFileOp.h"

#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/SafeFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rizi {

const char QvpbFileHeader::FILE_EXT[4] = "pbk";
const char QvpbFileHeader::TAG[5] = "QVPB";

namespace {

bool is_tag_ok(const void* mem)
{
	return std::memcmp(mem, QvpbFileHeader::TAG, 4) == 0;
}

}  // namespace

int QvpbFileOp::check_header(const QvpbFileHeader* header, const unsigned char*& data, long& size)
{
	if (!is_tag_ok(header->_tag)) {
		return QvpbErr_TAG;
	}
	data = reinterpret_cast<const unsigned char*>(header) + QvpbFileHeader::SIZE;
	size = header->get_data_size();
	return QvpbErr_OK;
}

int QvpbFileOp::check_data(const unsigned char* image, long size, BankManager& bank,
                           BankConverterInterface* converter_ptr, bool strict_flag)
{
	if (size > MAX_BANK_IMAGE_SIZE) {
		return QvpbErr_TOO_LARGE;
	}
	// A program shorter than the stride reads safely: the strict checks and the converter
	// decide about it.
	BankManager tmp_bank;
	if (tmp_bank.read_from_memory(image, size) != QvpbErr_OK) {
		return QvpbErr_BANK_READ;
	}
	if (converter_ptr != nullptr && !converter_ptr->convert_bank(tmp_bank)) {
		return QvpbErr_CONVERTER;
	}
	if (strict_flag) {
		if (tmp_bank.get_nbr_prog() != bank.get_nbr_prog()) {
			return QvpbErr_STRICT_NBR_PROG;
		}
		for (int i = 0; i < tmp_bank.get_nbr_prog(); ++i) {
			if (tmp_bank[i].get_nbr_param() != bank[i].get_nbr_param()) {
				return QvpbErr_STRICT_NBR_PARAM;
			}
		}
	}

	// Assign program by program so the storage the target reserved is reused; the flags come
	// from the image too.
	const int nbr_prog = tmp_bank.get_nbr_prog();
	bank.set_nbr_prog(nbr_prog);
	for (int i = 0; i < nbr_prog; ++i) {
		bank[i] = tmp_bank[i];
		bank[i].set_flags(tmp_bank[i].get_flags());
	}
	return QvpbErr_OK;
}

int QvpbFileOp::load_bank_mem(const void* mem, long mem_size, BankManager& bank,
                              BankConverterInterface* converter_ptr, bool strict_flag)
{
	if (mem == nullptr || mem_size < QvpbFileHeader::SIZE) {
		return QvpbErr_HEADER_SHORT;
	}
	if (mem_size - QvpbFileHeader::SIZE > MAX_BANK_IMAGE_SIZE) {
		return QvpbErr_TOO_LARGE;
	}
	const unsigned char* data = nullptr;
	long data_size = 0;
	const int ret_val =
		check_header(static_cast<const QvpbFileHeader*>(mem), data, data_size);
	if (ret_val != QvpbErr_OK) {
		return ret_val;
	}
	if (data_size < 0 || data_size > mem_size - QvpbFileHeader::SIZE) {
		return QvpbErr_DATA_SHORT;
	}
	return check_data(data, data_size, bank, converter_ptr, strict_flag);
}

int QvpbFileOp::load_bank(const char* path, BankManager& bank,
                          BankConverterInterface* converter_ptr, bool strict_flag)
{
	if (path == nullptr) {
		return QvpbErr_OPEN;
	}
	// A regular file only, opened without waiting (a named pipe without a writer is refused),
	// and nothing larger than the largest bank is read in. Those two refusals are named in the
	// log; a file that cannot be opened or read is told by its code alone.
	std::vector<uint8_t> bytes;
	sys::ReadFailure failure = sys::ReadFailure_NONE;
	const std::string err =
		sys::read_regular_file(bytes, path, size_t(MAX_BANK_IMAGE_SIZE) + QvpbFileHeader::SIZE, "bank file", &failure);
	if (!err.empty()) {
		if (failure == sys::ReadFailure_NOT_REGULAR || failure == sys::ReadFailure_TOO_LARGE) {
			QLOG_ERROR("rizi::QvpbFileOp::load_bank(): %1%", err);
		}
		return (failure == sys::ReadFailure_TOO_LARGE) ? QvpbErr_TOO_LARGE : QvpbErr_OPEN;
	}
	return load_bank_mem(bytes.data(), long(bytes.size()), bank, converter_ptr, strict_flag);
}

int QvpbFileOp::save_bank(const char* path, const BankManager& bank)
{
	if (path == nullptr || path[0] == '\0') {
		return QvpbErr_OPEN;
	}
	// Through a temporary beside the target, renamed over it when whole: a name that is not a
	// place for a file (a device, a pipe, a folder, a link to one, a name in /dev or /proc) is
	// refused before anything is written, and a link there is replaced, never written through.
	// That refusal and a failed commit are named in the log; a file the system would not make
	// (a missing folder, a name the user may not write) or write whole is told by its code alone.
	sys::TempFile tmp;
	sys::CreateFailure failure = sys::CreateFailure_NONE;
	std::string err = tmp.create(path, "bank file", &failure);
	if (!err.empty()) {
		if (failure == sys::CreateFailure_TARGET) {
			QLOG_ERROR("rizi::QvpbFileOp::save_bank(): %1%", err);
		}
		return QvpbErr_OPEN;
	}
	const long data_size = bank.get_object_size();
	if (!bank.is_writable() || data_size > INT32_MAX) {
		return QvpbErr_BANK_WRITE;
	}
	unsigned char header[QvpbFileHeader::SIZE];
	std::memcpy(header, QvpbFileHeader::TAG, 4);
	be::write_s32(header + 4, int32_t(data_size));
	if (!tmp.write_all(header, QvpbFileHeader::SIZE)) {
		return QvpbErr_HEADER_WRITE;
	}
	std::vector<unsigned char> buf(size_t(data_size), 0);
	if (bank.write_to_memory(buf.data()) != QvpbErr_OK) {
		return QvpbErr_BANK_WRITE;
	}
	if (!tmp.write_all(buf.data(), buf.size())) {
		return QvpbErr_DATA_WRITE;
	}
	err = tmp.commit();
	if (!err.empty()) {
		QLOG_ERROR("rizi::QvpbFileOp::save_bank(): %1%", err);
		return QvpbErr_DATA_WRITE;
	}
	return QvpbErr_OK;
}

}  // namespace rizi
