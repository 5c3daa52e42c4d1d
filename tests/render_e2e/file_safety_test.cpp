// What the renderer writes and where, however it is started: names that lead to a standard stream
// (whether that stream is a pipe, a regular file or nothing), an error while the files are being
// finished, a hang-up it was told to ignore, FLAC files without frames or length, mistakes told
// before a pipe is read, and the format an output's name asks for.
#include "RenderRun.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"
#include "tools/render/StreamLook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace render_e2e;
namespace fs = std::filesystem;

namespace {

// The machine's own links to the standard streams. A renderer that replaced one would break
// every later program on the machine: such a fault fails the test and the link is put back.
class StreamLinksGuard {
public:
	StreamLinksGuard()
	{
		for (const char* name : {"/dev/stdout", "/dev/stderr", "/dev/stdin", "/dev/fd"}) {
			std::error_code ec;
			const fs::path to = fs::read_symlink(name, ec);
			if (!ec) {
				_kept.push_back({name, to});
			}
		}
	}
	~StreamLinksGuard()
	{
		for (const auto& k : _kept) {
			std::error_code ec;
			if (fs::is_symlink(fs::symlink_status(k.first, ec)) && fs::read_symlink(k.first, ec) == k.second) {
				continue;
			}
			ADD_FAILURE() << k.first << " was replaced";
			fs::remove(k.first, ec);
			fs::create_symlink(k.second, k.first, ec);
		}
	}
	StreamLinksGuard(const StreamLinksGuard&) = delete;
	StreamLinksGuard& operator=(const StreamLinksGuard&) = delete;

private:
	std::vector<std::pair<std::string, fs::path>> _kept;
};

const char* streams_name(Streams s)
{
	return s == Streams::PIPE ? "pipe" : s == Streams::FILE ? "regular file"
	                                                        : "detached";
}

int32_t container_of(const std::string& path)
{
	SF_INFO info{};
	SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
	if (f == nullptr) {
		return 0;
	}
	sf_close(f);
	return info.format & SF_FORMAT_TYPEMASK;
}

// What the head of a WAV stream says.
struct WavHead {
	uint32_t rate = 44100;
	uint32_t nbr_chn = 2;
	uint16_t tag = 1;  // integer samples
	uint16_t bits = 16;
	bool endless_chunk_flag = false;  // a chunk before the format that goes on for some 2 GiB
};

// The head of a WAV stream whose data goes on for some 2 GiB, as a recorder's stream announces
// before it knows its length.
std::vector<uint8_t> endless_wav_head(const WavHead& h = WavHead())
{
	const uint32_t data_size = 0x7FFFFF00u;
	std::vector<uint8_t> b;
	auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
	auto le = [&](uint32_t x, int size) {
		for (int i = 0; i < size; ++i) {
			b.push_back(uint8_t(x >> (8 * i)));
		}
	};
	tag("RIFF");
	le(36 + data_size, 4);
	tag("WAVE");
	if (h.endless_chunk_flag) {
		tag("JUNK");
		le(data_size, 4);
		return b;
	}
	tag("fmt ");
	le(16, 4);
	le(h.tag, 2);
	le(h.nbr_chn, 2);
	le(h.rate, 4);
	le(h.rate * h.bits / 8 * h.nbr_chn, 4);
	le(h.bits / 8 * h.nbr_chn, 2);
	le(h.bits, 2);
	tag("data");
	le(data_size, 4);
	return b;
}

// Feeds a stream of that head (then silence, without end) to a running renderer: into in_fd, or
// into the named pipe fifo once the renderer opens it. Stops when the renderer ends (ended), when
// it has taken cap bytes, or after 5 s. Returns the bytes taken, those still in the pipe included.
int64_t feed_endless_wav(const Running& running, int in_fd, const std::string& fifo, int64_t cap, bool& ended,
                         const std::vector<uint8_t>& head)
{
	const std::vector<uint8_t> silence(size_t(1) << 16, 0);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	int fd = in_fd;
	bool broken_flag = false;
	int64_t taken = 0;
	ended = false;
	while (taken < cap && std::chrono::steady_clock::now() < deadline) {
		if (fd < 0) {
			// Without a reader the open fails at once (ENXIO).
			fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		}
		const bool writing_flag = fd >= 0 && !broken_flag;
		if (writing_flag) {
			const bool head_flag = taken < int64_t(head.size());
			const ssize_t n = head_flag ? ::write(fd, head.data() + taken, head.size() - size_t(taken))
			                            : ::write(fd, silence.data(), silence.size());
			if (n > 0) {
				taken += n;
				continue;
			}
			broken_flag = (n < 0 && errno == EPIPE);
		}
		// The renderer's output streams end with it.
		struct pollfd pfd[2] = {{running.fd, 0, 0}, {fd, POLLOUT, 0}};
		::poll(pfd, writing_flag ? 2 : 1, 5);
		if ((pfd[0].revents & (POLLHUP | POLLERR)) != 0) {
			ended = true;
			break;
		}
	}
	if (fd >= 0 && fd != in_fd) {
		::close(fd);
	}
	return taken;
}

}  // namespace

// /dev/stdout, /dev/fd/1, /proc/self/fd/1 and links to them name whatever the stream is: with
// the stream redirected to a regular file they lead to a regular file, which must still never
// be replaced or written, nor anything created in /dev. Refused with the same message whether
// the streams are a pipe, a file or nothing at all, for the output, the state and the snapshot.
TEST_F(RenderE2E, NamesOfTheStandardStreamsAreRefusedWhereverTheStreamsGo)
{
	const StreamLinksGuard guard;
	fs::create_symlink("/proc/self/fd/1", p("to_fd1"));
	fs::create_symlink("/proc/self/fd/2", p("to_fd2"));
	fs::create_symlink("/dev/stdout", p("to_stdout"));
	fs::create_symlink("/dev/fd/1", p("to_dev_fd1"));
	fs::create_symlink("/dev/stdout", p("shot.png"));
	const std::string in_dev = "/dev/vortigan-render-" + std::to_string(::getpid()) + ".wav";
	const struct {
		std::vector<std::string> args;
		const char* message;
	} case_arr[] = {
		{{input, "/dev/stdout", "-q"}, "is a link to \"/proc/self/fd/1\""},
		{{input, "/dev/stderr", "-q"}, "is a link to \"/proc/self/fd/2\""},
		{{input, "/dev/fd/1", "-q"}, "is a link to"},
		{{input, "/proc/self/fd/1", "-q"}, "is a link to"},
		{{input, p("to_fd1"), "-q"}, "is a link to \"/proc/self/fd/1\""},
		{{input, p("to_stdout"), "-q"}, "is a link to \"/dev/stdout\""},
		{{input, p("to_dev_fd1"), "-q"}, "is a link to \"/dev/fd/1\""},
		{{input, in_dev, "-q"}, "a folder of devices or processes"},
		{{input, p("o.wav"), "-q", "--save-state", "/dev/stderr"}, "is a link to"},
		{{input, p("o.wav"), "-q", "--save-state", p("to_fd2")}, "is a link to"},
		{{"--list-params", "--save-state", "/dev/stdout"}, "is a link to"},
		{{"--list-params", "--save-state", p("to_fd1")}, "is a link to"},
		{{input, p("o.wav"), "-q", "--snapshot", p("shot.png")}, "is a link to \"/dev/stdout\""},
	};
	const std::vector<std::string> names = {"in.wav", "to_fd1", "to_fd2", "to_stdout", "to_dev_fd1", "shot.png"};
	for (const Streams streams : {Streams::PIPE, Streams::FILE, Streams::DETACHED}) {
		RunLimits limits;
		limits.streams = streams;
		for (const auto& c : case_arr) {
			const Result r = run(c.args, limits);
			const std::string where = std::string(streams_name(streams)) + ", " + c.args[1] + " " + c.args.back();
			EXPECT_EQ(r.code, 1) << where << ": " << r.out;
			EXPECT_NE(r.out.find(c.message), std::string::npos) << where << ": " << r.out;
			// Nothing but the message reached the stream.
			EXPECT_EQ(lines_of(r.out).size(), 1u) << where << ": " << r.out;
			EXPECT_TRUE(only_expected_files(names)) << where;
			for (const char* link : {"to_fd1", "to_fd2", "to_stdout", "to_dev_fd1", "shot.png"}) {
				EXPECT_TRUE(fs::is_symlink(p(link))) << where << ": " << link;
			}
			EXPECT_FALSE(fs::exists(fs::symlink_status(in_dev))) << where;
		}
	}
}

