#include "lib/basic/ConfKey.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/MetaPLoader.h"
#include "lib/rizi/QvpbFileOp.h"

#include "rizi_host/FakeDsp.h"
#include "rizi_host/FakeGui.h"
#include "host/standin_host/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rizihost::FakeDsp;

// Owns one folder for the length of a test. The destructor deletes by path, so a copy would delete
// the folder under the original.
class TempDir {
public:
	TempDir()
	{
		std::string tmpl = (fs::temp_directory_path() / "rizi_pc_XXXXXX").string();
		// mkdtemp replaces the X characters in place, so it needs the string's own writable
		// buffer, and _path must be taken afterwards. ADD_FAILURE is used because the ASSERT
		// macros return, which a constructor does not allow.
		if (::mkdtemp(tmpl.data()) == nullptr) {
			ADD_FAILURE() << "mkdtemp";
		}
		_path = tmpl;
	}
	~TempDir()
	{
		std::error_code ec;
		// The error_code form keeps the destructor from throwing. remove_all deletes a symbolic
		// link itself and not its target, which matters for the link back to the root made in the
		// scan test.
		fs::remove_all(_path, ec);
	}
	std::string str() const { return _path.string(); }
	fs::path operator/(const char* name) const { return _path / name; }
private:
	fs::path _path;
};

// A valid bank file whose program 0 has all values at v.
void write_bank(const fs::path& path, float v, int nbr_param = 8)
{
	// Both programs get the same number of values, because a bank is written with one stride for
	// all its programs and an uneven bank is refused.
	rizi::BankManager bank(2);
	for (int p = 0; p < 2; ++p) {
		bank[p].set_nbr_param(nbr_param);
		for (int i = 0; i < nbr_param; ++i) {
			bank[p][i] = v;
		}
	}
	// The file name becomes the name of program 0, so a test can tell from a loaded bank which
	// file it came from.
	bank[0].set_name(path.filename().string().c_str());
	// A failed ASSERT leaves only this helper; the calling test goes on.
	ASSERT_EQ(rizi::QvpbFileOp::save_bank(path.string().c_str(), bank), 0);
}

// Runs the loader's pending work on the calling thread and collects its messages instead of
// showing them.
class TestLoader : public rizi::MetaPLoader {
public:
	std::vector<std::pair<std::string, std::string>> _messages;
	void run() { process(); }
protected:
	void do_show_message(const std::string& title, const std::string& text) override
	{
		_messages.emplace_back(title, text);
	}
};

// Strips the root and its separator from each path, and checks on the way that program numbers run
// 0, 1, 2 without a gap.
std::vector<std::string> relative(const rizi::ProgChangeMap& map, const std::string& root)
{
	std::vector<std::string> out;
	int expected = 0;
	for (const auto& e : map) {
		EXPECT_EQ(e.first, expected++);
		out.push_back(e.second.substr(root.size() + 1));
	}
	return out;
}

TEST(ProgChange, ScanOrderAndMessage)
{
	TempDir dir;
	write_bank(dir / "B.pbk", 0.1f);
	write_bank(dir / "a.PBK", 0.2f);
	// The next three files must get no program number: one has another extension, one has no dot
	// at all, and one has the right extension but content that is not a bank.
	std::ofstream(dir / "c.txt") << "text";
	std::ofstream(dir / "pbk") << "no dot";
	std::ofstream(dir / "broken.pbk") << "QVPB not a bank";
	fs::create_directory(dir / "z");
	write_bank(dir / "z" / "x.pbk", 0.3f);
	fs::create_directory(dir / "z" / "deeper");
	write_bank(dir / "z" / "deeper" / "d.pbk", 0.4f);
	// A link back up the tree must not make the walk loop.
	fs::create_directory_symlink(dir.str(), dir / "z" / "loop");

	TestLoader loader;
	loader.init("pbk");
	loader.dir_scan_req(dir.str());
	loader.run();
	// Subfolders come before the files beside them, at each level. Names compare without case, so
	// "a.PBK" precedes "B.pbk", although by byte value 'B' (0x42) would come before 'a' (0x61).
	EXPECT_EQ(relative(loader.use_map(), dir.str()),
	          (std::vector<std::string>{"z/deeper/d.pbk", "z/x.pbk", "a.PBK", "B.pbk"}));
	ASSERT_EQ(loader._messages.size(), 1u);
	EXPECT_EQ(loader._messages[0].first, "Mapping done");
	EXPECT_EQ(loader._messages[0].second, "4 meta patches mapped.");
}

