#include "lib/rizi/BankConverterInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/SafeFile.h"
#include "sys/AsNobody.h"
#include "sys/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class TempDir {
public:
	TempDir()
	{
		std::string tmpl = (fs::temp_directory_path() / "rizi_qvpb_XXXXXX").string();
		if (::mkdtemp(tmpl.data()) == nullptr) {
			ADD_FAILURE() << "mkdtemp";
		}
		_path = tmpl;
	}
	~TempDir()
	{
		std::error_code ec;
		fs::permissions(_path, fs::perms::owner_all, ec);
		fs::remove_all(_path, ec);
	}
	std::string file(const char* name) const { return (_path / name).string(); }
	const fs::path& path() const { return _path; }
private:
	fs::path _path;
};

Bytes read_file(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& b)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

rizi::BankManager make_bank(int nbr_prog, int nbr_param, long extra)
{
	rizi::BankManager bank(nbr_prog);
	for (int p = 0; p < nbr_prog; ++p) {
		bank[p].set_nbr_param(nbr_param);
		for (int i = 0; i < nbr_param; ++i) {
			bank[p][i] = float(p * 31 + i) / 4096.0f;
		}
		bank[p].set_extra_byte_size(extra);
		for (long i = 0; i < extra; ++i) {
			bank[p].set_extra_byte(i, static_cast<unsigned char>(p + i));
		}
		bank[p].set_name(("Program " + std::to_string(p)).c_str());
	}
	return bank;
}

Bytes file_image(const rizi::BankManager& bank)
{
	Bytes b(8 + size_t(bank.get_object_size()), 0);
	std::memcpy(b.data(), "QVPB", 4);
	const uint32_t d = uint32_t(bank.get_object_size());
	b[4] = uint8_t(d >> 24);
	b[5] = uint8_t(d >> 16);
	b[6] = uint8_t(d >> 8);
	b[7] = uint8_t(d);
	EXPECT_EQ(bank.write_to_memory(b.data() + 8), 0);
	return b;
}

// A converter written with exactly the interface's operations (besides the destructor:
// convert_bank, convert_prog). It refuses, brings every program to 100 values, or, as the
// effect's converter does with programs it cannot convert, keeps them as they were.
class Converter final : public rizi::BankConverterInterface {
public:
	enum Answer { REFUSE,
		          TO_100,
		          KEEP };
	explicit Converter(Answer answer)
	: _answer(answer)
	{}
	bool convert_bank(rizi::BankManager& bank) override
	{
		++_calls;
		if (_answer == TO_100) {
			for (int i = 0; i < bank.get_nbr_prog(); ++i) {
				bank[i].set_nbr_param(100);  // bring every program to the current layout
			}
		}
		return _answer != REFUSE;
	}
	bool convert_prog(rizi::ProgramSlot&) override { return _answer != REFUSE; }
	int _calls = 0;
private:
	Answer _answer;
};

TEST(QvpbFile, SaveOfADefaultBankIs92Bytes)
{
	TempDir dir;
	const std::string path = dir.file("default.pbk");
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), rizi::BankManager()), 0);
	const Bytes b = read_file(path);
	ASSERT_EQ(b.size(), 92u);
	EXPECT_EQ(std::memcmp(b.data(), "QVPB", 4), 0);
	EXPECT_EQ(b[4], 0);
	EXPECT_EQ(b[5], 0);
	EXPECT_EQ(b[6], 0);
	EXPECT_EQ(b[7], 84);
	EXPECT_EQ(b, file_image(rizi::BankManager()));
	// Only the file itself is left in the folder.
	EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(QvpbFile, WrittenAndReadBackIsByteIdentical)
{
	TempDir dir;
	const std::string path = dir.file("bank.pbk");
	const rizi::BankManager bank = make_bank(12, 100, 48);
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), bank), 0);
	const Bytes first = read_file(path);
	EXPECT_EQ(first.size(), 8u + 6296u);

	rizi::BankManager back;
	ASSERT_EQ(rizi::QvpbFileOp::load_bank(path.c_str(), back, nullptr, false), 0);
	ASSERT_EQ(back.get_nbr_prog(), 12);
	const std::string path2 = dir.file("bank2.pbk");
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path2.c_str(), back), 0);
	EXPECT_EQ(read_file(path2), first);

	rizi::BankManager mem;
	ASSERT_EQ(rizi::QvpbFileOp::load_bank_mem(first.data(), long(first.size()), mem, nullptr, false), 0);
	EXPECT_EQ(file_image(mem), first);
}