// The output, the snapshot and the state are all complete, and every target checked again,
// before the first replaces its old file: when a target turns out to be refused at the end (here
// another program makes it a link to a pipe as the first file is synced), the run fails and
// every old file is as it was.
TEST_F(RenderE2E, AnErrorWhileFinishingLeavesEveryOldFile)
{
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	for (const char* planted : {"s.state", "shot.png", "o.wav"}) {
		write_bytes(p("o.wav"), {'o', 'u', 't'});
		write_bytes(p("s.state"), {'s', 't', 'a', 't', 'e'});
		write_bytes(p("shot.png"), {'p', 'n', 'g'});
		RunLimits limits;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_FSYNC_PLANT, "VORTIGAN_TEST_PLANT=" + p(planted),
		              "VORTIGAN_TEST_PLANT_TO=" + p("fifo")};
		const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state"), "--snapshot", p("shot.png")},
		                     limits);
		EXPECT_EQ(r.code, 1) << planted << ": " << r.out;
		EXPECT_NE(r.out.find(p(planted) + "\" is a link to"), std::string::npos) << planted << ": " << r.out;
		EXPECT_TRUE(fs::is_symlink(p(planted))) << planted;
		for (const auto& old : {std::make_pair("o.wav", "out"), std::make_pair("s.state", "state"),
		                        std::make_pair("shot.png", "png")}) {
			if (std::string(old.first) != planted) {
				const std::vector<uint8_t> bytes = read_bytes(p(old.first));
				EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == old.second)
					<< planted << ": " << old.first << " replaced (" << bytes.size() << " bytes)";
			}
		}
		EXPECT_TRUE(only_expected_files({"in.wav", "fifo", "o.wav", "s.state", "shot.png"})) << planted;
		fs::remove(p(planted));
	}
}

// A target that another program turns into a folder while the files are renamed (here after the
// first or the second rename, when its folder is synced) is refused, and the files already
// renamed go back: every old file is as it was, a target that was not there is not there, and no
// temporary file is left.
TEST_F(RenderE2E, ATargetTurnedFolderWhileTheFilesAreRenamedLeavesEveryOldFile)
{
	const struct {
		const char* folder;  // the name made a folder
		const char* at;  // after which sync of the folder
		bool state_flag;  // an old state file stands there
	} case_arr[] = {
		{"o.wav", "d1", true},
		{"o.wav", "d2", true},
		{"shot.png", "d1", true},
		{"o.wav", "d1", false},
	};
	const std::pair<const char*, const char*> old_arr[] = {{"s.state", "state"}, {"shot.png", "png"}, {"o.wav", "out"}};
	for (const auto& c : case_arr) {
		const std::string where = std::string(c.folder) + " at " + c.at + (c.state_flag ? "" : ", no old state");
		for (const auto& old : old_arr) {
			write_bytes(p(old.first), std::vector<uint8_t>(old.second, old.second + std::strlen(old.second)));
		}
		if (!c.state_flag) {
			fs::remove(p("s.state"));
		}
		RunLimits limits;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_FSYNC_PLANT, "VORTIGAN_TEST_FOLDER=" + p(c.folder),
		              std::string("VORTIGAN_TEST_FOLDER_AT=") + c.at};
		const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state"), "--snapshot", p("shot.png")},
		                     limits);
		EXPECT_EQ(r.code, 1) << where << ": " << r.out;
		const std::string what = std::string(c.folder) == "o.wav" ? "output file" : "snapshot";
		EXPECT_EQ(r.out, "vortigan-render: the " + what + " \"" + p(c.folder) + "\" is a folder\n") << where;
		EXPECT_TRUE(fs::is_directory(p(c.folder))) << where;
		for (const auto& old : old_arr) {
			if (std::string(old.first) == c.folder) {
				continue;
			}
			if (!c.state_flag && std::string(old.first) == "s.state") {
				EXPECT_FALSE(fs::exists(p("s.state"))) << where;
				continue;
			}
			const std::vector<uint8_t> bytes = read_bytes(p(old.first));
			EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == old.second)
				<< where << ": " << old.first << " replaced (" << bytes.size() << " bytes)";
		}
		std::vector<std::string> names = {"in.wav", "o.wav", "shot.png"};
		if (c.state_flag) {
			names.push_back("s.state");
		}
		EXPECT_TRUE(only_expected_files(names)) << where;
		fs::remove_all(p(c.folder));
	}
}

// On a file system that cannot exchange names (some network and FUSE ones answer EINVAL or
// ENOSYS) each file replaces its target by a plain rename. A render completes with every file new.
// When a target is refused after the first rename (another program made it a folder), the files
// before it that replaced one stay new and the error names them, a state file put where nothing
// stood is removed, and no temporary file is left.
TEST_F(RenderE2E, WhereNamesCannotBeExchangedOnlyFilesThatReplacedOneAreLeftNew)
{
	const struct {
		const char* no_exchange;  // what the file system answers
		bool state_flag;  // an old state file stands there
		std::string folder;  // the name made a folder after the first rename; empty: none
	} case_arr[] = {
		{"EINVAL", true, ""},
		{"ENOSYS", false, ""},
		{"EINVAL", true, "o.wav"},
		{"EINVAL", false, "o.wav"},
		{"ENOSYS", true, "shot.png"},
		{"ENOSYS", false, "shot.png"},
	};
	// In the order they are renamed.
	const struct {
		std::string name;
		const char* what;
		const char* old;
	} file_arr[] = {{"s.state", "state file", "state"}, {"shot.png", "snapshot", "png"}, {"o.wav", "output file", "out"}};
	for (const auto& c : case_arr) {
		const std::string where = std::string(c.no_exchange) + (c.state_flag ? "" : ", no old state")
		                          + (c.folder.empty() ? "" : ", " + c.folder + " made a folder");
		for (const auto& f : file_arr) {
			write_bytes(p(f.name), std::vector<uint8_t>(f.old, f.old + std::strlen(f.old)));
		}
		if (!c.state_flag) {
			fs::remove(p("s.state"));
		}
		RunLimits limits;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_FSYNC_PLANT + " " + VORTIGAN_RENAME_PLANT,
		              std::string("VORTIGAN_TEST_NO_EXCHANGE=") + c.no_exchange};
		if (!c.folder.empty()) {
			limits.env.insert(limits.env.end(), {"VORTIGAN_TEST_FOLDER=" + p(c.folder), "VORTIGAN_TEST_FOLDER_AT=d1"});
		}
		const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state"), "--snapshot", p("shot.png")},
		                     limits);
		size_t refused = 3;  // none
		for (size_t k = 0; k < 3; ++k) {
			refused = file_arr[k].name == c.folder ? k : refused;
		}
		std::string replaced;
		std::vector<std::string> names = {"in.wav"};
		for (size_t k = 3; k-- > 0;) {
			const auto& f = file_arr[k];
			const std::string where_k = where + ": " + f.name;
			const bool was_flag = k != 0 || c.state_flag;
			if (k == refused) {
				EXPECT_TRUE(fs::is_directory(p(f.name))) << where_k;
				names.push_back(f.name);
				continue;
			}
			if (k < refused && refused < 3 && !was_flag) {
				EXPECT_FALSE(fs::exists(fs::symlink_status(p(f.name)))) << where_k;
				continue;
			}
			const std::vector<uint8_t> bytes = read_bytes(p(f.name));
			EXPECT_EQ(std::string(bytes.begin(), bytes.end()) != f.old, k < refused) << where_k;
			if (k < refused && refused < 3) {
				replaced += (replaced.empty() ? "the " : ", the ") + std::string(f.what) + " \"" + p(f.name) + "\"";
			}
			names.push_back(f.name);
		}
		if (refused == 3) {
			EXPECT_EQ(r.code, 0) << where << ": " << r.out;
			EXPECT_EQ(r.out, "") << where;
			render::AudioData d;
			EXPECT_EQ(render::read_audio_file(d, p("o.wav")), "") << where;
		} else {
			EXPECT_EQ(r.code, 1) << where << ": " << r.out;
			std::string want = "vortigan-render: the " + std::string(file_arr[refused].what) + " \"" + p(c.folder)
			                   + "\" is a folder";
			if (!replaced.empty()) {
				want += " (names cannot be exchanged on this file system: " + replaced + " already replaced)";
			}
			EXPECT_EQ(r.out, want + "\n") << where;
		}
		EXPECT_TRUE(only_expected_files(names)) << where;
		if (!c.folder.empty()) {
			fs::remove_all(p(c.folder));
		}
	}
}