TEST(ProgChange, EmptyScanAndMissingFolder)
{
	TempDir dir;
	TestLoader loader;
	loader.init("pbk");
	loader.dir_scan_req(dir.str());
	loader.run();
	EXPECT_TRUE(loader.use_map().empty());
	ASSERT_EQ(loader._messages.size(), 1u);
	// A scan that finds nothing still reports its result.
	EXPECT_EQ(loader._messages[0].second, "0 meta patches mapped.");
	loader.run();  // nothing posted: no second scan
	EXPECT_EQ(loader._messages.size(), 1u);
}

TEST(ProgChange, NamesAndOrder)
{
	using S = rizi::MetaPDirScanner;
	EXPECT_EQ(S::keep_extension_only("a.b.pbk"), "pbk");
	EXPECT_EQ(S::keep_extension_only("pbk"), "");
	EXPECT_EQ(S::check_file_name("x.PbK", "pbk"), 0);
	EXPECT_EQ(S::check_file_name("pbk", "pbk"), -1);
	EXPECT_EQ(S::check_file_name("x.pbk.txt", "pbk"), -1);
	using P = rizi::FileNamePredicateCi;
	EXPECT_TRUE(P::is_name_before("a", "B"));
	EXPECT_FALSE(P::is_name_before("B", "a"));
	EXPECT_TRUE(P::is_name_before("ab", "abc"));
	// Names that differ only in case are equivalent: neither comes before the other, as a strict
	// ordering used for sorting requires.
	EXPECT_FALSE(P::is_name_before("abc", "ABC"));
	EXPECT_FALSE(P::is_name_before("ABC", "abc"));
	// Upper-casing turns the first letter of both names into C3 89, so 'T' against 'Z' decides.
	// Compared as raw bytes, A9 against 89 would give the opposite answer.
	EXPECT_TRUE(P::is_name_before("\xc3\xa9t\xc3\xa9", "\xc3\x89z"));  // "été" < "Éz" once upper-cased
	EXPECT_TRUE(P::is_name_before("Z", "\xc3\xa9"));  // U+005A < U+00C9
}

TEST(ProgChange, SettingsRoundTripAndBadNames)
{
	TempDir dir;
	write_bank(dir / "one.pbk", 0.1f);
	write_bank(dir / "two.pbk", 0.2f);
	TestLoader loader;
	loader.init("pbk");
	loader.dir_scan_req(dir.str());
	loader.run();
	basic::ConfKeyMulti root("Root");
	ASSERT_EQ(loader.save_settings(root), 0);
	const int32_t idx = root.find_index_multi("prog_change_to_metapatch_file", 0);
	// A negative index means the key was not found, so this must hold before use_key(idx).
	ASSERT_GE(idx, 0);
	const auto& key = dynamic_cast<const basic::ConfKeyMulti&>(root.use_key(idx));
	ASSERT_EQ(key.get_nbr_keys(), 2);
	EXPECT_EQ(key.use_key(0).get_name(), "0");
	EXPECT_EQ(key.use_key(1).get_name(), "1");

	TestLoader other;
	ASSERT_EQ(other.load_settings(root), 0);
	EXPECT_EQ(other.use_map(), loader.use_map());

	// Entry names are read as program numbers: "-1" and "x1" are dropped, "12abc" counts as 12,
	// the second "3" replaces the first, and "4" is dropped because it is a group of keys and
	// holds no value.
	basic::ConfKeyMulti odd("prog_change_to_metapatch_file");
	odd.push_back(basic::ConfKeyData("-1", "neg"));
	odd.push_back(basic::ConfKeyData("x1", "bad"));
	odd.push_back(basic::ConfKeyData("12abc", "twelve"));
	odd.push_back(basic::ConfKeyData("3", "three"));
	odd.push_back(basic::ConfKeyData("3", "three again"));
	odd.push_back(basic::ConfKeyMulti("4"));
	basic::ConfKeyMulti root2("Root");
	root2.add_unique(odd);
	ASSERT_EQ(other.load_settings(root2), 0);
	// Loading replaces the map instead of merging into it: programs 0 and 1 from the earlier load
	// are gone.
	EXPECT_EQ(other.use_map(), (rizi::ProgChangeMap{{3, "three again"}, {12, "twelve"}}));

	// No key: the map stays.
	basic::ConfKeyMulti empty("Root");
	ASSERT_EQ(other.load_settings(empty), 0);
	EXPECT_EQ(other.use_map().size(), 2u);
}