TEST(QvpbFile, StrictModeComparesShape)
{
	const Bytes twelve = file_image(make_bank(12, 100, 0));
	rizi::BankManager ten = make_bank(10, 100, 0);
	EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(twelve.data(), long(twelve.size()), ten, nullptr, true),
	          rizi::QvpbErr_STRICT_NBR_PROG);
	EXPECT_EQ(ten.get_nbr_prog(), 10);
	EXPECT_EQ(file_image(ten), file_image(make_bank(10, 100, 0)));
	EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(twelve.data(), long(twelve.size()), ten, nullptr, false), 0);
	EXPECT_EQ(ten.get_nbr_prog(), 12);

	// Program 3 with 99 values: pad it to the stride of the others so the image stays valid.
	rizi::BankManager odd = make_bank(12, 100, 0);
	odd[3].set_nbr_param(99);
	odd[3].set_extra_byte_size(4);
	const Bytes odd_img = file_image(odd);
	rizi::BankManager target = make_bank(12, 100, 0);
	EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(odd_img.data(), long(odd_img.size()), target, nullptr, true),
	          rizi::QvpbErr_STRICT_NBR_PARAM);
	EXPECT_EQ(target[3].get_nbr_param(), 100);
}

// 12 programs of 100 values and 48 extra bytes (stride 524), program 3's count field saying 99:
// its own image is 520 bytes, inside its stride. Strict loads refuse it for its shape (-1012),
// with a converter that keeps what it cannot convert or without one; other loads take it as it is.
TEST(QvpbFile, AProgramOf99ValuesInsideItsStrideMeetsTheStrictCheck)
{
	const rizi::BankManager full = make_bank(12, 100, 48);
	Bytes img = file_image(full);
	ASSERT_EQ(img.size(), 8u + 8u + 12u * 524u);
	img[16 + 3 * 524 + 7] = 99;
	for (const bool conv_flag : {false, true}) {
		for (const bool strict_flag : {true, false}) {
			SCOPED_TRACE(std::string(conv_flag ? "converter" : "no converter") + (strict_flag ? ", strict" : ""));
			Converter keep(Converter::KEEP);
			rizi::BankManager target = make_bank(12, 100, 0);
			const Bytes before = file_image(target);
			const int code = rizi::QvpbFileOp::load_bank_mem(img.data(), long(img.size()), target,
			                                                 conv_flag ? &keep : nullptr, strict_flag);
			EXPECT_EQ(keep._calls, conv_flag ? 1 : 0);
			if (strict_flag) {
				EXPECT_EQ(code, rizi::QvpbErr_STRICT_NBR_PARAM);
				EXPECT_EQ(file_image(target), before);
				continue;
			}
			ASSERT_EQ(code, 0);
			ASSERT_EQ(target.get_nbr_prog(), 12);
			for (int p = 0; p < 12; ++p) {
				EXPECT_EQ(target[p].get_nbr_param(), p == 3 ? 99 : 100) << p;
				EXPECT_EQ(target[p].get_extra_byte_size(), 48) << p;
				EXPECT_STREQ(target[p].get_name(), full[p].get_name());
				for (int i = 0; i < target[p].get_nbr_param(); ++i) {
					EXPECT_EQ(target[p][i], full[p][i]) << p << " " << i;
				}
			}
			// Program 3's extra bytes start where its 99 values end.
			EXPECT_EQ(0, std::memcmp(target[3].use_extra_byte_buf(), &img[16 + 3 * 524 + 76 + 4 * 99], 48));
		}
	}
}

