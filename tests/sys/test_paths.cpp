// Path texts, Mac path forms, directory ids, the plug-in path record and the small helpers.
#include "TempRoot.h"

#include "lib/sys/FileOp.h"
#include "lib/sys/fnc.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/files/Folders.h"
#include "platform/internetconfig/InternetConfig.h"
#include "support/FakeOpener.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using sys::FileOp;
using sys::sys_mac_fnc;
using sys_test::TempRoot;

// The portable form uses '^' as an escape: '/' becomes "^/" and '^' becomes "^^". So "/a^b/c"
// turns into "^/a^^b^/c", and reading it back in pairs restores the original without doubt about
// which '^' was in the name.
TEST(FileOp, PortablePathConversion)
{
	struct Case {
		const char* sys;
		const char* port;
	};
	const Case round_trip[] = {
		{"/a^b/c", "^/a^^b^/c"},
		{"", ""},
		{"plain", "plain"},
		{"/", "^/"},
		{"^^", "^^^^"},
	};
	for (const auto& c : round_trip) {
		EXPECT_EQ(c.port, FileOp::conv_path_sys_to_port(c.sys)) << c.sys;
		EXPECT_EQ(c.sys, FileOp::conv_path_port_to_sys(c.port)) << c.port;
	}
	// Portable texts that are not the image of a system path.
	const Case port_only[] = {
		{"a/b", "a/b"},  // an unescaped '/' is copied
		{"", "^x"},  // an escape before another character writes nothing
		{"ab", "ab^"},  // a final escape writes nothing
	};
	// Tested in one direction, because the way back gives another text: "ab^" reads as "ab", and
	// "ab" is written as "ab".
	for (const auto& c : port_only) EXPECT_EQ(c.sys, FileOp::conv_path_port_to_sys(c.port)) << c.port;
	// The test looks at the start of the text and needs the whole pair. "^^" is an escaped '^',
	// and a bare '/' does not separate anything in the portable form.
	EXPECT_TRUE(FileOp::is_delimiter_port("^/x"));
	EXPECT_FALSE(FileOp::is_delimiter_port("^^"));
	EXPECT_FALSE(FileOp::is_delimiter_port("/"));
}

TEST(FileOp, FileNameAndFolderPart)
{
	struct Case {
		const char* path;
		const char* name;
		const char* folder;
	};
	// The cut comes after the last delimiter, which stays with the folder, so folder and name
	// joined give the path again. Without a delimiter all of it is the name; with one at the end
	// the name is empty.
	const Case cases[] = {
		{"/Users/me/bank.pbk", "bank.pbk", "/Users/me/"},
		{"bank.pbk", "bank.pbk", ""},
		{"/Users/me/", "", "/Users/me/"},
		{"", "", ""},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.name, FileOp::extract_filename(c.path)) << c.path;
		EXPECT_EQ(c.folder, FileOp::extract_pathname(c.path)) << c.path;
	}
	// Portable paths are cut after the last "^/". The "^^" that follows belongs to the name and
	// stays escaped.
	EXPECT_EQ("b^^c", FileOp::extract_filename_port("^/a^/b^^c"));
	EXPECT_EQ("^/a^/", FileOp::extract_pathname_port("^/a^/b^^c"));
}

TEST(FileOp, PathComparison)
{
	struct Case {
		const char* a;
		const char* b;
		bool sys;
		bool port;
	};
	// Letter case is ignored, but a delimiter at the end counts: "/a" and "/a/" are different
	// paths. Nothing is looked up on disk, as the comparison works on the texts.
	const Case cases[] = {
		{"/A/b", "/a/B", true, true},
		{"", "", true, true},
		{"/a", "/a/", false, false},
		{"/a/b", "/a/c", false, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.sys, FileOp::compare_pathname(c.a, c.b)) << c.a << " " << c.b;
		EXPECT_EQ(c.port, FileOp::compare_pathname_port(c.a, c.b)) << c.a << " " << c.b;
	}
}

