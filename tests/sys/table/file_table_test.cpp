// The table of unfinished temporaries a program exports for the plug-ins it loads. A plug-in's
// copy of the file door takes it when its layout is the door's own; the table of a host of
// another version (another mark, version, number or size of slots, or length of names) is never
// written: the door keeps its own. This program exports a table of the layout each case gives and
// loads such a plug-in, in a process of the case's own, since a copy of the door looks for the
// table once.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The door's layout: a header that says what the table is, then its slots.
struct Header {
	uint32_t magic;
	uint32_t version;
	uint32_t nbr_slots;
	uint32_t slot_size;
	uint32_t path_size;
};
struct Slot {
	char path[PATH_MAX + 1];
	std::atomic<int> state;
};
const int NBR_SLOTS = 8;
const int SLOT_LIVE = 2;
const Header OWN = {0x56435454u, 1, NBR_SLOTS, uint32_t(sizeof(Slot)), PATH_MAX + 1};

struct Table {
	Header header;
	Slot slot_arr[NBR_SLOTS];
};

}  // namespace

// What a program exports for the copies of the door in the plug-ins it loads.
extern "C" __attribute__((visibility("default"))) Table vortigan_file_cleanup_table;
Table vortigan_file_cleanup_table;

namespace {

// What a plug-in's door did with the program's table while it started a file.
enum Outcome { Outcome_UNTOUCHED = 10,  // not a byte of it changed
	           Outcome_LISTED,  // one slot names the plug-in's unfinished file, the rest as before
	           Outcome_OTHER,  // anything else written there
	           Outcome_NOT_STARTED,  // the plug-in's door made no file
	           Outcome_NO_PLUGIN };

const char* outcome_name(int outcome)
{
	switch (outcome) {
	case Outcome_UNTOUCHED: return "the table untouched";
	case Outcome_LISTED: return "the file listed in the table";
	case Outcome_OTHER: return "the table changed otherwise";
	case Outcome_NOT_STARTED: return "no file started";
	case Outcome_NO_PLUGIN: return "the plug-in not loaded";
	default: return "the process did not end by itself";
	}
}

// In the case's process: the table laid out as header says, the plug-in loaded, a file started
// beside target by the plug-in's door.
int start_file_in_plugin(const Header& header, const std::string& target)
{
	std::memset(static_cast<void*>(&vortigan_file_cleanup_table), 0, sizeof(Table));
	vortigan_file_cleanup_table.header = header;
	unsigned char before[sizeof(Table)];
	std::memcpy(before, static_cast<const void*>(&vortigan_file_cleanup_table), sizeof(Table));
	void* plugin = ::dlopen(DOOR_MODULE, RTLD_NOW | RTLD_LOCAL);
	using StartFile = const char* (*)(const char*);
	StartFile start = plugin != nullptr ? reinterpret_cast<StartFile>(::dlsym(plugin, "door_start_file")) : nullptr;
	if (start == nullptr) return Outcome_NO_PLUGIN;
	const std::string err = start(target.c_str());
	if (!err.empty()) return Outcome_NOT_STARTED;
	unsigned char after[sizeof(Table)];
	std::memcpy(after, static_cast<const void*>(&vortigan_file_cleanup_table), sizeof(Table));
	if (std::memcmp(before, after, sizeof(Table)) == 0) return Outcome_UNTOUCHED;
	const std::string prefix = fs::path(target).parent_path().string() + "/." + fs::path(target).filename().string() + ".";
	int listed = -1;
	for (int i = 0; i < NBR_SLOTS; ++i) {
		const Slot& s = vortigan_file_cleanup_table.slot_arr[i];
		if (s.state.load() == SLOT_LIVE && std::string(s.path).compare(0, prefix.size(), prefix) == 0 && fs::is_regular_file(s.path)) {
			if (listed >= 0) return Outcome_OTHER;
			listed = i;
		}
	}
	if (listed < 0) return Outcome_OTHER;
	// Nothing but that slot changed.
	const size_t from = offsetof(Table, slot_arr) + size_t(listed) * sizeof(Slot);
	std::memset(before + from, 0, sizeof(Slot));
	std::memset(after + from, 0, sizeof(Slot));
	return std::memcmp(before, after, sizeof(Table)) == 0 ? Outcome_LISTED : Outcome_OTHER;
}

class FileTable : public ::testing::Test {
protected:
	void SetUp() override
	{
		dir = fs::temp_directory_path() / ("vortigan_file_table_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	void TearDown() override { fs::remove_all(dir); }

	// The outcome of start_file_in_plugin in a process of its own.
	int outcome_of(const Header& header, const std::string& target) const
	{
		const pid_t pid = ::fork();
		if (pid == 0) ::_exit(start_file_in_plugin(header, target));
		int status = 0;
		if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
		return WEXITSTATUS(status);
	}

	fs::path dir;
};

}  // namespace

TEST_F(FileTable, APluginTakesTheProgramsTableOnlyWhenItsLayoutIsItsOwn)
{
	const auto with = [](void (*change)(Header&)) {
		Header h = OWN;
		change(h);
		return h;
	};
	const struct {
		const char* what;
		Header header;
		int outcome;
	} case_arr[] = {
		{"its own layout", OWN, Outcome_LISTED},
		{"another mark", with([](Header& h) { h.magic ^= 1; }), Outcome_UNTOUCHED},
		{"another version", with([](Header& h) { ++h.version; }), Outcome_UNTOUCHED},
		{"more slots", with([](Header& h) { ++h.nbr_slots; }), Outcome_UNTOUCHED},
		{"larger slots", with([](Header& h) { h.slot_size += 4; }), Outcome_UNTOUCHED},
		{"shorter names", with([](Header& h) { h.path_size = 1024; }), Outcome_UNTOUCHED},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.what);
		const std::string target = (dir / (std::to_string(&c - case_arr) + ".out")).string();
		EXPECT_STREQ(outcome_name(c.outcome), outcome_name(outcome_of(c.header, target)));
	}
}