TEST(QvpbFile, ConverterDecides)
{
	const Bytes img = file_image(make_bank(2, 80, 0));
	rizi::BankManager bank = make_bank(2, 100, 0);
	Converter refuse(Converter::REFUSE);
	EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(img.data(), long(img.size()), bank, &refuse, false),
	          rizi::QvpbErr_CONVERTER);
	EXPECT_EQ(refuse._calls, 1);
	Converter accept(Converter::TO_100);
	// The converted bank passes the strict test against the current layout.
	EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(img.data(), long(img.size()), bank, &accept, true), 0);
	EXPECT_EQ(bank[1].get_nbr_param(), 100);
	EXPECT_EQ(bank[1][79], float(31 + 79) / 4096.0f);
}

// 12 programs of 100 values and 48 extra bytes under the largest name field: the bound is that
// bank exactly, with a converter or without.
TEST(QvpbFile, NothingLargerThanTheLargestBankIsRead)
{
	EXPECT_EQ(rizi::QvpbFileOp::MAX_BANK_IMAGE_SIZE, 398732);
	TempDir dir;
	const std::string path = dir.file("large.pbk");
	Bytes img = file_image(make_bank(2, 100, 0));
	img.resize(8 + size_t(rizi::QvpbFileOp::MAX_BANK_IMAGE_SIZE), 0);  // taken: bytes after the programs
	rizi::be::write_s32(img.data() + 4, int32_t(img.size() - 8));
	rizi::BankManager bank;
	for (const bool conv_flag : {false, true}) {
		Converter keep(Converter::KEEP);
		rizi::BankConverterInterface* conv = conv_flag ? &keep : nullptr;
		write_file(path, img);
		EXPECT_EQ(rizi::QvpbFileOp::load_bank(path.c_str(), bank, conv, false), 0) << conv_flag;
		EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(img.data(), long(img.size()), bank, conv, false), 0);
		EXPECT_EQ(bank.get_nbr_prog(), 2);

		Bytes over = img;
		over.push_back(0);
		rizi::be::write_s32(over.data() + 4, int32_t(over.size() - 8));
		write_file(path, over);
		const int calls = keep._calls;
		EXPECT_EQ(rizi::QvpbFileOp::load_bank(path.c_str(), bank, conv, false), rizi::QvpbErr_TOO_LARGE);
		EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(over.data(), long(over.size()), bank, conv, false),
		          rizi::QvpbErr_TOO_LARGE);
		EXPECT_EQ(rizi::QvpbFileOp::check_data(over.data() + 8, long(over.size()) - 8, bank, conv, false),
		          rizi::QvpbErr_TOO_LARGE);
		EXPECT_EQ(keep._calls, calls);
	}
}

TEST(QvpbFile, CheckHeader)
{
	const Bytes img = file_image(rizi::BankManager());
	const unsigned char* data = nullptr;
	long size = 0;
	ASSERT_EQ(rizi::QvpbFileOp::check_header(reinterpret_cast<const rizi::QvpbFileHeader*>(img.data()),
	                                         data, size),
	          0);
	EXPECT_EQ(data, img.data() + 8);
	EXPECT_EQ(size, 84);
	Bytes bad = img;
	bad[0] = 'X';
	EXPECT_EQ(rizi::QvpbFileOp::check_header(reinterpret_cast<const rizi::QvpbFileHeader*>(bad.data()),
	                                         data, size),
	          rizi::QvpbErr_TAG);
	EXPECT_STREQ(rizi::QvpbFileHeader::FILE_EXT, "pbk");
}

// Every load error from its trigger, for files and memory; a refusal never changes the target.
struct LoadCase {
	const char* what;
	int code;
	Bytes (*make)();
};

Bytes valid() { return file_image(make_bank(3, 10, 2)); }