// A folder its owner makes read-only as the output is renamed into it lets nothing be put back
// or removed: every file stays where it is, and the error says where. Where names are exchanged,
// the old state file and snapshot are kept under their temporaries' names; where they cannot be,
// the new ones have replaced them; either way a new state file where none stood and the new
// output (under its temporary's name) are left.
TEST_F(RenderE2E, AFolderMadeReadOnlyAtTheOutputsRenameNamesWhereEveryFileIsLeft)
{
	// Root may write any folder: the renderer then runs as nobody, who owns the folder, if it can.
	const uid_t nobody = 65534;
	fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
	                         | fs::perms::others_read | fs::perms::others_exec);
	fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
	RunLimits limits;
	limits.user = nobody;
	if (run({"--list-programs"}, limits).code != 0) {
		GTEST_SKIP() << "the renderer cannot run as user " << nobody << " here";
	}
	const struct {
		const char* no_exchange;  // what the file system answers; nullptr: names are exchanged
		bool state_flag;  // an old state file stands there
	} case_arr[] = {
		{nullptr, true},
		{nullptr, false},
		{"EINVAL", true},
		{"ENOSYS", false},
	};
	const fs::path sub = dir / "out";
	const auto at = [&](const std::string& name) { return (sub / name).string(); };
	for (const auto& c : case_arr) {
		const std::string where = std::string(c.no_exchange != nullptr ? c.no_exchange : "exchanged")
		                          + (c.state_flag ? "" : ", no old state");
		fs::create_directory(sub);
		std::vector<std::pair<std::string, std::string>> old_arr = {{"shot.png", "png"}, {"o.wav", "out"}};
		if (c.state_flag) {
			old_arr.push_back({"s.state", "state"});
		}
		for (const auto& old : old_arr) {
			write_bytes(at(old.first), std::vector<uint8_t>(old.second.begin(), old.second.end()));
		}
		if (::geteuid() == 0) {
			for (const std::string& name : {std::string(), std::string("shot.png"), std::string("o.wav"), std::string("s.state")}) {
				(void)!::lchown(at(name).c_str(), nobody, nobody);
			}
		}
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_RENAME_PLANT, "VORTIGAN_TEST_READ_ONLY_AT=" + at("o.wav")};
		if (c.no_exchange != nullptr) {
			limits.env.push_back(std::string("VORTIGAN_TEST_NO_EXCHANGE=") + c.no_exchange);
		}
		const Result r = run({input, at("o.wav"), "-q", "--save-state", at("s.state"), "--snapshot", at("shot.png")},
		                     limits);
		// The temporaries left in the folder, by the name of their target.
		std::vector<std::string> names;
		const auto temp_of = [&](const std::string& name) {
			for (const std::string& n : names) {
				if (n.size() == name.size() + 8 && n.compare(0, name.size() + 2, "." + name + ".") == 0) {
					return at(n);
				}
			}
			return std::string("no temporary of ") + name;
		};
		for (const auto& e : fs::directory_iterator(sub)) {
			names.push_back(e.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		std::string want = "vortigan-render: cannot move the finished output file to \"" + at("o.wav") + "\": "
		                   + std::strerror(EACCES);
		if (c.no_exchange != nullptr) {
			want += " (names cannot be exchanged on this file system: the snapshot \"" + at("shot.png") + "\""
			        + (c.state_flag ? ", the state file \"" + at("s.state") + "\"" : std::string()) + " already replaced)";
		} else {
			want += "; the old snapshot is kept as \"" + temp_of("shot.png") + "\"";
			EXPECT_EQ(read_bytes(temp_of("shot.png")), std::vector<uint8_t>({'p', 'n', 'g'})) << where;
			if (c.state_flag) {
				want += "; the old state file is kept as \"" + temp_of("s.state") + "\"";
				EXPECT_EQ(read_bytes(temp_of("s.state")), std::vector<uint8_t>({'s', 't', 'a', 't', 'e'})) << where;
			}
		}
		if (!c.state_flag) {
			want += "; the new state file is left as \"" + at("s.state") + "\"";
		}
		want += "; the new output file is left as \"" + temp_of("o.wav") + "\"";
		EXPECT_EQ(r.code, 1) << where << ": " << r.out;
		// The last line: a line before may say that nobody cannot write the debug log.
		const std::vector<std::string> lines = lines_of(r.out);
		EXPECT_EQ(lines.empty() ? std::string() : lines.back(), want) << where;
		// Every file is where the error says, and nothing else is in the folder.
		EXPECT_EQ(read_bytes(at("o.wav")), std::vector<uint8_t>({'o', 'u', 't'})) << where;
		render::AudioData d;
		EXPECT_EQ(render::read_audio_file(d, temp_of("o.wav")), "") << where;
		EXPECT_NE(read_bytes(at("shot.png")), std::vector<uint8_t>({'p', 'n', 'g'})) << where;
		EXPECT_NE(read_bytes(at("s.state")), std::vector<uint8_t>({'s', 't', 'a', 't', 'e'})) << where;
		EXPECT_FALSE(read_bytes(at("s.state")).empty()) << where;
		size_t nbr_kept = 0;
		if (c.no_exchange == nullptr) {
			nbr_kept = c.state_flag ? 2 : 1;
		}
		EXPECT_EQ(names.size(), 4 + nbr_kept) << where;
		fs::permissions(sub, fs::perms::owner_all);
		fs::remove_all(sub);
	}
}

// The files of a run are replaced together, the output last: a signal that comes while they are
// renamed (here as the folder is synced after the first rename) waits until the last, then ends
// the run with every file new; one that comes before the first leaves every file old. Either way
// no temporary file is left. Only SIGKILL can stop the renames half-way, and then the output,
// the last one, is still the old: a new output means a new state and snapshot.
TEST_F(RenderE2E, ASignalNeverSplitsTheFilesOfARun)
{
	const struct {
		int sig;
		const char* at;  // after which sync in the folder: "f3" the third of a file, "d1" the first of the folder
		int nbr_new;  // files replaced, in the order state, snapshot, output
	} case_arr[] = {
		{SIGTERM, "f3", 0},  // the snapshot, the last file made complete before the renames
		{SIGINT, "d1", 3},
		{SIGTERM, "d1", 3},
		{SIGHUP, "d1", 3},
		{SIGQUIT, "d1", 3},
		{SIGTERM, "d2", 3},
		{SIGKILL, "d1", 1},
		{SIGKILL, "d2", 2},
	};
	const std::pair<const char*, const char*> old_arr[] = {{"s.state", "state"}, {"shot.png", "png"}, {"o.wav", "out"}};
	for (const auto& c : case_arr) {
		const std::string where = std::string(strsignal(c.sig)) + " at " + c.at;
		for (const auto& old : old_arr) {
			write_bytes(p(old.first), std::vector<uint8_t>(old.second, old.second + std::strlen(old.second)));
		}
		RunLimits limits;
		limits.env = {std::string("LD_PRELOAD=") + VORTIGAN_FSYNC_PLANT, "VORTIGAN_TEST_SIGNAL_DIR=" + dir.string(),
		              std::string("VORTIGAN_TEST_SIGNAL_AT=") + c.at, "VORTIGAN_TEST_SIGNAL=" + std::to_string(c.sig)};
		const Result r = run({input, p("o.wav"), "-q", "--save-state", p("s.state"), "--snapshot", p("shot.png")},
		                     limits);
		EXPECT_EQ(r.signal, c.sig) << where << ": " << r.out;
		for (int k = 0; k < 3; ++k) {
			const std::vector<uint8_t> bytes = read_bytes(p(old_arr[k].first));
			const bool new_flag = std::string(bytes.begin(), bytes.end()) != old_arr[k].second;
			EXPECT_EQ(new_flag, k < c.nbr_new) << where << ": " << old_arr[k].first;
		}
		if (c.nbr_new == 3) {
			render::AudioData d;
			EXPECT_EQ(render::read_audio_file(d, p("o.wav")), "") << where;
		}
		if (c.sig != SIGKILL) {
			EXPECT_TRUE(only_expected_files({"in.wav", "o.wav", "s.state", "shot.png"})) << where;
		}
		for (const std::string& name : list_files()) {
			if (name[0] == '.') {
				fs::remove(p(name));
			}
		}
	}
}

// Under nohup (SIGHUP ignored) a hang-up changes nothing: the render completes and keeps its
// output.
TEST_F(RenderE2E, AnIgnoredHangUpLetsTheRenderFinish)
{
	render::AudioData d;
	d._sample_rate = 44100;
	d._chn.assign(2, std::vector<float>(size_t(4 * 44100)));
	for (size_t i = 0; i < d._chn[0].size(); ++i) {
		d._chn[0][i] = float(0.4 * std::sin(0.02 * double(i)));
		d._chn[1][i] = float(0.4 * std::sin(0.03 * double(i)));
	}
	ASSERT_EQ(render::write_audio_file(d, SF_FORMAT_WAV | SF_FORMAT_FLOAT, p("long.wav")), "");
	const int ifd = inotify_init1(IN_CLOEXEC);
	ASSERT_GE(ifd, 0);
	ASSERT_GE(inotify_add_watch(ifd, dir.c_str(), IN_CREATE), 0);
	RunLimits limits;
	limits.ignored_signals = {SIGHUP};
	Running running = start({p("long.wav"), p("o.wav"), "-q", "-p", "6", "--hq"}, limits);
	// The temporary output's creation is the cue: the render is under way.
	struct pollfd pfd = {ifd, POLLIN, 0};
	const bool created_flag = (poll(&pfd, 1, 30000) == 1);
	::kill(running.pid, created_flag ? SIGHUP : SIGKILL);
	const Result r = finish(running);
	::close(ifd);
	ASSERT_TRUE(created_flag) << "no file appeared while rendering";
	EXPECT_EQ(r.signal, 0) << r.out;
	EXPECT_EQ(r.code, 0) << r.out;
	render::AudioData o;
	ASSERT_EQ(render::read_audio_file(o, p("o.wav")), "");
	EXPECT_EQ(o.get_nbr_frames(), 4 * 44100);
	EXPECT_TRUE(only_expected_files({"in.wav", "long.wav", "o.wav"}));
}

