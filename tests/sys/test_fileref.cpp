// File references, well-known folders and folder listings.
#include "LogCapture.h"
#include "TempRoot.h"

#include "lib/quarnel/sys/DirectoryLister.h"
#include "lib/quarnel/sys/FileRef.h"
#include "lib/quarnel/sys/FileRefFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

using quarnel::sys::DirectoryLister;
using quarnel::sys::FileRef;
using quarnel::sys::FileRefFactory;
using quarnel::util::FileDescriptor;
using sys_test::LogCapture;
using sys_test::TempRoot;

namespace {

// Checks file references, the well-known folders and folder listings against real files in a
// temporary home. Building a reference from a bad path or bad bytes throws, as does using an empty
// one, and both carry the text below, which error_of returns for comparison. A failed listing
// throws nothing: it shows only as an empty list and a log line, so those tests read both.
const char* const INVALID = "quarnel::sys::FileRefImpl::check_validity(): invalid path";

// Catches only runtime_error, so another exception type escapes and fails the test. Without a
// throw the returned text differs from INVALID, and the comparison prints it.
template <class F>
std::string error_of(F f)
{
	try {
		f();
	} catch (const std::runtime_error& e) {
		return e.what();
	}
	return "no exception";
}

// Sorted so that the expected lists do not depend on the order the folder gives its entries in.
std::vector<std::string> sorted_names(const DirectoryLister& l)
{
	std::vector<std::string> names;
	for (long i = 0; i < l.get_nbr_elt(); ++i) names.push_back(l[i].get_name());
	std::sort(names.begin(), names.end());
	return names;
}

}  // namespace

TEST(FileDescriptor, FlagsWord)
{
	// The first and third arguments set bits 0 and 2: 1 + 4 = 5.
	EXPECT_EQ(5, FileDescriptor::make_flags(true, false, true, false));
	// Here 3 is the length and 10 the flags word: 8 + 2, the two bits missing from the 5 above,
	// read back as read-only and system.
	const FileDescriptor d("x", quarnel::sys::UtcTime(), quarnel::sys::UtcTime(), 3, 10);
	EXPECT_TRUE(d.is_read_only());
	EXPECT_TRUE(d.is_system());
	EXPECT_FALSE(d.is_directory());
	EXPECT_FALSE(d.is_hidden());
	const FileDescriptor copy(d);
	EXPECT_EQ(d.is_read_only(), copy.is_read_only());
	EXPECT_EQ(d.is_system(), copy.is_system());
	EXPECT_EQ(d.is_directory(), copy.is_directory());
	EXPECT_EQ(d.is_hidden(), copy.is_hidden());
	EXPECT_EQ(3, copy.get_length());
}

TEST(FileRef, InvalidReferencesThrow)
{
	const FileRef none;
	EXPECT_FALSE(none.is_valid());
	EXPECT_EQ(nullptr, none.get_info());
	EXPECT_EQ(INVALID, error_of([&] { none.get_name(); }));
	EXPECT_EQ(INVALID, error_of([&] { none.to_fopen(); }));
	EXPECT_EQ(INVALID, error_of([&] { (void)(none == none); }));
	EXPECT_EQ(INVALID, error_of([&] { (void)(none < none); }));
	const FileRef copy(none);  // a copy of an invalid reference stays invalid
	EXPECT_FALSE(copy.is_valid());
	std::vector<quarnel::archi::UByte> bytes;
	// Unlike get_name and the comparisons, save does not throw on an invalid reference; it leaves
	// the bytes empty.
	none.save(bytes);
	EXPECT_TRUE(bytes.empty());
	EXPECT_FALSE(FileRefFactory::get_path(FileRefFactory::Path(6)).is_valid());
	TempRoot root;
	EXPECT_EQ(INVALID, error_of([&] { FileRef r(root.path() + "/missing"); }));
	const std::vector<quarnel::archi::UByte> garbage = {1, 2, 3};
	EXPECT_EQ(INVALID, error_of([&] { FileRef r(garbage); }));
}