const LoadCase load_cases[] = {
	{"seven bytes", rizi::QvpbErr_HEADER_SHORT, [] { const Bytes v = valid(); return Bytes(v.begin(), v.begin() + 7); }},
	{"empty file", rizi::QvpbErr_HEADER_SHORT, [] { return Bytes(); }},
	{"wrong tag", rizi::QvpbErr_TAG, [] { Bytes b = valid(); b[3] = 'C'; return b; }},
	{"size promises more", rizi::QvpbErr_DATA_SHORT, [] { Bytes b = valid(); b.pop_back(); return b; }},
	{"size of 2 GB", rizi::QvpbErr_DATA_SHORT, [] { Bytes b = valid(); b[4] = 0x7F; b[5] = 0xFF; return b; }},
	{"negative size", rizi::QvpbErr_DATA_SHORT, [] { Bytes b = valid(); b[4] = 0xFF; return b; }},
	{"bank of no program", rizi::QvpbErr_BANK_READ, [] { Bytes b = valid(); b[11] = 0; return b; }},
	{"count beyond the data", rizi::QvpbErr_BANK_READ, [] { Bytes b = valid(); b[11] = 4; return b; }},
	{"data size cuts a program", rizi::QvpbErr_BANK_READ, [] { Bytes b = valid(); b[7] -= 1; return b; }},
	{"program counts beyond stride", rizi::QvpbErr_BANK_READ, [] { Bytes b = valid(); b[16 + 7] = 50; return b; }},
	{"a later program's counts beyond stride", rizi::QvpbErr_BANK_READ, [] { Bytes b = valid(); b[16 + 2 * 118 + 11] = 7; return b; }},
	// What reads safely is taken: the converter and the strict checks judge it.
	{"bytes after the programs", rizi::QvpbErr_OK, [] { Bytes b = valid(); b.push_back(0); b[7] += 1; return b; }},
	{"a program shorter than the stride", rizi::QvpbErr_OK, [] { Bytes b = valid(); b[16 + 118 + 7] = 9; return b; }},
	{"program 0 shorter than the stride", rizi::QvpbErr_OK, [] { Bytes b = valid(); b[16 + 11] = 0; return b; }},
};

TEST(QvpbFile, LoadErrorsFromFilesAndMemory)
{
	TempDir dir;
	for (const LoadCase& c : load_cases) {
		const Bytes img = c.make();
		const std::string path = dir.file("case.pbk");
		write_file(path, img);
		rizi::BankManager bank = make_bank(2, 5, 0);
		const Bytes before = file_image(bank);
		EXPECT_EQ(rizi::QvpbFileOp::load_bank(path.c_str(), bank, nullptr, false), c.code) << c.what;
		if (c.code != rizi::QvpbErr_OK) {
			EXPECT_EQ(file_image(bank), before) << c.what;
		} else {
			EXPECT_EQ(bank.get_nbr_prog(), 3) << c.what;
			bank = make_bank(2, 5, 0);
		}
		EXPECT_EQ(rizi::QvpbFileOp::load_bank_mem(img.data(), long(img.size()), bank, nullptr, false), c.code)
			<< c.what << " (memory)";
		if (c.code != rizi::QvpbErr_OK) {
			EXPECT_EQ(file_image(bank), before) << c.what;
		}
	}
}

TEST(QvpbFile, OpenErrors)
{
	TempDir dir;
	rizi::BankManager bank;
	EXPECT_EQ(rizi::QvpbFileOp::load_bank(dir.file("missing.pbk").c_str(), bank, nullptr, false),
	          rizi::QvpbErr_OPEN);
	EXPECT_EQ(rizi::QvpbFileOp::load_bank(dir.path().c_str(), bank, nullptr, false), rizi::QvpbErr_OPEN);
	EXPECT_EQ(rizi::QvpbFileOp::load_bank("/dev/zero", bank, nullptr, false), rizi::QvpbErr_OPEN);
	// A named pipe nobody writes to is refused at once, not waited on.
	const std::string fifo = dir.file("fifo.pbk");
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	auto load = std::async(std::launch::async, [&fifo] {
		rizi::BankManager b;
		return rizi::QvpbFileOp::load_bank(fifo.c_str(), b, nullptr, false);
	});
	if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
		ADD_FAILURE() << "load_bank waits for a writer of the pipe";
		// A writer lets the blocked open go, so the test ends.
		const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
		if (fd >= 0) {
			::close(fd);
		}
	}
	EXPECT_EQ(load.get(), rizi::QvpbErr_OPEN);
	EXPECT_EQ(rizi::QvpbFileOp::save_bank(dir.file("no/such/folder.pbk").c_str(), bank),
	          rizi::QvpbErr_OPEN);
}