// A FLAC without frames is still a FLAC file every reader takes, and a FLAC whose header leaves
// its length open (as streaming encoders write it) is read to its end without a warning.
TEST_F(RenderE2E, FlacWithoutFramesOrLength)
{
	write_float_wav(p("empty.wav"), 44100, {{}, {}});
	const struct {
		std::vector<std::string> args;
		const char* output;
	} case_arr[] = {
		{{p("empty.wav"), p("e.flac"), "-q", "--format", "flac"}, "e.flac"},
		{{p("empty.wav"), p("e.out"), "-q", "--format", "flac"}, "e.out"},
		{{p("e.flac"), p("e2.flac"), "-q"}, "e2.flac"},
		{{p("e.flac"), p("e.wav"), "-q"}, "e.wav"},
	};
	for (const auto& c : case_arr) {
		const Result r = run(c.args);
		EXPECT_EQ(r.code, 0) << c.output << ": " << r.out;
		EXPECT_EQ(r.out, "") << c.output;
		render::AudioData d;
		EXPECT_EQ(render::read_audio_file(d, p(c.output)), "") << c.output;
		EXPECT_EQ(d.get_nbr_frames(), 0) << c.output;
	}
	EXPECT_EQ(container_of(p("e.out")), SF_FORMAT_FLAC);

	// The total in STREAMINFO (the low 36 bits of bytes 18 to 25 of the file) set to 0: unknown.
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, p("open.flac")), "");
	std::vector<uint8_t> bytes = read_bytes(p("open.flac"));
	ASSERT_GT(bytes.size(), 42u);
	ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
	bytes[21] &= 0xF0;
	for (size_t i = 22; i < 26; ++i) {
		bytes[i] = 0;
	}
	write_bytes(p("open.flac"), bytes);
	render::AudioReader reader;
	ASSERT_EQ(reader.open(p("open.flac")), "");
	ASSERT_FALSE(reader.is_length_known());
	reader.close();
	const Result r = run({p("open.flac"), p("open.wav"), "-q"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(r.out, "");
	render::AudioData o;
	ASSERT_EQ(render::read_audio_file(o, p("open.wav")), "");
	EXPECT_EQ(o.get_nbr_frames(), demo.get_nbr_frames());
}

// Standard input (one that does not wait for its bytes too) and a named pipe are read as the same
// file would be, FLAC too (its decoder must seek): the output is the one the file itself gives, a FLAC cut short is reported as short,
// and the copy the pipe is read into leaves nothing in the temporary folder. A pipe of what is
// no audio is refused at once.
TEST_F(RenderE2E, AudioThroughAPipeRendersAsFromTheFile)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, p("in.flac")), "");
	const std::vector<uint8_t> flac = read_bytes(p("in.flac"));
	write_bytes(p("cut.flac"), std::vector<uint8_t>(flac.begin(), flac.begin() + flac.size() * 2 / 3));
	fs::create_directory(p("tmp"));
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	for (const char* name : {"in.wav", "in.flac", "cut.flac"}) {
		const Result direct = run({p(name), p("direct.wav"), "-q"});
		ASSERT_EQ(direct.code, 0) << name << ": " << direct.out;
		EXPECT_EQ(direct.out.find("shorter than its header says") != std::string::npos,
		          std::string(name) == "cut.flac")
			<< direct.out;
		render::AudioData want;
		ASSERT_EQ(render::read_audio_file(want, p("direct.wav")), "") << name;
		// A pipe that does not wait for its bytes is waited on: fed slowly, it is often empty.
		const struct {
			bool named_flag;
			bool nonblocking_flag;
			const char* how;
		} way_arr[] = {{false, false, " on standard input"},
		               {false, true, " on standard input that does not wait, fed slowly"},
		               {true, false, " through a named pipe"}};
		for (const auto& way : way_arr) {
			const bool named_flag = way.named_flag;
			const std::string where = std::string(name) + way.how;
			RunLimits limits;
			limits.env = {"TMPDIR=" + p("tmp")};
			Result r;
			if (named_flag) {
				Running running = start({p("fifo"), p("piped.wav"), "-q"}, limits);
				// The writer's end: opening it waits for the renderer to open the pipe.
				write_bytes(p("fifo"), read_bytes(p(name)));
				r = finish(running);
			} else {
				limits.stdin_pipe = p(name);
				limits.stdin_nonblocking = way.nonblocking_flag;
				limits.stdin_piece = way.nonblocking_flag ? 8192 : 0;
				r = run({"-", p("piped.wav"), "-q"}, limits);
			}
			EXPECT_EQ(r.code, 0) << where << ": " << r.out;
			// The same warning for a short file, naming the input as given.
			const std::string shown = named_flag ? p("fifo") : "-";
			std::string direct_out = direct.out;
			const size_t at = direct_out.find(p(name));
			if (at != std::string::npos) {
				direct_out.replace(at, p(name).size(), shown);
			}
			EXPECT_EQ(r.out, direct_out) << where;
			render::AudioData got;
			EXPECT_EQ(render::read_audio_file(got, p("piped.wav")), "") << where;
			EXPECT_TRUE(got._chn == want._chn) << where;
			EXPECT_TRUE(fs::is_empty(p("tmp"))) << where;
		}
	}
	// An endless stream of bytes that are no audio is refused once its first bytes are in, not
	// read until the disk is full: the writer meets a closed pipe.
	RunLimits limits;
	limits.env = {"TMPDIR=" + p("tmp")};
	Running running = start({p("fifo"), p("o.wav"), "-q"}, limits);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	int fd = -1;
	while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
		// Without a reader yet the open fails at once (ENXIO): poll until the renderer opens it.
		fd = ::open(p("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0) {
			::poll(nullptr, 0, 5);
		}
	}
	ASSERT_GE(fd, 0) << "the renderer never opened the pipe";
	::fcntl(fd, F_SETFL, 0);
	const sighandler_t old_pipe = ::signal(SIGPIPE, SIG_IGN);
	const std::vector<char> junk(size_t(1) << 16, 'y');
	int64_t sent = 0;
	bool closed_flag = false;
	while (!closed_flag && sent < (int64_t(64) << 20) && std::chrono::steady_clock::now() < deadline) {
		const ssize_t n = ::write(fd, junk.data(), junk.size());
		closed_flag = (n < 0 && errno == EPIPE);
		sent += std::max<ssize_t>(n, 0);
	}
	::close(fd);
	::signal(SIGPIPE, old_pipe);
	const Result r = finish(running);
	EXPECT_TRUE(closed_flag) << sent << " bytes taken";
	EXPECT_LT(sent, int64_t(16) << 20);
	EXPECT_EQ(r.code, 1) << r.out;
	EXPECT_NE(r.out.find("cannot read audio file \"" + p("fifo") + "\""), std::string::npos) << r.out;
	EXPECT_TRUE(fs::is_empty(p("tmp")));
}