TEST(FileOp, ExistenceTest)
{
	TempRoot root;
	const std::string f = root.write("x/file.bin", "abc");
	EXPECT_TRUE(FileOp::is_existing(f));
	EXPECT_FALSE(FileOp::is_existing(root.path() + "/x/missing.bin"));
	// A pipe without a writer exists, and asking does not wait for a writer.
	const std::string fifo = root.path() + "/x/pipe";
	ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
	EXPECT_TRUE(FileOp::is_existing(fifo));
}

TEST(SysMacFnc, MacPathForms)
{
	struct Case {
		const char* mac;
		const char* unix_path;
	};
	// The part before the first colon is the volume and is dropped, and colons become slashes.
	// "Disk:" therefore gives "/", while "Disk" without a colon leaves nothing.
	const Case cases[] = {
		{"Disk:Users:me", "/Users/me"},
		{"Disk", ""},
		{"Disk:", "/"},
	};
	for (const auto& c : cases) EXPECT_EQ(c.unix_path, sys_mac_fnc::convert_mac_path_2_unix(c.mac)) << c.mac;
	// The way back has no volume to take from the path, so it puts the fixed volume name in front.
	EXPECT_EQ(std::string(standin::files::kVolumeName) + ":Users:me", sys_mac_fnc::convert_unix_path_2_mac("/Users/me"));
}

TEST(SysMacFnc, LengthPrefixedStrings)
{
	// Room for the length byte and the 255 characters it can count at most.
	unsigned char p[256];
	sys_mac_fnc::convert_str_2_p(p, 255, "hello");
	EXPECT_EQ(5, p[0]);
	EXPECT_EQ("hello", sys_mac_fnc::convert_p_2_str(p));
	// The second argument limits the characters, not counting the length byte; longer text is cut
	// without an error.
	sys_mac_fnc::convert_str_2_p(p, 3, "hello");
	EXPECT_EQ(3, p[0]);
	EXPECT_EQ("hel", sys_mac_fnc::convert_p_2_str(p));
	sys_mac_fnc::convert_str_2_p(p, 255, std::string(300, 'x'));
	EXPECT_EQ(255, p[0]);
	// The length byte says 4, but the zero after "ab" ends the text early, so 'c' is lost.
	const unsigned char with_zero[] = {4, 'a', 'b', 0, 'c'};
	EXPECT_EQ("ab", sys_mac_fnc::convert_p_2_str(with_zero));
	const HFSUniStr255 u = sys_mac_fnc::string_to_HFSUniStr255("ab\x8E");  // Mac Roman e acute
	// The length counts 16-bit units, not bytes of some encoding: three characters give 3.
	ASSERT_EQ(3, u.length);
	EXPECT_EQ(0x00E9, u.unicode[2]);
}

TEST(SysMacFnc, CenterRect)
{
	// A Rect lists top, left, bottom, right, so this one is 40 high and 100 wide. Its size is
	// kept: top = (300 - 40) / 2 = 130 and left = (200 - 100) / 2 = 50.
	Rect r = {0, 0, 40, 100};
	const Rect frame = {0, 0, 300, 200};
	sys_mac_fnc::center_rect(r, frame);
	EXPECT_EQ(130, r.top);
	EXPECT_EQ(50, r.left);
	EXPECT_EQ(170, r.bottom);
	EXPECT_EQ(150, r.right);
	// Halves round towards minus infinity.
	Rect odd = {0, 0, 3, 3};
	const Rect neg = {-5, -5, 0, 0};
	sys_mac_fnc::center_rect(odd, neg);
	// The frame's middle is -5 / 2, rounded down to -3, and half of the height 3 is 1, which gives
	// -4. Plain integer division would round the middle to -2 and end at -3.
	EXPECT_EQ(-3 - 1, odd.top);
	EXPECT_EQ(-4 + 3, odd.bottom);
}