TEST(QvpbFile, FailedSaveKeepsTheOldFile)
{
	TempDir dir;
	const std::string path = dir.file("keep.pbk");
	const rizi::BankManager good = make_bank(4, 100, 8);
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), good), 0);
	const Bytes old = read_file(path);

	// Programs of different sizes cannot share one stride: refused, old file intact.
	rizi::BankManager uneven = make_bank(4, 100, 8);
	uneven[2].set_nbr_param(120);
	EXPECT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), uneven), rizi::QvpbErr_BANK_WRITE);
	EXPECT_EQ(read_file(path), old);
	EXPECT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), rizi::BankManager(0)), rizi::QvpbErr_BANK_WRITE);
	EXPECT_EQ(read_file(path), old);
	EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

	// A folder we cannot write into: nothing is created, the old file stays.
	if (::geteuid() != 0) {
		fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
		EXPECT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), make_bank(1, 1, 0)), rizi::QvpbErr_OPEN);
		fs::permissions(dir.path(), fs::perms::owner_all);
		EXPECT_EQ(read_file(path), old);
	}
}

// A file-size limit makes the writes come up short: the header (-1004) or the bank image
// (-1008). The old file stays and no temporary is left.
TEST(QvpbFile, ShortWritesAreReported)
{
	TempDir dir;
	const std::string path = dir.file("limit.pbk");
	const rizi::BankManager old_bank = make_bank(1, 1, 0);
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), old_bank), 0);
	const Bytes old = read_file(path);

	struct rlimit saved;
	ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
	void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
	struct Case {
		rlim_t limit;
		int code;
	};
	for (const Case c : {Case{4, rizi::QvpbErr_HEADER_WRITE}, Case{40, rizi::QvpbErr_DATA_WRITE}}) {
		struct rlimit lim = saved;
		lim.rlim_cur = c.limit;
		ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
		const int code = rizi::QvpbFileOp::save_bank(path.c_str(), make_bank(12, 100, 0));
		ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
		EXPECT_EQ(code, c.code);
		EXPECT_EQ(read_file(path), old);
		EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
	}
	std::signal(SIGXFSZ, old_handler);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
	std::vector<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
		names.push_back(e.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

// What an operation gives: its code, then each log line as "<level> <text>".
std::string code_and_log(const std::function<int()>& act)
{
	sys_test::LogCapture log;
	std::string report = std::to_string(act()) + "\n";
	for (const sys_test::LogCapture::Line& l : log.get()) {
		report += std::to_string(l.level) + " " + l.msg + "\n";
	}
	return report;
}

std::string g_folder_before_rename;  // made at the target by the sync before the rename

int sync_that_fails(int)
{
	errno = EIO;
	return -1;
}

int sync_that_puts_a_folder_there(int fd)
{
	::mkdir(g_folder_before_rename.c_str(), 0755);
	return ::fsync(fd);
}

// The log lines of a failed read or save. The operations give their code only, but for what
// their own checks refuse (a folder or anything else that is no regular file, a file too large,
// a name that is no place for a file) and a commit that failed: one ERROR line with the reason.
// A file that cannot be opened, read, made or written whole, a file that holds no bank and a
// bank that cannot be written give no line. Rows marked so run as a user that root is not.
TEST(QvpbFile, LogsOnlyWhatItsOwnChecksRefuse)
{
	TempDir dir;
	const std::string missing = dir.file("missing.pbk");
	const std::string large = dir.file("large.pbk");
	Bytes big = file_image(make_bank(2, 100, 0));
	big.resize(8 + size_t(rizi::QvpbFileOp::MAX_BANK_IMAGE_SIZE) + 1, 0);
	rizi::be::write_s32(big.data() + 4, int32_t(big.size() - 8));
	write_file(large, big);
	const std::string damaged = dir.file("damaged.pbk");
	Bytes bad_tag = file_image(make_bank(2, 5, 0));
	bad_tag[3] = 'C';
	write_file(damaged, bad_tag);
	const std::string folder = dir.path().string();
	const std::string nowhere = dir.file("no/such.pbk");
	const std::string good = dir.file("good.pbk");
	const std::string limited = dir.file("limited.pbk");
	const std::string unsynced = dir.file("unsynced.pbk");
	const std::string turned = dir.file("turned.pbk");
	// Regular, opened, then the read fails (nothing is mapped at address 0).
	const std::string read_error = "/proc/self/mem";
	// What the other user may reach but not read or write.
	ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
	const std::string unreadable = dir.file("unreadable.pbk");
	write_file(unreadable, file_image(make_bank(2, 5, 0)));
	ASSERT_EQ(0, ::chmod(unreadable.c_str(), 0));
	const std::string read_only = dir.file("read-only.pbk");
	write_file(read_only, file_image(make_bank(2, 5, 0)));
	ASSERT_EQ(0, ::chmod(read_only.c_str(), 0444));
	const std::string locked = dir.file("locked");
	ASSERT_EQ(0, ::mkdir(locked.c_str(), 0555));
	const std::string in_locked = locked + "/new.pbk";

	rizi::BankManager uneven = make_bank(2, 100, 0);
	uneven[1].set_nbr_param(120);
	const auto load = [](const std::string& path) {
		rizi::BankManager bank;
		return rizi::QvpbFileOp::load_bank(path.c_str(), bank, nullptr, false);
	};
	const auto save = [](const std::string& path) {
		return rizi::QvpbFileOp::save_bank(path.c_str(), make_bank(1, 1, 0));
	};
	const auto save_with_sync = [&](const std::string& path, sys::SyncFunction sync) {
		const sys::SyncFunction old = sys::set_sync_function(sync);
		const int code = save(path);
		sys::set_sync_function(old);
		return code;
	};
	const auto save_under_file_size_limit = [&](const std::string& path) {
		struct rlimit saved;
		::getrlimit(RLIMIT_FSIZE, &saved);
		void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
		struct rlimit lim = saved;
		lim.rlim_cur = 4;
		::setrlimit(RLIMIT_FSIZE, &lim);
		const int code = save(path);
		::setrlimit(RLIMIT_FSIZE, &saved);
		std::signal(SIGXFSZ, old_handler);
		return code;
	};
	g_folder_before_rename = turned;
	const std::string load_error = "2 rizi::QvpbFileOp::load_bank(): ";
	const std::string save_error = "2 rizi::QvpbFileOp::save_bank(): ";
	const struct {
		const char* what;
		std::function<int()> act;
		bool as_other_user;
		int code;
		std::vector<std::string> lines;
	} cases[] = {
		{"a missing file", [&] { return load(missing); }, false, rizi::QvpbErr_OPEN, {}},
		{"a file the user may not read", [&] { return load(unreadable); }, true, rizi::QvpbErr_OPEN, {}},
		{"a file whose read fails", [&] { return load(read_error); }, false, rizi::QvpbErr_OPEN, {}},
		{"a folder to load", [&] { return load(folder); }, false, rizi::QvpbErr_OPEN, {load_error + "bank file \"" + folder + "\" is not a regular file"}},
		{"a too-large file", [&] { return load(large); }, false, rizi::QvpbErr_TOO_LARGE, {load_error + "bank file \"" + large + "\" is too large (more than 389 KiB)"}},
		{"a file that holds no bank", [&] { return load(damaged); }, false, rizi::QvpbErr_TAG, {}},
		{"a folder as the save target", [&] { return save(folder); }, false, rizi::QvpbErr_OPEN, {save_error + "the bank file \"" + folder + "\" is a folder"}},
		{"a save into a missing folder", [&] { return save(nowhere); }, false, rizi::QvpbErr_OPEN, {}},
		{"a save over a file the user may not write", [&] { return save(read_only); }, true, rizi::QvpbErr_OPEN, {}},
		{"a save into a folder the user may not write", [&] { return save(in_locked); }, true, rizi::QvpbErr_OPEN, {}},
		{"a save cut short by the file-size limit", [&] { return save_under_file_size_limit(limited); }, false, rizi::QvpbErr_HEADER_WRITE, {}},
		{"a sync that fails before the rename", [&] { return save_with_sync(unsynced, &sync_that_fails); }, false, rizi::QvpbErr_DATA_WRITE, {save_error + "error while writing the bank file \"" + unsynced + "\": Input/output error"}},
		{"a folder put at the name before the rename", [&] { return save_with_sync(turned, &sync_that_puts_a_folder_there); }, false, rizi::QvpbErr_DATA_WRITE, {save_error + "the bank file \"" + turned + "\" is a folder"}},
		{"a bank that cannot be written", [&] { return rizi::QvpbFileOp::save_bank(good.c_str(), uneven); }, false, rizi::QvpbErr_BANK_WRITE, {}},
		{"a good save and load",
	     [&] {
			 const int code = rizi::QvpbFileOp::save_bank(good.c_str(), make_bank(2, 5, 0));
			 return code != 0 ? code : load(good);
		 },
	     false,
	     rizi::QvpbErr_OK,
	     {}},
	};
	std::string not_run;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::string expected = std::to_string(c.code) + "\n";
		for (const std::string& line : c.lines) {
			expected += line + "\n";
		}
		const std::string report =
			c.as_other_user ? sys_test::run_as_nobody([&] { return code_and_log(c.act); }) : code_and_log(c.act);
		if (report == "skip") {
			not_run += std::string(" ") + c.what + ";";
			continue;
		}
		EXPECT_EQ(expected, report);
	}
	// No temporary is left anywhere.
	EXPECT_EQ(std::vector<std::string>({"damaged.pbk", "good.pbk", "large.pbk", "locked", "read-only.pbk", "turned.pbk", "unreadable.pbk"}), names_in(folder));
	if (!not_run.empty()) {
		GTEST_SKIP() << "cannot run as another user here; not run:" << not_run;
	}
}