// A mistake in the command line is told at once when the input is an endless stream (standard
// input or a named pipe), in the words a file input gets: every target is checked, the state,
// MIDI and bank files are read, the program and value texts judged, and the targets' temporary
// files made, before the pipe is copied into the temporary folder, which would otherwise fill up
// first: nothing is taken from the stream. What the stream's header makes a mistake (its rate,
// its channels, an output named as a format only an input of that format is written in, a
// malformed header) is told once the first bytes are in, and nothing more is taken; a stream whose
// format does not lie within its first 16 MiB (here, behind a chunk that runs on past them) is
// refused, saying to give the file by its name.
TEST_F(RenderE2E, MistakesAreToldBeforeAnEndlessPipeIsRead)
{
	// The child may run as another user: every name here must be open to it.
	fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
	                         | fs::perms::others_read | fs::perms::others_exec);
	fs::create_directory(p("folder"));
	fs::create_directory(p("shot.png"));
	fs::create_directory(p("locked"));
	fs::permissions(p("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
	                                 | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	fs::create_directory(p("open"));
	fs::permissions(p("open"), fs::perms::all);
	fs::create_directory(p("tmp"));
	fs::permissions(p("tmp"), fs::perms::all);
	ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
	fs::permissions(p("fifo"), fs::perms::all);
	fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
	// A folder the user may not write: root may, so then the renderer runs as nobody, if it can.
	RunLimits as_user;
	as_user.user = 65534;
	const bool locked_tried_flag = run({"--list-programs"}, as_user).code == 0;
	if (!locked_tried_flag) {
		std::printf("note: the renderer cannot run as user 65534 here; folders it may not write are not tried\n");
	}
	const struct {
		const char* mistake;
		std::vector<std::string> args;  // after the input
		std::string says;  // part of the refusal
		bool locked_flag;  // a name in the folder the user may not write
		uint32_t rate = 44100;  // the stream's header
		uint32_t nbr_chn = 2;
		bool header_flag = false;  // the mistake is known from the header
		uint16_t tag = 1;
		uint16_t bits = 16;
		bool endless_chunk_flag = false;
		const char* stream_says = nullptr;  // the stream's refusal, when not the file's
	} case_arr[] = {
		{"an output that is a folder", {p("folder")}, "is a folder", false},
		{"the output /dev/null", {"/dev/null"}, "\"/dev/null\"", false},
		{"an output in a missing folder", {p("none/o.wav")}, "does not exist", false},
		{"an output in a folder the user may not write", {p("locked/o.wav")}, "Permission denied", true},
		{"a missing state file to load", {p("o.wav"), "--load-state", p("none.state")}, p("none.state"), false},
		{"a missing MIDI file", {p("o.wav"), "--midi", p("none.mid")}, p("none.mid"), false},
		{"a missing preset-bank file", {p("o.wav"), "--bank", p("none.pbk")}, p("none.pbk"), false},
		{"a state file to save that is a folder", {p("o.wav"), "--save-state", p("folder")}, "is a folder", false},
		{"a state file to save in a missing folder", {p("o.wav"), "--save-state", p("none/s.state")}, "does not exist", false},
		{"the state file to save /dev/null", {p("o.wav"), "--save-state", "/dev/null"}, "\"/dev/null\"", false},
		{"a state file to save in a folder the user may not write",
	     {p("open/o.wav"), "--save-state", p("locked/s.state")},
	     "Permission denied",
	     true},
		{"a program the bank does not have", {p("o.wav"), "-p", "No Such Program"}, "no program named", false},
		{"a parameter the effect does not have", {p("o.wav"), "-s", "No Such Knob=1"}, "No Such Knob", false},
		{"a value out of the parameter's range", {p("o.wav"), "-s", "Master Vol=100"}, "40.0 dB", false},
		{"a snapshot that is a folder", {p("o.wav"), "--snapshot", p("shot.png")}, "is a folder", false},
		{"a snapshot in a missing folder", {p("o.wav"), "--snapshot", p("none/shot.png")}, "does not exist", false},
		{"a snapshot in a folder the user may not write",
	     {p("open/o.wav"), "--snapshot", p("locked/shot.png")},
	     "Permission denied",
	     true},
		{"an MP3 output for a WAV input", {p("o.mp3")}, "written only from an MP3 input", false, 44100, 2, true},
		{"an Ogg output for a WAV input", {p("o.ogg")}, "written only from an Ogg input", false, 44100, 2, true},
		{"an Opus output for a WAV input", {p("o.opus")}, "written only from an Opus input", false, 44100, 2, true},
		{"a rate below the effect's", {p("o.wav")}, "has a sample rate of 4000 Hz", false, 4000, 2, true},
		{"a rate above the effect's", {p("o.wav")}, "has a sample rate of 400000 Hz", false, 400000, 2, true},
		{"three channels", {p("o.wav")}, "has 3 channels", false, 44100, 3, true},
		{"no channels", {p("o.wav")}, "Channel count is zero", false, 44100, 0, true},
		{"a rate of 0", {p("o.wav")}, "cannot read audio file", false, 0, 2, true},
		{"an unknown format tag", {p("o.wav")}, "Malformed 'fmt ' chunk", false, 44100, 2, true, 0x1234},
		{"0 bits per sample", {p("o.wav")}, "unimplemented format", false, 44100, 2, true, 1, 0},
		{"a chunk before the format that never ends",
	     {p("o.wav")},
	     "No 'data' chunk",
	     false,
	     44100,
	     2,
	     true,
	     1,
	     16,
	     true,
	     "its format does not lie within its first 16777216 bytes, which is as far as a stream is read before it is "
	     "judged; give the file by its name instead"},
	};
	// A write into a pipe the renderer has closed fails (EPIPE) rather than ending the test.
	struct IgnorePipeSignal {
		sighandler_t old = ::signal(SIGPIPE, SIG_IGN);
		~IgnorePipeSignal() { ::signal(SIGPIPE, old); }
	} ignore_pipe;
	for (const auto& c : case_arr) {
		if (c.locked_flag && !locked_tried_flag) {
			continue;
		}
		RunLimits limits;
		limits.user = c.locked_flag ? as_user.user : 0;
		// The file run reads a file of the stream's head and some of its silence.
		WavHead wav_head;
		wav_head.rate = c.rate;
		wav_head.nbr_chn = c.nbr_chn;
		wav_head.tag = c.tag;
		wav_head.bits = c.bits;
		wav_head.endless_chunk_flag = c.endless_chunk_flag;
		const std::vector<uint8_t> head = endless_wav_head(wav_head);
		std::vector<uint8_t> head_file = head;
		head_file.resize(head.size() + 4096 * 2 * 2, 0);
		write_bytes(p("head.wav"), head_file);
		fs::permissions(p("head.wav"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
		                                   | fs::perms::others_read);
		std::vector<std::string> args = {c.header_flag ? p("head.wav") : input};
		args.insert(args.end(), c.args.begin(), c.args.end());
		args.push_back("-q");
		const Result direct = run(args, limits);
		EXPECT_EQ(direct.code, 1) << c.mistake << ": " << direct.out;
		EXPECT_NE(direct.out.find(c.says), std::string::npos) << c.mistake << ": " << direct.out;
		// One read of the stream (64 KiB at the most) beyond what the pipe holds: the header lies
		// in its first bytes, and what lies past a chunk that runs on beyond 16 MiB is not read.
		// The head is written on its own, before the first piece of silence.
		const int64_t read_ahead = c.header_flag ? (int64_t(64) << 10) + int64_t(head.size()) : 0;
		for (const bool named_flag : {false, true}) {
			const std::string where = std::string(c.mistake) + (named_flag ? ", through a named pipe" : ", on standard input");
			int in_fd[2] = {-1, -1};
			ASSERT_EQ(::pipe2(in_fd, O_CLOEXEC), 0);
			::fcntl(in_fd[1], F_SETFL, O_NONBLOCK);
			// What the pipe holds when nobody reads it: all a renderer that never reads takes.
			const int64_t capacity = ::fcntl(in_fd[1], F_GETPIPE_SZ);
			limits.env = {"TMPDIR=" + p("tmp")};
			limits.stdin_fd = named_flag ? -1 : in_fd[0];
			args[0] = named_flag ? p("fifo") : "-";
			Running running = start(args, limits);
			::close(in_fd[0]);
			bool ended_flag = false;
			const int64_t taken = feed_endless_wav(running, named_flag ? -1 : in_fd[1], p("fifo"),
			                                       int64_t(32) << 20, ended_flag, head);
			// The stream ends here, so a renderer still reading it ends too.
			::close(in_fd[1]);
			const Result r = finish(running, 20);
			EXPECT_TRUE(ended_flag) << where << ": " << taken << " bytes taken";
			// A stream refused as one whose format lies past the bound is read to the bound first:
			// one that ends before it is judged as its file.
			const int64_t bound_reach = (c.stream_says != nullptr) ? render::MAX_STREAM_LOOK + (int64_t(64) << 10) : 0;
			EXPECT_LE(taken, capacity + read_ahead + bound_reach) << where;
			EXPECT_EQ(r.code, 1) << where << ": " << r.out;
			// In the same words, naming the input as given.
			std::string direct_out = direct.out;
			const size_t at = direct_out.find(p("head.wav"));
			if (at != std::string::npos) {
				direct_out.replace(at, p("head.wav").size(), args[0]);
			}
			if (c.stream_says == nullptr) {
				EXPECT_EQ(r.out, direct_out) << where;
			} else {
				EXPECT_EQ(r.out, "vortigan-render: cannot read audio file \"" + args[0] + "\": " + c.stream_says + "\n")
					<< where;
			}
			EXPECT_TRUE(fs::is_empty(p("tmp"))) << where;
		}
		fs::remove(p("head.wav"));
		EXPECT_TRUE(only_expected_files({"in.wav", "folder", "shot.png", "locked", "open", "tmp", "fifo"})) << c.mistake;
		EXPECT_TRUE(fs::is_empty(p("locked")) && fs::is_empty(p("open"))) << c.mistake;
	}
}

// A stream whose header is not whole within its first 16 MiB is judged by what libsndfile told of it
// before it asked for more (a third channel), then again as more of it comes, and refused once
// libsndfile refuses what it holds; a header that never comes to its audio (behind a chunk of a
// placeholder's size) is refused at once, and so is an ID3 tag that runs on past the bound. A
// header libsndfile takes but that announces its audio wrongly (sox's W64) is refused from its
// first bytes. Fed 40 MB from a source that ends there, each is refused in its file's words (or the
// bound's, where its file is taken as an empty one) having taken no more of the stream than its
// judgement needs, and nothing is written; the copy of the stream leaves nothing in the temporary
// folder, also where the system has no unnamed files and the copy has a name.
TEST_F(RenderE2E, AStreamIsJudgedAgainAsItGrows)
{
	struct Head {
		std::vector<uint8_t> b;
		Head& tag(const char* t)
		{
			b.insert(b.end(), t, t + std::strlen(t));
			return *this;
		}
		Head& word(uint64_t x, int size, bool big_flag)
		{
			for (int i = 0; i < size; ++i) {
				b.push_back(uint8_t(x >> (8 * (big_flag ? size - 1 - i : i))));
			}
			return *this;
		}
	};
	const uint64_t past_bound = 0x01100000;  // a chunk's size that ends some 1 MiB past 16 MiB
	auto wav_fmt = [](Head& h, uint32_t nbr_chn) -> Head& {
		h.tag("RIFF").word(0xFFFFFFFF, 4, false).tag("WAVE").tag("fmt ").word(16, 4, false).word(1, 2, false);
		return h.word(nbr_chn, 2, false).word(44100, 4, false).word(44100 * 2 * nbr_chn, 4, false).word(2 * nbr_chn, 2, false).word(16, 2, false);
	};
	Head mpeg;
	mpeg.word(0xFFFB9064, 4, true);
	Head wav_list;
	wav_fmt(wav_list, 2).tag("LIST").word(past_bound, 4, false);
	Head aiff_appl;
	aiff_appl.tag("FORM").word(0xFFFFFFFF, 4, true).tag("AIFF").tag("COMM").word(18, 4, true).word(2, 2, true);
	aiff_appl.word(4410, 4, true).word(16, 2, true).word(0x400EAC44, 4, true).word(0, 6, true);
	aiff_appl.tag("APPL").word(past_bound, 4, true);
	Head caf_free;
	caf_free.tag("caff").word(0x00010000, 4, true).tag("desc").word(32, 8, true).word(0x40E5888000000000, 8, true);
	caf_free.tag("lpcm").word(0, 4, true).word(4, 4, true).word(1, 4, true).word(2, 4, true).word(16, 4, true);
	caf_free.tag("free").word(past_bound, 8, true);
	// STREAMINFO (block sizes 4096, 44100 Hz, 2 channels, 16 bits, 4410 frames, no MD5), then a
	// padding block as long as a block may be, which is not the last.
	Head flac_padding;
	flac_padding.tag("fLaC").word(34, 4, true).word(0x10001000, 4, true).word(0, 6, true);
	flac_padding.word((uint64_t(44100) << 44) | (uint64_t(2 - 1) << 41) | (uint64_t(16 - 1) << 36) | 4410, 8, true);
	flac_padding.word(0, 8, true).word(0, 8, true).word(0x01FFFFFF, 4, true);
	Head wav3_junk;
	wav_fmt(wav3_junk, 3).tag("JUNK").word(0x7FFFF000, 4, false);
	Head wav2_junk;
	wav_fmt(wav2_junk, 2).tag("JUNK").word(0x7FFFF000, 4, false);
	// An ID3v2.4 tag's head whose size (in 7-bit bytes) is 200 MiB.
	Head id3_head;
	id3_head.tag("ID3").word(0x040000, 3, true).word(0x64000000, 4, true);
	// sox -t w64 -: the first of its headers, written before the audio, with a data chunk of 23
	// bytes, less than the chunk's own 24-byte head. Wave64's GUIDs: the chunk's name, then 12 bytes.
	Head sox_w64;
	auto w64_guid = [&sox_w64](const char* id) -> Head& {
		return sox_w64.tag(id).word(0xF3ACD3118CD100C0, 8, true).word(0x4F8EDB8A, 4, true);
	};
	sox_w64.tag("riff").word(0x2E91CF11A5D628DB, 8, true).word(0x04C10000, 4, true).word(0, 8, false);
	w64_guid("wave");
	w64_guid("fmt ").word(40, 8, false).word(1, 2, false).word(2, 2, false).word(44100, 4, false);
	sox_w64.word(44100 * 4, 4, false).word(4, 2, false).word(16, 2, false);
	w64_guid("data").word(23, 8, false);
	std::vector<uint8_t> random_bytes(size_t(1) << 16);
	uint32_t x = 7;
	for (uint8_t& byte : random_bytes) {
		x = x * 1664525u + 1013904223u;
		byte = uint8_t(x >> 24);
	}
	const std::string bound_text = "cannot read audio file \"-\": its format does not lie within its first 16777216 bytes, "
								   "which is as far as a stream is read before it is judged; give the file by its name instead";
	// What a judgement may take of the stream past the last byte libsndfile asked for: one read.
	const int64_t one_read = int64_t(64) << 10;
	const int64_t bound = int64_t(16) << 20;
	const int64_t list_end = int64_t(wav_list.b.size() + past_bound);
	const struct {
		const char* what;
		std::vector<uint8_t> head;
		std::string stream_says;  // the stream's refusal, when not the file's
		int64_t reads;  // the most of the stream read before the refusal
	} case_arr[] = {
		// An MPEG header is opened again as a file of some 136 KiB: mpg123 reads on past bytes that are
		// no frame, looking for a second frame.
		{"an MPEG frame's head", mpeg.b, "", 3 * one_read},
		{"a WAV format, then a LIST chunk", wav_list.b, "", list_end + one_read},
		{"an AIFF format, then an APPL chunk", aiff_appl.b, "", int64_t(aiff_appl.b.size() + past_bound) + one_read},
		{"a CAF description, then a free chunk", caf_free.b, "", int64_t(caf_free.b.size() + past_bound) + one_read},
		{"FLAC stream info, then a padding block", flac_padding.b, bound_text, bound + one_read},
		{"a WAV format of 3 channels, then a JUNK chunk of a placeholder's size", wav3_junk.b,
	     "audio file \"-\" has 3 channels; only mono and stereo are supported", one_read},
		{"bytes that are no audio file", random_bytes, "", one_read},
		// Read to the bound before it is refused: a stream that ends within it is judged as its file.
		{"a WAV format of 2 channels, then a JUNK chunk of a placeholder's size", wav2_junk.b, bound_text, bound + one_read},
		{"an ID3 tag that runs on past the bound", id3_head.b, bound_text, bound + one_read},
		{"sox's W64 header, with a data chunk smaller than its head", sox_w64.b, "", one_read},
	};
	const int64_t source = 40000000;
	fs::create_directory(p("tmp"));
	const int watch_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(watch_fd, 0);
	ASSERT_GE(::inotify_add_watch(watch_fd, p("tmp").c_str(), IN_CREATE), 0);
	struct IgnorePipeSignal {
		sighandler_t old = ::signal(SIGPIPE, SIG_IGN);
		~IgnorePipeSignal() { ::signal(SIGPIPE, old); }
	} ignore_pipe;
	for (const auto& c : case_arr) {
		Result file;
		if (c.stream_says.empty()) {
			// The file: the head and silence, 40 MB in all.
			write_bytes(p("s.bin"), c.head);
			fs::resize_file(p("s.bin"), uintmax_t(source));
			file = run({p("s.bin"), p("o.wav"), "-q"});
			EXPECT_EQ(file.code, 1) << c.what << ": " << file.out;
			fs::remove(p("o.wav"));
			fs::remove(p("s.bin"));
		}
		for (const bool named_flag : {false, true}) {
			const std::string where = std::string(c.what) + (named_flag ? ", kept in a named file" : "");
			int in_fd[2] = {-1, -1};
			ASSERT_EQ(::pipe2(in_fd, O_CLOEXEC), 0);
			// What the pipe holds when nobody reads it: taken, but not read.
			const int64_t capacity = ::fcntl(in_fd[1], F_GETPIPE_SZ);
			RunLimits limits;
			limits.env = {"TMPDIR=" + p("tmp")};
			if (named_flag) {
				limits.env.push_back(std::string("LD_PRELOAD=") + VORTIGAN_SYSTEM_PLANT);
				limits.env.push_back("VORTIGAN_TEST_NO_TMPFILE=1");
			}
			limits.stdin_fd = in_fd[0];
			Running running = start({"-", p("o.wav"), "-q"}, limits);
			::close(in_fd[0]);
			bool ended_flag = false;
			const int64_t taken = feed_endless_wav(running, in_fd[1], "", source, ended_flag, c.head);
			::close(in_fd[1]);
			const Result r = finish(running, 20);
			std::printf("note: %s: %lld bytes taken\n", where.c_str(), (long long)taken);
			EXPECT_TRUE(ended_flag) << where;
			EXPECT_LE(taken, c.reads + capacity) << where;
			EXPECT_EQ(r.code, 1) << where << ": " << r.out;
			std::string want = "vortigan-render: " + c.stream_says + "\n";
			if (c.stream_says.empty()) {
				want = file.out;
				want.replace(want.find(p("s.bin")), p("s.bin").size(), "-");
				want = as_standard_input_says(want);
			}
			EXPECT_EQ(r.out, want) << where;
			EXPECT_TRUE(fs::is_empty(p("tmp"))) << where;
			EXPECT_TRUE(only_expected_files({"in.wav", "tmp"})) << where;
		}
	}
	// Each run without unnamed files made its copy's named file (and it is gone).
	size_t named = 0;
	alignas(struct inotify_event) char buf[4096];
	for (ssize_t n = 0; (n = ::read(watch_fd, buf, sizeof(buf))) > 0;) {
		for (char* at = buf; at < buf + n;) {
			const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(at);
			named += (e->len > 0 && std::string(e->name).rfind(".vortigan-render-input.", 0) == 0) ? 1 : 0;
			at += sizeof(struct inotify_event) + e->len;
		}
	}
	::close(watch_fd);
	EXPECT_EQ(named, sizeof(case_arr) / sizeof(case_arr[0]));
}

// The ending of an output's name sets its format; --format says the same or is refused (for a
// name of a format that is not written by name, always); other names are written as the input
// is; a snapshot is a PNG by name too.
TEST_F(RenderE2E, TheOutputsFormatFollowsItsName)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	demo._chn[0].resize(4410);
	demo._chn[1].resize(4410);
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, p("in.flac")), "");
	// 8-bit input: a WAV holds it unsigned, an AIFF signed.
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, p("s8.aiff")), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, p("u8.wav")), "");
	// Encodings that neither WAV nor AIFF holds: written as 24-bit samples.
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("in.mp3")), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_CAF | SF_FORMAT_ALAC_16, p("in.caf")), "");
	const struct {
		std::string in;
		std::string out;
		const char* format;  // --format, or nullptr
		int32_t container;  // what is written; 0: refused
		int32_t sub = 0;  // its encoding, when checked
		const char* label = nullptr;  // what the summary calls it
	} case_arr[] = {
		{"in.wav", "o.flac", nullptr, SF_FORMAT_FLAC, 0, "24-bit FLAC"},
		{"in.wav", "O.FLAC", nullptr, SF_FORMAT_FLAC, 0, "24-bit FLAC"},
		{"in.wav", "o.aif", nullptr, SF_FORMAT_AIFF, 0, "float AIFF"},
		{"in.wav", "o.Aiff", nullptr, SF_FORMAT_AIFF, 0, "float AIFF"},
		{"in.flac", "o.wav", nullptr, SF_FORMAT_WAV, 0, "16-bit WAV"},
		{"in.flac", "o.sound", nullptr, SF_FORMAT_FLAC, 0, "16-bit FLAC"},
		{"in.wav", "o.audio", nullptr, SF_FORMAT_WAV, 0, "float WAV"},
		{"in.wav", "o.sound", "aiff", SF_FORMAT_AIFF, 0, "float AIFF"},
		{"in.wav", "o.mp3", "aiff", 0},
		{"in.wav", "o.flac", "flac", SF_FORMAT_FLAC, 0, "24-bit FLAC"},
		{"in.wav", "o.wav", "flac", 0},
		{"in.flac", "o.aiff", "wav", 0},
		{"s8.aiff", "o.wav", nullptr, SF_FORMAT_WAV, 0, "8-bit WAV"},
		{"s8.aiff", "o.out", "wav", SF_FORMAT_WAV, 0, "8-bit WAV"},
		{"u8.wav", "o.aif", nullptr, SF_FORMAT_AIFF, SF_FORMAT_PCM_S8, "8-bit AIFF"},
		{"in.mp3", "o.wav", nullptr, SF_FORMAT_WAV, SF_FORMAT_PCM_24, "24-bit WAV"},
		{"in.mp3", "o.aiff", nullptr, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, "24-bit AIFF"},
		{"in.caf", "o.wav", nullptr, SF_FORMAT_WAV, SF_FORMAT_PCM_24, "24-bit WAV"},
		{"in.caf", "o.aif", nullptr, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, "24-bit AIFF"},
		{"in.caf", "o.flac", nullptr, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "24-bit FLAC"},
	};
	for (const auto& c : case_arr) {
		std::vector<std::string> args = {p(c.in), p(c.out)};
		if (c.format != nullptr) {
			args.insert(args.end(), {"--format", c.format});
		}
		const Result r = run(args);
		const std::string where = c.in + " -> " + c.out + (c.format != nullptr ? std::string(" ") + c.format : "");
		if (c.container == 0) {
			EXPECT_EQ(r.code, 2) << where << ": " << r.out;
			EXPECT_NE(r.out.find("--format asks for " + std::string(c.format)), std::string::npos) << r.out;
			EXPECT_FALSE(fs::exists(p(c.out))) << where;
			continue;
		}
		EXPECT_EQ(r.code, 0) << where << ": " << r.out;
		EXPECT_EQ(container_of(p(c.out)), c.container) << where;
		if (c.sub != 0) {
			render::AudioData written;
			ASSERT_EQ(render::read_audio_file(written, p(c.out)), "") << where;
			EXPECT_EQ(written._format & SF_FORMAT_SUBMASK, c.sub) << where;
			EXPECT_EQ(written.get_nbr_frames(), int64_t(4410)) << where;
		}
		// The summary names what was written, whatever the name says.
		EXPECT_NE(r.out.find(std::string("written as ") + c.label + "."), std::string::npos) << where << ": " << r.out;
		fs::remove(p(c.out));
	}
	for (const char* shot : {"x.jpg", "x", "x.png.wav"}) {
		const Result r = run({input, p("o.wav"), "-q", "--snapshot", p(shot)});
		EXPECT_EQ(r.code, 2) << shot << ": " << r.out;
		EXPECT_NE(r.out.find("ending in \".png\""), std::string::npos) << shot << ": " << r.out;
	}
	EXPECT_EQ(run({input, p("o.wav"), "-q", "--snapshot", p("x.PNG")}).code, 0);
	EXPECT_TRUE(only_expected_files({"in.wav", "in.flac", "s8.aiff", "u8.wav", "in.mp3", "in.caf", "o.wav", "x.PNG"}));
}