TEST(SysMacFnc, PathsAndReferencesInMacRoman)
{
	TempRoot root;
	// One folder name in two encodings: the e acute is C3 A9 on disk and the single byte 8E in the
	// texts these functions take and return.
	const std::string dir = root.mkdir("caf\xC3\xA9");  // UTF-8 on disk
	const std::string mac_roman = root.path() + "/caf\x8E";
	FSRef ref;
	ASSERT_EQ(noErr, sys_mac_fnc::pathname_to_fsref(ref, mac_roman));
	EXPECT_EQ(mac_roman, sys_mac_fnc::pathname_from_fsref(ref));
	EXPECT_EQ(fnfErr, sys_mac_fnc::pathname_to_fsref(ref, root.path() + "/missing"));
	// An empty path is refused with a text error, not with "file not found".
	EXPECT_EQ(kTextUndefinedElementErr, sys_mac_fnc::pathname_to_fsref(ref, ""));

	// A name that Mac Roman cannot hold must not come back cut short.
	const std::string other = root.mkdir("a\xC5\x82"
	                                     "b");  // U+0142
	FSRef oref;
	// The reference is made from the UTF-8 path directly, since pathname_to_fsref takes Mac Roman
	// and could not be given this name.
	ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(other.c_str()), &oref, nullptr));
	EXPECT_EQ("", sys_mac_fnc::pathname_from_fsref(oref));
}

TEST(SysMacFnc, DirectoryIdWalk)
{
	TempRoot root;
	// The root is the one slash alone. Other directories come back with a slash added at the end,
	// and an unknown id gives an empty text instead of an exception.
	EXPECT_EQ("/", sys_mac_fnc::pathname_from_dirid(fsRtDirID, 0));
	const std::string dir = root.mkdir("a/b");
	const SInt32 id = standin::files::dir_id_of(dir);
	EXPECT_EQ(dir + "/", sys_mac_fnc::pathname_from_dirid(id, 0));
	EXPECT_EQ("", sys_mac_fnc::pathname_from_dirid(987654, 0));
}

TEST(SysMacFnc, CreateDirectory)
{
	TempRoot root;
	// create_directory takes the form with colons, so the path is converted first.
	const std::string mac = sys_mac_fnc::convert_unix_path_2_mac(root.path() + "/made");
	EXPECT_TRUE(sys_mac_fnc::create_directory(mac));
	EXPECT_TRUE(TempRoot::is_dir(root.path() + "/made"));
	// A directory that is there already is reported by false. Other trouble, such as the missing
	// parent below, throws with the error number in the text.
	EXPECT_FALSE(sys_mac_fnc::create_directory(mac));
	try {
		sys_mac_fnc::create_directory(mac + ":missing:deeper");
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_EQ("sys_mac_fnc::create_directory PBDirCreate err = -120 for path '" + mac + ":missing:deeper'",
		          std::string(e.what()));
	}
}

TEST(SysMacFnc, FrameworkLoading)
{
	TempRoot root;
	EXPECT_EQ(paramErr, sys_mac_fnc::LoadFrameworkBundle(CFSTR("X.framework"), nullptr));
	// A value that is not null goes in, so that the null checked afterwards proves the function
	// cleared it on failure.
	CFBundleRef bundle = reinterpret_cast<CFBundleRef>(1);
	EXPECT_EQ(coreFoundationUnknownErr, sys_mac_fnc::LoadFrameworkBundle(CFSTR("Missing.framework"), &bundle));
	EXPECT_EQ(nullptr, bundle);
	// A framework folder without code cannot load either.
	root.mkdir("home/.local/share/vortigan/Library/Frameworks/Empty.framework/Contents");
	bundle = reinterpret_cast<CFBundleRef>(1);
	EXPECT_EQ(coreFoundationUnknownErr, sys_mac_fnc::LoadFrameworkBundle(CFSTR("Empty.framework"), &bundle));
	EXPECT_EQ(nullptr, bundle);
}

TEST(VarMac, PathsThrowUntilSet)
{
	// The record is process-wide: only this test writes it.
	sys::VarMac& v = sys::VarMac::use_instance();
	EXPECT_TRUE(v.get_redraw_flag());
	// This must come before set_plugin_dir, as the directory stays set from then on.
	try {
		v.get_plugin_dir();
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_STREQ("VarMac::get_plugin_dir : plugin dir request before filled", e.what());
	}
	v.set_plugin_dir("d");
	EXPECT_EQ("d", v.get_plugin_dir());
	// Asked twice to show that reading does not use the value up.
	EXPECT_EQ("d", v.get_plugin_dir());
	v.set_redraw_flag(false);
	EXPECT_FALSE(v.get_redraw_flag());
	// Put back to its starting value, because the record outlives this test.
	v.set_redraw_flag(true);
}