TEST(QvpbFile, SaveReplacesAnExistingFile)
{
	TempDir dir;
	const std::string path = dir.file("replace.pbk");
	write_file(path, Bytes(5000, 0x55));
	const rizi::BankManager bank = make_bank(2, 3, 0);
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), bank), 0);
	EXPECT_EQ(read_file(path), file_image(bank));
}

}  // namespace

namespace {

// The saver writes a temporary beside the file first; it creates it exclusively under a name no
// one can guess, so links planted at names a temporary once had (the file's name, ".tmp", the
// process id, "-" and a count, by whoever may write the folder) are never followed: the files
// they lead to are neither written nor created, and the bank lands in a file of its own.
TEST(QvpbFile, LinksAtTheTemporaryNamesAreNeverFollowed)
{
	TempDir dir;
	TempDir elsewhere;
	const std::string path = dir.file("linked.pbk");
	const std::string victim = elsewhere.file("victim");
	write_file(victim, Bytes{'u', 's', 'e', 'r'});
	const std::string prefix = path + ".tmp" + std::to_string(::getpid()) + "-";
	constexpr int kPlanted = 1000;
	for (int n = 0; n < kPlanted; ++n) {
		const std::string target = (n % 2 == 0) ? victim : elsewhere.file(("new" + std::to_string(n)).c_str());
		ASSERT_EQ(::symlink(target.c_str(), (prefix + std::to_string(n)).c_str()), 0) << n;
	}
	const rizi::BankManager bank = make_bank(2, 3, 0);
	for (int i = 0; i < 2; ++i) {
		EXPECT_EQ(rizi::QvpbFileOp::save_bank(path.c_str(), bank), rizi::QvpbErr_OK);
	}
	EXPECT_EQ(read_file(victim), (Bytes{'u', 's', 'e', 'r'}));
	EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
	EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
	EXPECT_EQ(read_file(path), file_image(bank));
	EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), kPlanted + 1);
}

}  // namespace