// An ALAC file rendered to a name of its container, or of none, is written as linear PCM of its
// depth: libsndfile's ALAC encoder overruns its packet table once a render packs badly (here,
// quiet noise brought up by Master Vol), and the program would abort.
TEST_F(RenderE2E, AnAlacInputIsWrittenAsPcmOfItsDepth)
{
	render::AudioData noise;
	noise._sample_rate = 44100;
	noise._chn.assign(2, std::vector<float>(441000));
	uint32_t x = 12345;
	for (std::vector<float>& chn : noise._chn) {
		for (float& v : chn) {
			x = x * 1664525u + 1013904223u;
			v = 0.002f * (float(int32_t(x)) / 2147483648.0f);
		}
	}
	ASSERT_EQ(render::write_audio_file(noise, SF_FORMAT_CAF | SF_FORMAT_ALAC_24, p("in.caf")), "");
	ASSERT_EQ(render::write_audio_file(noise, SF_FORMAT_CAF | SF_FORMAT_ALAC_16, p("in16.caf")), "");
	ASSERT_EQ(render::write_audio_file(noise, SF_FORMAT_CAF | SF_FORMAT_ALAC_20, p("in20.caf")), "");
	// A second of it: libsndfile's ALAC encoder overruns its memory on ten seconds of noise at 32 bits.
	for (std::vector<float>& chn : noise._chn) {
		chn.resize(44100);
	}
	ASSERT_EQ(render::write_audio_file(noise, SF_FORMAT_CAF | SF_FORMAT_ALAC_32, p("in32.caf")), "");
	const struct {
		const char* in;
		const char* out;
		int32_t format;
		int64_t frames;
	} case_arr[] = {
		{"in.caf", "o.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 441000},
		{"in.caf", "o.sound", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 441000},
		{"in16.caf", "o16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 441000},
		{"in20.caf", "o20.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 441000},
		{"in32.caf", "o32.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_32, 44100},
	};
	for (const auto& c : case_arr) {
		const Result r = run({p(c.in), p(c.out), "-q", "-p", "0", "-s", "Master Vol=+12 dB"});
		EXPECT_EQ(r.code, 0) << c.out << ": " << r.out;
		render::AudioData o;
		ASSERT_EQ(render::read_audio_file(o, p(c.out)), "") << c.out;
		EXPECT_EQ(o._format, c.format) << c.out;
		EXPECT_EQ(o.get_nbr_frames(), c.frames) << c.out;
	}
}

// The frames an input holds, and --tail's, judge the output before the render: more than its
// container can tell is refused at once, naming the limit, and nothing is written (an AU header that
// leaves its size to the end of the file, and 5 GiB of sparse 16-bit stereo audio after it; a
// Wave64 file of 4 GiB less 128 MiB of sparse float audio, which the longest tail takes past the
// limit of an AIFF output; one of a frame more than a float AIFF file holds, told in bytes, as 4
// GiB would not show the excess). A file cut short is judged by the frames it holds, as the warning
// that it is cut judges it, however much its header announces: a Wave64 or RF64 file of half a
// second that announces 5 GiB renders to AIFF, and so does one that announces as many frames as a
// float AIFF file holds to its last byte. A WAV output stays WAV, with no room kept for RF64's
// sizes, as the summary says (a cut Wave64 file that announces 3 GiB).
TEST_F(RenderE2E, AnOutputItsContainerCannotHoldIsRefusedBeforeTheRender)
{
	const std::vector<uint8_t> head = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 0, 0, 0xAC, 0x44, 0, 0, 0, 2};
	write_bytes(p("big.au"), head);
	fs::resize_file(p("big.au"), head.size() + (uintmax_t(5) << 30));
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	// Half a second of float audio whose header announces `bytes` of it; held_flag: the file then
	// holds them, the rest sparse.
	const auto announce = [&](const std::string& name, uint64_t bytes, bool held_flag) {
		ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_W64 | SF_FORMAT_FLOAT, p(name)), "");
		std::vector<uint8_t> w64 = read_bytes(p(name));
		const uint8_t data_guid[] = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11};
		const auto data = std::search(w64.begin(), w64.end(), std::begin(data_guid), std::end(data_guid));
		ASSERT_NE(data, w64.end());
		// The chunk's size counts its 24-byte head.
		for (int i = 0; i < 8; ++i) {
			*(data + 16 + i) = uint8_t((bytes + 24) >> (8 * i));
		}
		write_bytes(p(name), w64);
		if (held_flag) {
			fs::resize_file(p(name), uintmax_t(data - w64.begin()) + 24 + bytes);
		}
	};
	ASSERT_NO_FATAL_FAILURE(announce("near.w64", (uint64_t(4) << 30) - (uint64_t(128) << 20), true));
	ASSERT_NO_FATAL_FAILURE(announce("long.w64", uint64_t(3) << 30, false));
	ASSERT_NO_FATAL_FAILURE(announce("cut.w64", uint64_t(5) << 30, false));
	// A float stereo AIFF file holds 104 bytes of header and 536870899 frames: 4294967296 bytes.
	ASSERT_EQ(demo._chn.size(), 2u);
	ASSERT_NO_FATAL_FAILURE(announce("fits.w64", uint64_t(536870899) * 8, false));
	ASSERT_NO_FATAL_FAILURE(announce("over.w64", uint64_t(536870900) * 8, true));
	// RF64's ds64 chunk, first after its head, gives the RIFF's size and then the audio's.
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, p("cut.rf64")), "");
	std::vector<uint8_t> rf64 = read_bytes(p("cut.rf64"));
	ASSERT_EQ(std::string(rf64.begin() + 12, rf64.begin() + 16), "ds64");
	for (int i = 0; i < 8; ++i) {
		rf64[size_t(28 + i)] = uint8_t((uint64_t(5) << 30) >> (8 * i));
	}
	write_bytes(p("cut.rf64"), rf64);
	const struct {
		std::string in;
		const char* out;
		std::vector<std::string> args;
		std::string says;  // the refusal; empty: rendered
		uint64_t frames = 0;  // announced, when rendered
		const char* written = "";  // the summary's format, when rendered
	} case_arr[] = {
		{p("big.au"), "o.aif", {}, "the audio would take 5 GiB, more than the AIFF format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit"},
		{p("near.w64"), "o.aif", {"--tail", "600"}, "the audio would take 4.07 GiB, more than the AIFF format holds (4 GiB); a FLAC output (a name ending in .flac) has no such limit"},
		{p("over.w64"), "o.aif", {}, "the audio would take 4294967304 bytes, more than the AIFF format holds (4294967303 bytes); a FLAC output (a name ending in .flac) has no such limit"},
		{p("long.w64"), "o.wav", {}, "", (uint64_t(3) << 30) / 8, "float WAV"},
		{p("fits.w64"), "o.aif", {}, "", 536870899, "float AIFF"},
		{p("cut.w64"), "o.aif", {}, "", (uint64_t(5) << 30) / 8, "float AIFF"},
		{p("cut.rf64"), "o.aif", {}, "", (uint64_t(5) << 30) / 8, "float AIFF"},
	};
	// A render that went on would stop at once at this size.
	RunLimits limits;
	limits.file_size = 1 << 20;
	for (const auto& c : case_arr) {
		std::vector<std::string> args = {c.in, p(c.out)};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const Result r = run(args, limits);
		if (!c.says.empty()) {
			EXPECT_EQ(r.code, 1) << c.in << ": " << r.out;
			EXPECT_EQ(r.out, "vortigan-render: cannot write audio file \"" + p(c.out) + "\": " + c.says + "\n");
			EXPECT_TRUE(only_expected_files({"in.wav", "big.au", "near.w64", "long.w64", "cut.w64", "fits.w64", "over.w64", "cut.rf64"})) << c.in;
			continue;
		}
		EXPECT_EQ(r.code, 0) << c.in << ": " << r.out;
		EXPECT_NE(r.out.find("of its " + std::to_string(c.frames) + " frames are missing"), std::string::npos) << r.out;
		EXPECT_NE(r.out.find(std::string(", written as ") + c.written + ".\n"), std::string::npos) << r.out;
		const std::vector<uint8_t> out = read_bytes(p(c.out));
		ASSERT_GT(out.size(), 16u) << c.in;
		const bool wav_flag = c.written == std::string("float WAV");
		EXPECT_EQ(std::string(out.begin(), out.begin() + 16), std::string(wav_flag ? "RIFF" : "FORM") + std::string(out.begin() + 4, out.begin() + 8) + (wav_flag ? "WAVEfmt " : "AIFCFVER")) << c.in;
		fs::remove(p(c.out));
	}
}