TEST(SysFnc, SmallHelpers)
{
	char buf[64];
	// The function is given no buffer size, so the caller must leave enough room: here 27
	// characters and the final zero.
	sys::print_system_error(buf, -43);
	EXPECT_STREQ("erreur macintosh numero -43", buf);

	const double t0 = sys::get_time_stamp();
	sys::sleep(0.002f);
	const double t1 = sys::get_time_stamp();
	// There is a lower bound alone, since a scheduler may wake a sleeping thread late.
	EXPECT_GE(t1 - t0, 0.002);
	sys::sleep(-1.0f);  // clamped to no wait

	{
		// The address reaches the desktop's opener (a fake one) whole, never a shell.
		test_support::FakeOpener opener;
		standin::ic::clear_launched_urls();
		EXPECT_EQ(0, sys::open_url("https://example.org/a b;$(rm -rf x)"));
		ASSERT_EQ(1u, standin::ic::launched_urls().size());
		EXPECT_EQ("https://example.org/a b;$(rm -rf x)", standin::ic::launched_urls()[0]);
		const std::vector<test_support::FakeOpener::Run> runs = opener.wait_for_runs(1);
		ASSERT_EQ(1u, runs.size());
		// One argument with the whole address shows that nothing cut it at the spaces or the
		// semicolon, or ran the part in brackets.
		EXPECT_EQ(std::vector<std::string>{"https://example.org/a b;$(rm -rf x)"}, runs[0].args);
		EXPECT_NE(0, sys::open_url(""));
	}
	sys::print_debug_msg("nothing");
}

TEST(Folders, OneVariableRelocatesEveryUserFolder)
{
	TempRoot root;
	const std::string h = root.home();
	struct Case {
		SInt16 domain;
		OSType type;
		std::string path;
	};
	// The system volume root is the one row outside the test's home folder. Local fonts go to the
	// same .local tree as the user's data, whereas the other local folders sit under "local".
	const Case cases[] = {
		{kUserDomain, kPreferencesFolderType, h + "/.config"},
		{kUserDomain, kLogsFolderType, h + "/.local/state"},
		{kUserDomain, kCachedDataFolderType, h + "/.cache"},
		{kUserDomain, kDesktopFolderType, h + "/Desktop"},
		{kUserDomain, kDocumentsFolderType, h + "/Documents"},
		{kLocalDomain, kFontsFolderType, h + "/.local/share/fonts"},
		{kUserDomain, kDomainLibraryFolderType, h + "/.local/share/vortigan/Library"},
		{kLocalDomain, kDomainLibraryFolderType, h + "/local/Library"},
		{kLocalDomain, kAudioPlugInsFolderType, h + "/local/Library/Audio/Plug-Ins"},
		{kSystemDomain, kVolumeRootFolderType, "/"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.path, standin::folders::folder_path(c.domain, c.type));
		FSRef ref;
		// Creating on request lets FSFindFolder give a reference to folders not made before; its
		// path must agree with the one worked out as text.
		ASSERT_EQ(noErr, FSFindFolder(c.domain, c.type, kCreateFolder, &ref)) << c.path;
		EXPECT_EQ(c.path, ref.path);
	}
	// Local folders are made only on request; the user's exist as on any account.
	FSRef ref;
	// This needs a local folder that the table above does not list: a row for it would have
	// created it, and the call would succeed.
	EXPECT_EQ(fnfErr, FSFindFolder(kLocalDomain, kPreferencesFolderType, kDontCreateFolder, &ref));
	EXPECT_EQ(noErr, FSFindFolder(kUserDomain, kApplicationSupportFolderType, kDontCreateFolder, &ref));
}
