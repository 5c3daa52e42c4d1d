#include "lib/rizi/QvpbFileOp.h"

#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rizi {

const char QvpbFileHeader::FILE_EXT[4] = "pbk";
const char QvpbFileHeader::TAG[5] = "QVPB";

namespace {

bool is_tag_ok(const void* mem)
{
	return std::memcmp(mem, QvpbFileHeader::TAG, 4) == 0;
}

// Reads exactly len bytes unless the file ends or fails first; returns the count read.
long read_fully(int fd, unsigned char* buf, long len)
{
	long done = 0;
	while (done < len) {
		const ssize_t got = ::read(fd, buf + done, size_t(len - done));
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got <= 0) {
			break;
		}
		done += got;
	}
	return done;
}

long write_fully(int fd, const unsigned char* buf, long len)
{
	long done = 0;
	while (done < len) {
		const ssize_t put = ::write(fd, buf + done, size_t(len - done));
		if (put < 0 && errno == EINTR) {
			continue;
		}
		if (put <= 0) {
			break;
		}
		done += put;
	}
	return done;
}

class FdCloser {
public:
	explicit FdCloser(int fd)
	: _fd(fd)
	{}
	~FdCloser() { close(); }
	int close()
	{
		int ret_val = 0;
		if (_fd >= 0) {
			ret_val = ::close(_fd);
			_fd = -1;
		}
		return ret_val;
	}
private:
	int _fd;
};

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
	// Non-blocking, so a named pipe without a writer cannot hold the open; it is refused
	// below like any file that is not a regular one.
	const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0) {
		return QvpbErr_OPEN;
	}
	FdCloser closer(fd);
	struct stat st;
	if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		return QvpbErr_OPEN;
	}

	// Nothing larger than the largest bank is read in.
	if (long(st.st_size) - QvpbFileHeader::SIZE > MAX_BANK_IMAGE_SIZE) {
		return QvpbErr_TOO_LARGE;
	}

	QvpbFileHeader header;
	if (read_fully(fd, reinterpret_cast<unsigned char*>(&header), QvpbFileHeader::SIZE)
	    < QvpbFileHeader::SIZE) {
		return QvpbErr_HEADER_SHORT;
	}
	const unsigned char* data = nullptr;
	long data_size = 0;
	int ret_val = check_header(&header, data, data_size);
	if (ret_val != QvpbErr_OK) {
		return ret_val;
	}
	// The announced size is outside input: never allocate more than the file holds.
	const long avail = long(st.st_size) - QvpbFileHeader::SIZE;
	if (data_size < 0 || data_size > avail) {
		return QvpbErr_DATA_SHORT;
	}
	std::vector<unsigned char> buf(size_t(data_size), 0);
	if (read_fully(fd, buf.data(), data_size) < data_size) {
		return QvpbErr_DATA_SHORT;
	}
	return check_data(buf.data(), data_size, bank, converter_ptr, strict_flag);
}

int QvpbFileOp::save_bank(const char* path, const BankManager& bank)
{
	if (path == nullptr || path[0] == '\0') {
		return QvpbErr_OPEN;
	}
	static std::atomic<unsigned> tmp_counter{0};
	const std::string tmp_path = std::string(path) + ".tmp" + std::to_string(::getpid()) + "-"
	                             + std::to_string(tmp_counter.fetch_add(1));
	const int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (fd < 0) {
		return QvpbErr_OPEN;
	}
	FdCloser closer(fd);

	int ret_val = QvpbErr_OK;
	const long data_size = bank.get_object_size();
	if (!bank.is_writable() || data_size > INT32_MAX) {
		ret_val = QvpbErr_BANK_WRITE;
	}

	if (ret_val == QvpbErr_OK) {
		unsigned char header[QvpbFileHeader::SIZE];
		std::memcpy(header, QvpbFileHeader::TAG, 4);
		be::write_s32(header + 4, int32_t(data_size));
		if (write_fully(fd, header, QvpbFileHeader::SIZE) < QvpbFileHeader::SIZE) {
			ret_val = QvpbErr_HEADER_WRITE;
		}
	}
	std::vector<unsigned char> buf;
	if (ret_val == QvpbErr_OK) {
		buf.assign(size_t(data_size), 0);
		if (bank.write_to_memory(buf.data()) != QvpbErr_OK) {
			ret_val = QvpbErr_BANK_WRITE;
		}
	}
	if (ret_val == QvpbErr_OK) {
		if (write_fully(fd, buf.data(), data_size) < data_size || ::fsync(fd) != 0) {
			ret_val = QvpbErr_DATA_WRITE;
		}
	}
	if (closer.close() != 0 && ret_val == QvpbErr_OK) {
		ret_val = QvpbErr_DATA_WRITE;
	}
	if (ret_val == QvpbErr_OK && ::rename(tmp_path.c_str(), path) != 0) {
		ret_val = QvpbErr_OPEN;
	}
	if (ret_val != QvpbErr_OK) {
		::unlink(tmp_path.c_str());
	}
	return ret_val;
}

}  // namespace rizi