// What keeps a file from being read is told in the renderer's words where libsndfile's would
// mislead (an empty file is no "format not recognised", a rate of 0 no "internal error", an MP3
// file cut short no "pipe"), and a stream is told as its file is, but for its name.
TEST_F(RenderE2E, AnUnreadableInputIsToldInTheRenderersWordsFileAndStreamAlike)
{
	write_bytes(p("empty.wav"), {});
	std::vector<uint8_t> rate0 = endless_wav_head(WavHead{0, 2, 1, 16, false});
	rate0.resize(rate0.size() + 4096, 0);
	write_bytes(p("rate0.wav"), rate0);
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, p("whole.mp3")), "");
	const std::vector<uint8_t> mp3 = read_bytes(p("whole.mp3"));
	ASSERT_GT(mp3.size(), 300u);
	write_bytes(p("cut.mp3"), std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300));
	// An AIFF file's rate is an 80-bit float: 0 is ten zero bytes after COMM's channels, frames and bits.
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, p("rate0.aiff")), "");
	std::vector<uint8_t> aiff = read_bytes(p("rate0.aiff"));
	const std::string comm_id = "COMM";
	const size_t comm = size_t(std::search(aiff.begin(), aiff.end(), comm_id.begin(), comm_id.end()) - aiff.begin());
	ASSERT_LT(comm, aiff.size());
	std::fill(aiff.begin() + std::ptrdiff_t(comm + 16), aiff.begin() + std::ptrdiff_t(comm + 26), 0);
	write_bytes(p("rate0.aiff"), aiff);
	const struct {
		const char* name;
		const char* file_says;
		const char* stream_says;
	} case_arr[] = {
		{"empty.wav", "it is empty", "standard input is empty"},
		{"rate0.wav", "its header gives a sample rate of 0 Hz", nullptr},
		{"rate0.aiff", "its header gives a sample rate of 0 Hz", nullptr},
		{"cut.mp3", "it holds no MPEG audio frame that can be read (it may be cut short or damaged)", nullptr},
	};
	for (const auto& c : case_arr) {
		const Result direct = run({p(c.name), p("o.wav"), "-q"});
		EXPECT_EQ(direct.code, 1) << c.name << ": " << direct.out;
		const std::vector<std::string> direct_lines = lines_of(direct.out);
		ASSERT_FALSE(direct_lines.empty()) << c.name;
		EXPECT_EQ(direct_lines.back(), "vortigan-render: cannot read audio file \"" + p(c.name) + "\": " + c.file_says) << c.name;
		RunLimits limits;
		limits.stdin_pipe = p(c.name);
		const Result piped = run({"-", p("o.wav"), "-q"}, limits);
		EXPECT_EQ(piped.code, 1) << c.name << ": " << piped.out;
		std::string want = direct.out;
		want.replace(want.find(p(c.name)), p(c.name).size(), "-");
		if (c.stream_says != nullptr) {
			want.replace(want.find(c.file_says), std::strlen(c.file_says), c.stream_says);
		}
		EXPECT_EQ(piped.out, want) << c.name;
	}
	// A name that leads to no file is told in the system's words; a folder is said to be one.
	fs::create_directory(p("folder.wav"));
	EXPECT_EQ(run({p("none.wav"), p("o.wav"), "-q"}).out,
	          "vortigan-render: cannot read audio file \"" + p("none.wav") + "\": No such file or directory\n");
	EXPECT_EQ(run({p("folder.wav"), p("o.wav"), "-q"}).out, "vortigan-render: cannot read audio file \"" + p("folder.wav") + "\": it is a folder\n");
	EXPECT_TRUE(only_expected_files({"in.wav", "empty.wav", "rate0.wav", "rate0.aiff", "whole.mp3", "cut.mp3", "folder.wav"}));
}
