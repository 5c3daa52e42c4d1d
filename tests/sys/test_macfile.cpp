// The data-fork file class: modes, positions and every error code.
#include "TempRoot.h"

#include "lib/sys/sys_mac/MacFile.h"

#include <gtest/gtest.h>

using sys::MacFile;
using sys_test::TempRoot;

namespace {

// The path has to name something that exists already. The tests see to this by calling mkdir or
// write before they come here.
FSRef ref_of(const std::string& path)
{
	FSRef ref;
	FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
	return ref;
}

}  // namespace

class MacFileTest : public ::testing::Test {
protected:
	// Injected failures are held outside the fixture, so one that a test left unused would strike
	// a file call of the next test.
	void TearDown() override { standin::files::clear_failures(); }
	TempRoot root;
};

TEST_F(MacFileTest, CreatesMissingFileInParentAndReadsBackWhatWasWritten)
{
	const std::string dir = root.mkdir("d");
	{
		// The constructor alone makes the file: it is there before open() has been called.
		MacFile f(ref_of(dir), "new.bin");
		ASSERT_TRUE(TempRoot::exists(dir + "/new.bin"));
		ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_WRITE));
		EXPECT_EQ(MacFile::Error_OK, f.write("hello world", 11));
		EXPECT_EQ(MacFile::Error_OK, f.close());
	}
	EXPECT_EQ("hello world", TempRoot::read(dir + "/new.bin"));
	MacFile f(ref_of(dir), "new.bin");  // an existing file is taken as it is
	ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_READ));
	// Reads of 5 bytes leave the sixth at zero, which ends the text for EXPECT_STREQ.
	char buf[6] = {0};
	EXPECT_EQ(MacFile::Error_OK, f.read(buf, 5));
	EXPECT_STREQ("hello", buf);
	// 10 bytes asked where 6 remain: a failure that leaves the position.
	char big[10];
	EXPECT_EQ(MacFile::Error_READ_FAILED, f.read(big, 10));
	EXPECT_EQ(MacFile::Error_OK, f.read(buf, 5));
	EXPECT_STREQ(" worl", buf);
	// The position survives a close and a new open.
	EXPECT_EQ(MacFile::Error_OK, f.close());
	ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_READ));
	EXPECT_EQ(MacFile::Error_OK, f.read(buf, 1));
	// Two reads of 5 put the position at 10, so the last of the 11 bytes comes next. Had the
	// second open gone back to 0, this would be 'h'.
	EXPECT_EQ('d', buf[0]);
	EXPECT_EQ(dir + "/new.bin", f.get_file_ref().path);
}

TEST_F(MacFileTest, WrongModesAndClosedFiles)
{
	const std::string path = root.write("f.bin", "0123456789");
	MacFile f(ref_of(path));
	char buf[4];
	// Before open(), read and write report the wrong mode, while close has a code of its own for a
	// file that is not open.
	EXPECT_EQ(MacFile::Error_WRONG_MODE, f.read(buf, 4));
	EXPECT_EQ(MacFile::Error_WRONG_MODE, f.write(buf, 4));
	EXPECT_EQ(MacFile::Error_NOT_OPEN, f.close());
	ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_READ));
	EXPECT_EQ(MacFile::Error_WRONG_MODE, f.write("ab", 2));
	f.close();
	ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_WRITE));
	EXPECT_EQ(MacFile::Error_WRONG_MODE, f.read(buf, 4));
	f.close();
	EXPECT_EQ(0, standin::files::open_fork_count());
	// An empty reference does not fail in the constructor; the error comes out at open().
	MacFile missing(FSRef{});
	EXPECT_EQ(MacFile::Error_OPEN_FAILED, missing.open(MacFile::OpenMode_READ));
}

TEST_F(MacFileTest, FailedWritesAreCutBackOrReported)
{
	const std::string path = root.write("f.bin", "");
	MacFile f(ref_of(path));
	ASSERT_EQ(MacFile::Error_OK, f.open(MacFile::OpenMode_READ_WRITE));
	ASSERT_EQ(MacFile::Error_OK, f.write("abcd", 4));
	standin::files::inject_failure(standin::files::Op::WriteFork, dskFulErr);
	// The write fails but cutting the file back to its 4 bytes works, so the caller gets the plain
	// write error.
	EXPECT_EQ(MacFile::Error_WRITE_FAILED, f.write("efgh", 4));
	standin::files::inject_failure(standin::files::Op::WriteFork, dskFulErr);
	standin::files::inject_failure(standin::files::Op::SetForkSize, ioErr);
	// Here the cut fails as well, and its code takes the place of the write error.
	EXPECT_EQ(MacFile::Error_TRUNCATE_FAILED, f.write("efgh", 4));
	// Both failures are used up. The bytes land at offset 4, straight after "abcd", so nothing of
	// "efgh" is left in the file.
	EXPECT_EQ(MacFile::Error_OK, f.write("ij", 2));
	standin::files::inject_failure(standin::files::Op::CloseFork, ioErr);
	EXPECT_EQ(MacFile::Error_CLOSE_FAILED, f.close());
	EXPECT_EQ(MacFile::Error_NOT_OPEN, f.close());  // it counts as closed all the same
	EXPECT_EQ("abcdij", TempRoot::read(path));
}