// The whole road: a MIDI program change in an audio block loads the bank at the next idle
// pass; program 0 reaches the audio object, the editor and the host at priority 125.
TEST(ProgChange, MidiProgramChangeLoadsTheBank)
{
	TempDir dir;
	write_bank(dir / "a.pbk", 0.25f);
	write_bank(dir / "b.pbk", 0.75f);
	write_bank(dir / "c.pbk", 0.5f);

	FakeDsp::Config cfg;
	cfg.plugin_name = "ProgChangeRoad";
	FakeDsp dsp(cfg);
	rizihost::FakeGui gui;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	host.attach(dsp, &gui, &bkg);
	ASSERT_EQ(host.start(44100), 0);
	rizi::MetaPLoaderReqInterface* req = dsp.use_metapatch_loader_req();
	req->dir_scan_req(dir.str());  // the message box of the stand-in host answers by itself
	// This idle pass does the scan and maps a.pbk, b.pbk and c.pbk to programs 0, 1 and 2.
	host.idle();
	std::vector<float> in(256, 1.0f), out_l(256), out_r(256);
	float* out[2] = {out_l.data(), out_r.data()};
	const float* ins[2] = {in.data(), in.data()};

	// All events share offset 17, so only the push order separates them. Program 5 has no entry in
	// the map, and 2 comes last, which selects c.pbk with its values of 0.5.
	for (long prog : {1L, 5L, 2L}) {
		rizihost::HostMidiEvent evt;
		evt.type = rizihost::HostMidiEvent::PROG_CHANGE;
		evt.offset = 17;
		evt.data2 = prog;
		ASSERT_TRUE(host.push_midi(evt));
	}
	host.process(out, ins, 256);
	// Two program changes in one block: only the later one is served.
	EXPECT_EQ(dynamic_cast<rizi::MetaPLoader*>(req)->get_requested_program(), 2);
	host.advance_time(1.0);
	host.idle();
	EXPECT_EQ(dsp.get_param_ref(0).get_val_norm(), 0.5f);
	// The block's program changes lead to a single published bank, and the earlier scan published
	// none.
	EXPECT_EQ(host.get_nbr_bank_updates(), 1);
	EXPECT_STREQ(host.use_published_bank()[0].get_name(), "c.pbk");
	EXPECT_EQ(gui.get_shown(3, -1), 0.5f);
	EXPECT_EQ(gui._param_list.back().priority, 125);
	EXPECT_EQ(host.get_host_control(3), 0.5f);
	EXPECT_EQ(dsp.get_program_name(), "c.pbk");

	// A program change without a map entry changes nothing.
	rizihost::HostMidiEvent evt;
	evt.type = rizihost::HostMidiEvent::PROG_CHANGE;
	evt.data2 = 5;
	host.push_midi(evt);
	host.process(out, ins, 256);
	host.idle();
	EXPECT_EQ(host.get_nbr_bank_updates(), 1);
}

}  // namespace