TEST(FileRef, InformationSavingAndOrder)
{
	TempRoot root;
	const std::string file = root.write("d/.hidden.pbk", "12345");
	const std::string dir = root.mkdir("d/sub");
	const std::time_t before = std::time(nullptr);
	const FileRef f(file);
	EXPECT_TRUE(f.is_valid());
	EXPECT_EQ(".hidden.pbk", f.get_name());
	EXPECT_TRUE(f.is_hidden());
	EXPECT_FALSE(f.is_directory());
	EXPECT_FALSE(f.is_read_only());
	EXPECT_EQ(5, f.get_info()->get_length());
	EXPECT_EQ(file, f.to_fopen());
	int32_t c_time = 0;
	ASSERT_EQ(0, f.get_info()->get_modification_date().conv_to_c_time(c_time));
	EXPECT_LE(std::abs(long(c_time) - long(before)), 5);

	const FileRef d(dir + "/");
	EXPECT_TRUE(d.is_directory());
	EXPECT_EQ("sub", d.get_name());

	// Two references made separately on one file are equal; a saved one comes back equal.
	const FileRef again(root.path() + "/d/../d/.hidden.pbk");
	// The path with ".." names the same file. Ordering has to agree with equality: equal
	// references are not less than each other either way, and of two different ones exactly one is
	// less.
	EXPECT_TRUE(f == again);
	EXPECT_FALSE(f < again);
	EXPECT_FALSE(again < f);
	std::vector<quarnel::archi::UByte> saved;
	f.save(saved);
	EXPECT_FALSE(saved.empty());
	const FileRef loaded(saved);
	EXPECT_TRUE(loaded == f);
	EXPECT_TRUE(f != d);
	EXPECT_TRUE((d < f) != (f < d));
	FileRef assigned;
	assigned = f;
	EXPECT_TRUE(assigned == f);
	EXPECT_EQ(".hidden.pbk", assigned.get_name());

	// The information is a snapshot until update_info.
	root.write("d/.hidden.pbk", "1234567");
	// g is made while the file holds 7 bytes. Cutting the file to 1 byte afterwards shows in g
	// only after update_info.
	FileRef g(file);
	root.write("d/.hidden.pbk", "1");
	EXPECT_EQ(7, g.get_info()->get_length());
	g.update_info();
	EXPECT_EQ(1, g.get_info()->get_length());
}

TEST(FileRef, WellKnownFolders)
{
	TempRoot root;
	// The folders expected under the home follow from TempRoot setting VORTIGAN_HOME. The test
	// makes none of them, yet to_fopen would throw if the reference were invalid.
	EXPECT_EQ(root.home() + "/.local/state", FileRefFactory::get_user_log().to_fopen());
	EXPECT_EQ(root.home() + "/Desktop", FileRefFactory::get_path(FileRefFactory::Path_USER_DESKTOP).to_fopen());
	EXPECT_EQ(root.home() + "/Documents", FileRefFactory::get_user_documents().to_fopen());
	EXPECT_EQ(root.home() + "/.cache", FileRefFactory::get_user_cache().to_fopen());
	EXPECT_EQ(root.home() + "/.local/share/fonts", FileRefFactory::get_fonts().to_fopen());
	EXPECT_EQ("/", FileRefFactory::get_path(FileRefFactory::Path_SYSTEM_ROOT).to_fopen());
	char cwd[1024];
	ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
	char real[4096];
	ASSERT_NE(nullptr, ::realpath(cwd, real));
	EXPECT_EQ(real, FileRefFactory::get_working_dir().to_fopen());
	const FileRef app = FileRefFactory::get_path(FileRefFactory::Path_CUR_APPLICATION);
	// Ties the test to the executable's name: renaming the program breaks this check.
	EXPECT_EQ("test_sys", app.get_name());
}

TEST(DirectoryLister, ListsEntriesWithTheirFlags)
{
	TempRoot root;
	root.write("presets/a.pbk", "abc");
	root.write("presets/.dot", "");
	root.mkdir("presets/folder");
	LogCapture log;
	const DirectoryLister with_slash(root.path() + "/presets/");
	const DirectoryLister without(root.path() + "/presets");
	EXPECT_EQ(root.path() + "/presets/", with_slash.get_pathname());
	const std::vector<std::string> expected = {".dot", "a.pbk", "folder"};
	EXPECT_EQ(expected, sorted_names(with_slash));
	EXPECT_EQ(expected, sorted_names(without));
	EXPECT_TRUE(log.has(4, "DirectoryListerImpl::collect_files for '" + root.path() + "/presets'"));
	EXPECT_TRUE(log.has(4, "   a.pbk"));
	// A listing and a reference differ on dot files: .dot is not hidden here, while a FileRef on
	// .hidden.pbk is.
	for (const auto& e : with_slash.get_filelist()) {
		if (e.get_name() == "folder") {
			EXPECT_TRUE(e.is_directory());
			EXPECT_EQ(0, e.get_length());
		} else {
			EXPECT_FALSE(e.is_directory());
			EXPECT_FALSE(e.is_hidden());  // a leading '.' does not hide in a listing
			EXPECT_EQ(e.get_name() == "a.pbk" ? 3 : 0, e.get_length());
		}
		EXPECT_TRUE(e.get_modification_date().is_valid());
	}
}

// An empty folder gives 0 entries too, so the count alone cannot tell a failure; the level 2 lines
// do, with one text for a file and another for a missing path.
TEST(DirectoryLister, FailuresGiveEmptyLists)
{
	TempRoot root;
	const std::string file = root.write("file.txt", "x");
	root.mkdir("empty");
	LogCapture log;
	EXPECT_EQ(0, DirectoryLister(file).get_nbr_elt());
	EXPECT_TRUE(log.has(2, "DirectoryListerImpl::collect_files directory_flag is false"));
	EXPECT_EQ(0, DirectoryLister(root.path() + "/missing").get_nbr_elt());
	EXPECT_TRUE(log.has(2, "DirectoryListerImpl::collect_files '" + root.path() + "/missing' does not exist"));
	EXPECT_EQ(0, DirectoryLister(root.path() + "/empty").get_nbr_elt());
}
