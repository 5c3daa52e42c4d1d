// Runs the built renderer as a user would and checks its files, texts and exit codes.
#include "RenderRun.h"
#include "lib/quarnel/svnrev/SvnRev.h"
#include "support/AutoloadSettings.h"
#include "support/SmfBytes.h"
#include "tools/render/AudioReader.h"
#include "tools/render/AudioWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <png.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace render_e2e;

namespace {

// A MIDI file that sets Master Vol (NRPN 3) all the way down at tick 0.
std::vector<uint8_t> master_vol_down_smf()
{
	return testsupport::smf(0, 480, {{0x00, 0xB0, 99, 0, 0x00, 0xB0, 98, 3, 0x00, 0xB0, 6, 0, 0x00, 0xB0, 38, 0, 0x00, 0xFF, 0x2F, 0x00}});
}

}  // namespace

TEST_F(RenderE2E, EveryFactoryPresetRendersItsOwnSound)
{
	const Result list = run({"--list-programs"});
	ASSERT_EQ(list.code, 0) << list.out;
	size_t nbr_prog = 0;
	for (const std::string& line : lines_of(list.out)) {
		nbr_prog += (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[2]))) ? 1 : 0;
	}
	ASSERT_GE(nbr_prog, 12u);

	std::vector<render::AudioData> outs;
	for (size_t k = 0; k < nbr_prog; ++k) {
		const std::string out = p("out" + std::to_string(k) + ".wav");
		const Result r = run({input, out, "-q", "-p", std::to_string(k)});
		ASSERT_EQ(r.code, 0) << r.out;
		render::AudioData d;
		ASSERT_EQ(render::read_audio_file(d, out), "");
		ASSERT_EQ(d._chn.size(), 2u);
		ASSERT_EQ(d.get_nbr_frames(), 22050);
		double energy = 0;
		for (const auto& c : d._chn) {
			for (float s : c) {
				ASSERT_TRUE(std::isfinite(s));
				energy += double(s) * s;
			}
		}
		EXPECT_GT(energy, 1e-3) << "program " << k << " is silent";
		outs.push_back(d);
	}
	for (size_t a = 0; a < outs.size(); ++a) {
		for (size_t b = a + 1; b < outs.size(); ++b) {
			double diff = 0;
			for (size_t c = 0; c < 2; ++c) {
				for (size_t i = 0; i < outs[a]._chn[c].size(); ++i) {
					const double d = double(outs[a]._chn[c][i]) - outs[b]._chn[c][i];
					diff += d * d;
				}
			}
			EXPECT_GT(diff, 1e-3) << "programs " << a << " and " << b << " sound the same";
		}
	}
}

// --bank takes every bank the plug-in takes from its host: two programs, three, and a program
// announcing 99 values inside its stride. The programs it holds render as from the whole
// bank; the short one is refused by name.
TEST_F(RenderE2E, BanksOfFewProgramsOrAShortProgramRenderTheirPrograms)
{
	const std::vector<uint8_t> factory = read_bytes(VORTIGAN_FACTORY_BANK);
	ASSERT_GT(factory.size(), 16u);
	const size_t stride = (size_t(factory[12]) << 24) | (size_t(factory[13]) << 16) | (size_t(factory[14]) << 8) | factory[15];
	write_bytes(p("factory.pbk"), factory);
	auto few = [&](uint8_t n) {
		std::vector<uint8_t> b(factory.begin(), factory.begin() + long(16 + n * stride));
		const size_t d = 8 + n * stride;
		b[4] = uint8_t(d >> 24);
		b[5] = uint8_t(d >> 16);
		b[6] = uint8_t(d >> 8);
		b[7] = uint8_t(d);
		b[8] = b[9] = b[10] = 0;
		b[11] = n;
		return b;
	};
	write_bytes(p("two.pbk"), few(2));
	write_bytes(p("three.pbk"), few(3));
	std::vector<uint8_t> odd = factory;
	odd[16 + 3 * stride + 7] = 99;
	write_bytes(p("odd.pbk"), odd);

	const struct {
		const char* bank;
		size_t nbr_prog;
		const char* prog;
	} case_arr[] = {{"two.pbk", 2, "1"}, {"three.pbk", 3, "2"}, {"odd.pbk", 12, "5"}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.bank);
		const Result list = run({"--list-programs", "-b", p(c.bank)});
		ASSERT_EQ(list.code, 0) << list.out;
		// A title line, then one line per program.
		EXPECT_EQ(lines_of(list.out).size(), 1 + c.nbr_prog) << list.out;
		const Result want = run({input, p("want.wav"), "-q", "-b", p("factory.pbk"), "-p", c.prog});
		ASSERT_EQ(want.code, 0) << want.out;
		const Result got = run({input, p("got.wav"), "-q", "-b", p(c.bank), "-p", c.prog});
		ASSERT_EQ(got.code, 0) << got.out;
		render::AudioData want_audio;
		render::AudioData got_audio;
		ASSERT_EQ(render::read_audio_file(want_audio, p("want.wav")), "");
		ASSERT_EQ(render::read_audio_file(got_audio, p("got.wav")), "");
		EXPECT_TRUE(want_audio._chn == got_audio._chn);
	}
	const Result refused = run({input, p("o.wav"), "-q", "-b", p("odd.pbk"), "-p", "3"});
	EXPECT_EQ(refused.code, 1);
	EXPECT_NE(refused.out.find("program 3 "), std::string::npos) << refused.out;
	EXPECT_NE(refused.out.find("is of a version this Vortigan cannot read"), std::string::npos) << refused.out;
}

TEST_F(RenderE2E, BadInputsFailClearlyAndLeaveNoFile)
{
	// A three-channel file, a text file posing as audio, a damaged bank and a damaged state.
	render::AudioData three;
	three._sample_rate = 44100;
	three._chn.assign(3, std::vector<float>(100));
	ASSERT_EQ(render::write_audio_file(three, SF_FORMAT_WAV | SF_FORMAT_PCM_16, p("three.wav")), "");
	std::ofstream(p("junk.wav")) << "not audio";
	std::ofstream(p("junk.pbk")) << "QVPB but not really";
	std::ofstream(p("junk.state")) << "PIID";
	std::ofstream(p("junk.mid")) << "MThd";
	const std::vector<std::string> keep = {"in.wav", "three.wav", "junk.wav", "junk.pbk", "junk.state", "junk.mid"};

	struct Case {
		std::vector<std::string> args;
		const char* message;
		bool stdin_flag = false;  // standard input is the input file, redirected ("- in.wav < in.wav")
	};
	const Case cases[] = {
		{{p("missing.wav"), p("o.wav")}, "cannot read audio file"},
		{{p("junk.wav"), p("o.wav")}, "cannot read audio file"},
		{{p("three.wav"), p("o.wav")}, "only mono and stereo"},
		{{input, input}, "overwrite the input"},
		{{"-", input}, "overwrite the input \"-\"", true},
		{{input, p("o.wav"), "--set", "No Such Knob=3"}, "unknown parameter"},
		{{input, p("o.wav"), "--set", "Master Vol=loud"}, "does not take the value"},
		{{input, p("o.wav"), "--bank", p("junk.pbk")}, "preset-bank file"},
		{{input, p("o.wav"), "--bank", p("missing.pbk")}, "preset-bank file"},
		{{input, p("o.wav"), "--load-state", p("junk.state")}, "state"},
		{{input, p("o.wav"), "--midi", p("junk.mid")}, "MIDI file"},
		{{input, p("o.wav"), "-p", "999"}, "does not exist"},
		{{input, p("o.wav"), "-p", "No Such Preset"}, "no program named"},
		{{input, p("o.wav"), "--block", "0"}, "--block"},
		{{input, p("o.wav"), "--format", "mp3"}, "unknown output format"},
		{{input}, "one input and one output"},
		{{"--frobnicate"}, "unknown option"},
	};
	const std::vector<uint8_t> original = read_bytes(input);
	for (const Case& c : cases) {
		RunLimits limits;
		limits.stdin_fd = c.stdin_flag ? ::open(input.c_str(), O_RDONLY | O_CLOEXEC) : -1;
		const Result r = run(c.args, limits);
		if (limits.stdin_fd >= 0) {
			::close(limits.stdin_fd);
		}
		EXPECT_NE(r.code, 0) << c.message;
		EXPECT_NE(r.out.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << r.out;
		EXPECT_TRUE(only_expected_files(keep)) << c.message;
		EXPECT_TRUE(read_bytes(input) == original) << c.message;
	}
}

// Every parameter set by its name and value text comes back the same through a state file.
TEST_F(RenderE2E, ParametersByNameRoundTripThroughTheStateFile)
{
	const Result want = run({"--list-params", "-p", "7"});
	ASSERT_EQ(want.code, 0) << want.out;
	std::vector<std::string> args = {"--list-params", "-p", "0", "--save-state", p("s.state")};
	for (const std::string& line : lines_of(want.out)) {
		// "  7  Name                     value text"; the High Quality line has no number.
		if (line.size() < 30 || !std::isdigit(static_cast<unsigned char>(line[2]))) {
			continue;
		}
		const std::string name = line.substr(5, 24);
		const std::string value = line.substr(30);
		std::string n = name.substr(0, name.find_last_not_of(' ') + 1);
		// The tempo follows the host and is not set (see TheTempoFollowsTheHost).
		if (n == "Reserved" || n == "Tempo") {
			continue;
		}
		args.push_back("--set");
		args.push_back(n + "=" + value);
	}
	const Result set = run(args);
	ASSERT_EQ(set.code, 0) << set.out;
	const Result back = run({"--list-params", "--load-state", p("s.state")});
	ASSERT_EQ(back.code, 0) << back.out;
	// What was set is what the state brings back and what was asked for. A unity gain may
	// print as "-0.0 dB" after its trip through the normalised value: the same value.
	auto same_zero = [](std::vector<std::string> v) {
		for (std::string& l : v) {
			const size_t k = l.find(" -0.0 ");
			if (k != std::string::npos) {
				l.replace(k, 6, " 0.0 ");
			}
		}
		return v;
	};
	const std::vector<std::string> got = same_zero(lines_of(set.out));
	const std::vector<std::string> asked = same_zero(lines_of(want.out));
	EXPECT_EQ(same_zero(lines_of(back.out)), got);
	EXPECT_EQ(got, asked);
}

// The effect takes its tempo from the host, which gives it none here: a tempo asked for is
// refused with the reason, never taken silently and then ignored. A value it cannot read is
// still refused as such.
TEST_F(RenderE2E, TheTempoFollowsTheHost)
{
	for (const char* s : {"Tempo=90", "Tempo=120 BPM", "tempo=200"}) {
		const Result r = run({"--list-params", "--set", s});
		EXPECT_EQ(r.code, 1) << s << ": " << r.out;
		EXPECT_NE(r.out.find("parameter \"Tempo\" cannot be set: the effect follows the host's tempo, and this "
		                     "host gives none (the effect plays at 120.00 BPM)"),
		          std::string::npos)
			<< s << ": " << r.out;
	}
	const Result bad = run({"--list-params", "--set", "Tempo=fast"});
	EXPECT_EQ(bad.code, 1) << bad.out;
	EXPECT_NE(bad.out.find("parameter \"Tempo\" does not take the value \"fast\""), std::string::npos) << bad.out;
	EXPECT_TRUE(only_expected_files({"in.wav"}));
}

TEST_F(RenderE2E, SavedStateRepeatsTheRenderBitForBit)
{
	const Result a = run({input, p("a.wav"), "-q", "-p", "4", "--set", "B1 Disto Type=3x Valve",
	                      "--set", "Dry/Wet mix=30/70", "--save-state", p("s.state")});
	ASSERT_EQ(a.code, 0) << a.out;
	const Result b = run({input, p("b.wav"), "-q", "--load-state", p("s.state")});
	ASSERT_EQ(b.code, 0) << b.out;
	render::AudioData da;
	render::AudioData db;
	ASSERT_EQ(render::read_audio_file(da, p("a.wav")), "");
	ASSERT_EQ(render::read_audio_file(db, p("b.wav")), "");
	EXPECT_EQ(da._chn, db._chn);
	const Result plain = run({input, p("c.wav"), "-q", "-p", "4"});
	ASSERT_EQ(plain.code, 0);
	render::AudioData dc;
	ASSERT_EQ(render::read_audio_file(dc, p("c.wav")), "");
	EXPECT_NE(da._chn, dc._chn);
}

// Parameter i answers NRPN i: a Standard MIDI File turns the master volume down at a given time.
TEST_F(RenderE2E, MidiFileDrivesParametersAtItsTime)
{
	// Format 0, 480 ticks per quarter at 120 bpm: tick 240 is 0.25 s.
	const std::vector<uint8_t> track = {
		0x81, 0x70, 0xB0, 99, 0,  // delta 240: NRPN number MSB
		0x00, 0xB0, 98, 3,  // NRPN number LSB: parameter 3, "Master Vol"
		0x00, 0xB0, 6, 0,  // data entry MSB
		0x00, 0xB0, 38, 0,  // data entry LSB: the lowest value
		0x00, 0xFF, 0x2F, 0x00};
	std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
	                            'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
	smf.insert(smf.end(), track.begin(), track.end());
	{
		std::ofstream f(p("vol.mid"), std::ios::binary);
		f.write(reinterpret_cast<const char*>(smf.data()), std::streamsize(smf.size()));
	}
	const Result r = run({input, p("o.wav"), "-q", "-p", "0", "--midi", p("vol.mid")});
	ASSERT_EQ(r.code, 0) << r.out;
	render::AudioData d;
	ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "");
	auto peak = [&](size_t a, size_t b) {
		float m = 0;
		for (size_t i = a; i < b; ++i) {
			m = std::max(m, std::fabs(d._chn[0][i]));
		}
		return m;
	};
	const size_t t = size_t(0.25 * d._sample_rate);
	EXPECT_GT(peak(t - 4000, t), 0.01f);
	EXPECT_LT(peak(t + 8192, d._chn[0].size()), 1e-4f);
}

namespace {

// Renders with the editor's Setup > Autoload set in a home of the test's own, and the user's
// latest settings file one of the test's folder.
class AutoloadLine : public RenderE2E {
protected:
	struct Case {
		const char* autoload;  // the per-user switch
		std::string file;  // the latest settings file, in the test's folder
		std::vector<std::string> args;  // after the input and the output
		std::string says;  // what comes before the summary line
		bool bound;  // Master Vol is bound to a control, and no longer answers its NRPN
	};

	void SetUp() override
	{
		RenderE2E::SetUp();
		std::filesystem::create_directories(p("home"));
		write_bytes(p("vol.mid"), master_vol_down_smf());
	}

	// A settings file with these control bindings and program-change bank files (in the test's folder).
	void settings(const std::string& name, const std::string& bindings, const std::vector<std::string>& banks) const
	{
		std::vector<std::string> bank_paths;
		for (const std::string& bank : banks) {
			bank_paths.push_back(p(bank));
		}
		test_support::write_settings_file(p(name), bindings, bank_paths);
	}

	void add_banks(const std::vector<std::string>& files) const
	{
		for (const std::string& file : files) {
			std::filesystem::create_directories(std::filesystem::path(p(file)).parent_path());
			std::filesystem::copy_file(VORTIGAN_FACTORY_BANK, p(file));
		}
	}

	std::string taken(const std::string& file, const std::string& what) const
	{
		return "Setup > Autoload is on: MIDI settings taken from \"" + p(file) + "\":\n" + what + ".\n";
	}

	void check(const Case& c)
	{
		const std::string where = std::string(c.autoload) + " " + c.file + (c.args.empty() ? "" : " " + c.args.back());
		const std::string home = p("home");
		// The renderer's keys are those of this home.
		EXPECT_TRUE(test_support::set_autoload(home, c.autoload, p(c.file))) << where;
		RunLimits limits;
		limits.env = {"VORTIGAN_HOME=" + home};
		std::vector<std::string> args = {input, p("o.wav")};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const Result r = run(args, limits);
		EXPECT_EQ(r.code, 0) << where << ": " << r.out;
		if (std::find(args.begin(), args.end(), p("vol.mid")) != args.end()) {
			// The file turns Master Vol all the way down at its start, unless a control is bound to it.
			render::AudioData d;
			ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "") << where;
			float end_peak = 0;
			for (size_t i = d._chn[0].size() / 2; i < d._chn[0].size(); ++i) {
				end_peak = std::max(end_peak, std::fabs(d._chn[0][i]));
			}
			EXPECT_EQ(end_peak > 0.01f, c.bound) << where << ": " << end_peak;
		}
		const bool quiet_flag = std::find(args.begin(), args.end(), "-q") != args.end();
		if (quiet_flag) {
			EXPECT_EQ(r.out, "") << where;
			return;
		}
		const size_t summary = r.out.find("Rendered ");
		ASSERT_NE(summary, std::string::npos) << where << ": " << r.out;
		EXPECT_EQ(r.out.substr(0, summary), c.says) << where;
		EXPECT_EQ(lines_of(r.out.substr(summary)).size(), 1u) << where << ": " << r.out;
	}
};

}  // namespace

// With the editor's Setup > Autoload on, the effect takes the user's latest settings file as it
// starts, and with it MIDI bindings (a bound parameter no longer answers its NRPN) and the bank
// files program changes load. A render says which file it took and what it brings, unless -q,
// with or without a MIDI file; with Autoload off it says nothing of it. When the file cannot be
// taken (gone, a folder, damaged), it says why in one line, unless -q, and the render goes on
// without it: Master Vol answers its NRPN.
TEST_F(AutoloadLine, ARenderNamesTheUsersSettingsItTook)
{
	add_banks({"banks/a.pbk", "banks/more/b.pbk"});
	settings("full.cfg.txt", "         id_3 = cc_7\n         id_35 = rpn_2\n         id_7 = nrpn_7\n",
	         {"banks/a.pbk", "banks/more/b.pbk"});
	settings("one.cfg.txt", "         id_3 = cc_7\n", {"banks/more/b.pbk"});
	settings("bare.cfg.txt", "", {});
	test_support::write_damaged_settings_file(p("damaged.cfg.txt"));
	const auto not_taken = [](const std::string& why) {
		return "Setup > Autoload is on, but its MIDI settings were not taken: " + why + "; the render goes on without them.\n";
	};
	const std::string full = "2 controls bound to parameters (which then no longer answer their NRPN), program changes load 2 bank files in \"" + p("banks") + "\"";
	const std::vector<std::string> midi = {"-m", p("vol.mid")};
	const Case case_arr[] = {
		{"1", "full.cfg.txt", midi, taken("full.cfg.txt", full), true},
		{"1", "one.cfg.txt", midi, taken("one.cfg.txt", "1 control bound to a parameter (which then no longer answers its NRPN), program changes load 1 bank file in \"" + p("banks/more") + "\""), true},
		{"1", "bare.cfg.txt", midi, taken("bare.cfg.txt", "no control bound to a parameter, program changes load nothing"), false},
		{"1", "full.cfg.txt", {"-m", p("vol.mid"), "-q"}, "", true},
		{"1", "full.cfg.txt", {}, taken("full.cfg.txt", full), true},
		{"0", "full.cfg.txt", midi, "", false},
		{"1", "gone.cfg.txt", midi, not_taken("cannot open settings file \"" + p("gone.cfg.txt") + "\": No such file or directory"), false},
		{"1", "banks", midi, not_taken("settings file \"" + p("banks") + "\" is not a regular file"), false},
		{"1", "damaged.cfg.txt", midi, not_taken("settings file \"" + p("damaged.cfg.txt") + "\" is damaged or not Vortigan's (code -2044)"), false},
		{"1", "gone.cfg.txt", {"-m", p("vol.mid"), "-q"}, "", false},
	};
	for (const Case& c : case_arr) {
		check(c);
	}
}

// The line names the folder of the program-change bank files: the deepest that holds them all,
// not one above, nor the common start of folder names. A file named in the settings that is not
// there (or is a folder) does nothing on its program change: it is counted apart, and does not
// widen the folder.
TEST_F(AutoloadLine, TheBankFilesAreCountedWhereTheyAre)
{
	add_banks({"banks/a.pbk", "banks/c.pbk", "banks/more/b.pbk", "bank1/x.pbk", "bank2/y.pbk"});
	settings("same.cfg.txt", "", {"banks/c.pbk", "banks/a.pbk"});
	settings("below.cfg.txt", "", {"banks/more/b.pbk", "banks/a.pbk"});
	settings("names.cfg.txt", "", {"bank1/x.pbk", "bank2/y.pbk"});
	settings("missing.cfg.txt", "", {"banks/a.pbk", "banks/gone.pbk", "banks/more/b.pbk", "gone/z.pbk", "banks/more"});
	settings("one_missing.cfg.txt", "", {"banks/more/b.pbk", "banks/gone.pbk"});
	settings("all_missing.cfg.txt", "", {"banks/gone.pbk"});
	settings("two_missing.cfg.txt", "", {"banks/gone.pbk", "gone/z.pbk"});
	const std::string unbound = "no control bound to a parameter, ";
	const Case case_arr[] = {
		{"1", "same.cfg.txt", {}, taken("same.cfg.txt", unbound + "program changes load 2 bank files in \"" + p("banks") + "\""), false},
		{"1", "below.cfg.txt", {}, taken("below.cfg.txt", unbound + "program changes load 2 bank files in \"" + p("banks") + "\""), false},
		{"1", "names.cfg.txt", {}, taken("names.cfg.txt", unbound + "program changes load 2 bank files in \"" + dir.string() + "\""), false},
		{"1", "missing.cfg.txt", {}, taken("missing.cfg.txt", unbound + "program changes load 2 bank files in \"" + p("banks") + "\" (3 more named in the settings file are missing)"), false},
		{"1", "one_missing.cfg.txt", {}, taken("one_missing.cfg.txt", unbound + "program changes load 1 bank file in \"" + p("banks/more") + "\" (1 more named in the settings file is missing)"), false},
		{"1", "all_missing.cfg.txt", {}, taken("all_missing.cfg.txt", unbound + "program changes load nothing (the bank file named in the settings file is missing)"), false},
		{"1", "two_missing.cfg.txt", {}, taken("two_missing.cfg.txt", unbound + "program changes load nothing (the 2 bank files named in the settings file are missing)"), false},
	};
	for (const Case& c : case_arr) {
		check(c);
	}
}

// The editor as the render leaves it, from the plug-in's own window: a PNG of the editor's size.
// The audio is the same with the editor open, and the picture is never written over a file the
// render reads or writes.
TEST_F(RenderE2E, TheSnapshotIsTheEditorAfterTheRender)
{
	const Result r = run({input, p("with.wav"), "-q", "-p", "5", "--snapshot", p("editor.png")});
	ASSERT_EQ(r.code, 0) << r.out;
	const std::vector<uint8_t> png = read_bytes(p("editor.png"));
	ASSERT_GT(png.size(), 24u);
	const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	EXPECT_TRUE(std::equal(sig, sig + 8, png.begin()));
	auto be32 = [&](size_t at) {
		return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
	};
	EXPECT_EQ(736u, be32(16));
	EXPECT_EQ(617u, be32(20));
	EXPECT_GT(png.size(), 20000u) << "a drawn editor";
	ASSERT_EQ(run({input, p("without.wav"), "-q", "-p", "5"}).code, 0);
	render::AudioData with;
	render::AudioData without;
	ASSERT_EQ(render::read_audio_file(with, p("with.wav")), "");
	ASSERT_EQ(render::read_audio_file(without, p("without.wav")), "");
	EXPECT_EQ(with._chn, without._chn);

	const Result list = run({"--list-params", "--snapshot", p("x.png")});
	EXPECT_EQ(list.code, 2) << list.out;
	EXPECT_NE(list.out.find("--snapshot"), std::string::npos) << list.out;
	// A snapshot is a PNG: the input (reached by another name ending in .png) and the output
	// are never written as one.
	std::filesystem::create_hard_link(input, p("in.png"));
	const Result over = run({input, p("o.wav"), "-q", "--snapshot", p("in.png")});
	EXPECT_EQ(over.code, 1) << over.out;
	const Result same = run({input, p("o.png"), "-q", "--snapshot", p("o.png")});
	EXPECT_EQ(same.code, 1) << same.out;
	EXPECT_TRUE(only_expected_files({"in.wav", "in.png", "with.wav", "without.wav", "editor.png"}));
}

namespace {

struct Rgb {
	uint8_t r, g, b;
	bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixels of a PNG file, row by row; empty when it cannot be read.
std::vector<Rgb> read_png(const std::string& path, uint32_t& w, uint32_t& h)
{
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str())) {
		return {};
	}
	image.format = PNG_FORMAT_RGB;
	std::vector<Rgb> pix(size_t(image.width) * image.height);
	if (!png_image_finish_read(&image, nullptr, pix.data(), 0, nullptr)) {
		png_image_free(&image);
		return {};
	}
	w = image.width;
	h = image.height;
	return pix;
}

// What the band and spectrum display shows in a snapshot, inside its frame and below its
// IN / OUT buttons: shares of the area and of the columns.
struct DisplayLook {
	double red = 0;  // pure red (the intro's field; its glass reflection lightens it a little)
	double dark = 0;  // the display's dark background
	double traces = 0;  // columns crossed by a bright red trace
};

DisplayLook look_at_display(const std::vector<Rgb>& pix, uint32_t w)
{
	const uint32_t x1 = 180, x2 = 510, y1 = 70, y2 = 160;
	int red = 0;
	int dark = 0;
	int traces = 0;
	for (uint32_t x = x1; x < x2; ++x) {
		bool trace = false;
		for (uint32_t y = y1; y < y2; ++y) {
			const Rgb c = pix[size_t(y) * w + x];
			const bool bright = c.r >= 150;
			red += (bright && c.g < 40 && c.b < 40) ? 1 : 0;
			dark += (c.r < 60 && c.g < 60 && c.b < 60) ? 1 : 0;
			trace = trace || bright;
		}
		traces += trace ? 1 : 0;
	}
	const double area = double((x2 - x1) * (y2 - y1));
	return DisplayLook{red / area, dark / area, traces / double(x2 - x1)};
}

}  // namespace

// The editor's time is the rendered audio's, as an offline host's time line: the display's
// four-second intro (a plain red field) shows after a second of music, and after six seconds
// the spectra and the band picture over the dark display, the same at every run.
TEST_F(RenderE2E, TheSnapshotShowsTheDisplayAtThatPointOfTheMusic)
{
	uint32_t seed = 1;
	auto noise = [&](double secs) {
		std::vector<std::vector<float>> chn(2, std::vector<float>(size_t(secs * 44100)));
		for (auto& c : chn) {
			for (float& s : c) {
				seed = seed * 1664525u + 1013904223u;
				s = (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.5f;
			}
		}
		return chn;
	};
	write_float_wav(p("n1.wav"), 44100, noise(1.0));
	write_float_wav(p("n6.wav"), 44100, noise(6.0));

	struct Case {
		const char* in;
		const char* png;
		bool intro;
	};
	const Case cases[] = {{"n1.wav", "s1.png", true}, {"n6.wav", "s6.png", false}, {"n6.wav", "s6b.png", false}};
	std::vector<std::vector<Rgb>> pictures;
	for (const Case& c : cases) {
		const Result r = run({p(c.in), p("o.wav"), "-q", "--snapshot", p(c.png)});
		ASSERT_EQ(r.code, 0) << r.out;
		uint32_t w = 0;
		uint32_t h = 0;
		pictures.push_back(read_png(p(c.png), w, h));
		ASSERT_EQ(w, 736u) << c.png;
		ASSERT_EQ(h, 617u) << c.png;
		const DisplayLook look = look_at_display(pictures.back(), w);
		if (c.intro) {
			EXPECT_GT(look.red, 0.99) << c.png << ": the intro's red field";
		} else {
			EXPECT_LT(look.red, 0.3) << c.png << ": the intro still";
			EXPECT_GT(look.dark, 0.5) << c.png << ": the display's dark background";
			EXPECT_GT(look.traces, 0.9) << c.png << ": spectra and bands across the display";
		}
	}
	EXPECT_TRUE(pictures[1] == pictures[2]) << "the snapshot follows the audio, not the machine's speed";
}

// A MIDI event exactly on a block boundary belongs to the block it starts: at sample 512 with
// blocks of 512, the effect gets it with the second block at that block's first sample, and
// the first block sounds as without it.
TEST_F(RenderE2E, AnEventOnABlockBoundaryComesWithTheBlockItStarts)
{
	const uint32_t rate = 44100;
	std::vector<std::vector<float>> chn(2, std::vector<float>(2048));
	for (size_t i = 0; i < 2048; ++i) {
		chn[0][i] = 0.5f * float(std::sin(0.03 * double(i)));
		chn[1][i] = 0.4f * float(std::sin(0.05 * double(i)));
	}
	write_float_wav(p("in.wav"), rate, chn);
	// 22050 ticks per quarter at 120 bpm: one tick per sample. Master Vol (NRPN 3) all the way
	// down at tick 512.
	const std::vector<uint8_t> track = {
		0x84, 0x00, 0xB0, 99, 0,
		0x00, 0xB0, 98, 3,
		0x00, 0xB0, 6, 0,
		0x00, 0xB0, 38, 0,
		0x00, 0xFF, 0x2F, 0x00};
	std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x56, 0x22,
	                            'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
	smf.insert(smf.end(), track.begin(), track.end());
	write_bytes(p("vol.mid"), smf);
	const Result with = run({p("in.wav"), p("with.wav"), "-q", "-p", "0", "--block", "512", "--midi", p("vol.mid")});
	ASSERT_EQ(with.code, 0) << with.out;
	const Result without = run({p("in.wav"), p("without.wav"), "-q", "-p", "0", "--block", "512"});
	ASSERT_EQ(without.code, 0) << without.out;
	render::AudioData a;
	render::AudioData b;
	ASSERT_EQ(render::read_audio_file(a, p("with.wav")), "");
	ASSERT_EQ(render::read_audio_file(b, p("without.wav")), "");
	ASSERT_EQ(a._chn.size(), b._chn.size());
	for (size_t c = 0; c < a._chn.size(); ++c) {
		ASSERT_GE(a._chn[c].size(), 2048u);
		ASSERT_EQ(a._chn[c].size(), b._chn[c].size());
		EXPECT_TRUE(std::equal(a._chn[c].begin(), a._chn[c].begin() + 512, b._chn[c].begin())) << c;
		EXPECT_NE(a._chn[c][512 + 256], b._chn[c][512 + 256]) << c;
	}
}

// An event at the music's first sample acts from there: the music starts after the restored
// state's hold on its parameters has passed (the pre-roll), so MIDI reaches them at once.
TEST_F(RenderE2E, AnEventAtTheFirstSampleActsFromTheStart)
{
	write_bytes(p("vol.mid"), master_vol_down_smf());
	const Result r = run({input, p("o.wav"), "-q", "-p", "0", "--midi", p("vol.mid")});
	ASSERT_EQ(r.code, 0) << r.out;
	render::AudioData d;
	ASSERT_EQ(render::read_audio_file(d, p("o.wav")), "");
	// As the event at 0.25 s does after its own glide: quiet from 8192 samples on, where the
	// render without it is not.
	const Result without = run({input, p("without.wav"), "-q", "-p", "0"});
	ASSERT_EQ(without.code, 0) << without.out;
	render::AudioData w;
	ASSERT_EQ(render::read_audio_file(w, p("without.wav")), "");
	auto peak_from = [](const std::vector<float>& c, size_t from) {
		float peak = 0;
		for (size_t i = from; i < c.size(); ++i) {
			peak = std::max(peak, std::fabs(c[i]));
		}
		return peak;
	};
	ASSERT_EQ(d._chn.size(), w._chn.size());
	for (size_t c = 0; c < d._chn.size(); ++c) {
		ASSERT_GT(d._chn[c].size(), 16384u);
		EXPECT_LT(peak_from(d._chn[c], 8192), 1e-4f) << c;
		EXPECT_GT(peak_from(w._chn[c], 8192), 0.01f) << c;
	}
}

// The listing says which bank it lists and how to reach the other factory bank, and that way works.
TEST_F(RenderE2E, TheProgramListingNamesItsBankAndTheOther)
{
	const Result list = run({"--list-programs"});
	ASSERT_EQ(list.code, 0) << list.out;
	const std::vector<std::string> lines = lines_of(list.out);
	ASSERT_EQ(lines.size(), 14u) << list.out;
	EXPECT_EQ(lines[0], "Programs of the factory bank \"static_presets\" (the host's program list):");
	EXPECT_EQ(lines[1], "  0  Panel Clean");
	EXPECT_NE(lines[13].find("--bank " VORTIGAN_FACTORY_BANK), std::string::npos) << lines[13];

	const Result other = run({"--list-programs", "--bank", VORTIGAN_FACTORY_BANK});
	ASSERT_EQ(other.code, 0) << other.out;
	const std::vector<std::string> other_lines = lines_of(other.out);
	ASSERT_EQ(other_lines.size(), 13u) << other.out;
	EXPECT_EQ(other_lines[0], "Programs of the preset-bank file \"" VORTIGAN_FACTORY_BANK "\":");
	EXPECT_EQ(other_lines[1], "  0  Clean Slate");
	const Result r = run({input, p("o.wav"), "--bank", VORTIGAN_FACTORY_BANK, "-p", "Warm Tube Drive"});
	ASSERT_EQ(r.code, 0) << r.out;
	EXPECT_NE(r.out.find("with \"Warm Tube Drive\", written as"), std::string::npos) << r.out;
}

// The summary names the program of the state that was rendered, and High Quality when it is on,
// whether the options or a loaded state chose them.
TEST_F(RenderE2E, TheSummaryNamesTheRenderedProgramAndHighQuality)
{
	ASSERT_EQ(run({"--list-params", "-p", "Panel Crush", "--save-state", p("crush.state")}).code, 0);
	ASSERT_EQ(run({"--list-params", "--bank", VORTIGAN_FACTORY_BANK, "-p", "Odd Metal", "--hq", "--save-state",
	               p("odd.state")})
	              .code,
	          0);
	const struct {
		std::vector<std::string> args;
		const char* said;
	} cases[] = {
		{{"-p", "3"}, "with \"Panel Grit\", written as"},
		{{"-p", "3", "--hq"}, "with \"Panel Grit\" in High Quality, written as"},
		{{"--load-state", p("crush.state")}, "with \"Panel Crush\", written as"},
		{{"--load-state", p("crush.state"), "--hq"}, "with \"Panel Crush\" in High Quality, written as"},
		{{"--load-state", p("odd.state")}, "with \"Odd Metal\" in High Quality, written as"},
	};
	for (const auto& c : cases) {
		std::vector<std::string> args = {input, p("o.wav")};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const Result r = run(args);
		ASSERT_EQ(r.code, 0) << r.out;
		const std::vector<std::string> lines = lines_of(r.out);
		ASSERT_FALSE(lines.empty());
		EXPECT_NE(lines.back().find(c.said), std::string::npos) << c.said << "\n"
																<< r.out;
	}
}

// Every text the listing prints is taken back by --set (a Shape prints its word first), and a
// refused value of a parameter with named choices lists the words it takes.
TEST_F(RenderE2E, ValueTextsReadBackAndRefusedChoicesAreListed)
{
	const Result ok = run({"--list-params", "--set", "B1 Shape=Phat 60 %", "--set", "B2 Shape=Sharp 25", "--set",
	                       "B3 Shape=40 Phat"});
	ASSERT_EQ(ok.code, 0) << ok.out;
	EXPECT_NE(ok.out.find("B1 Shape                 Phat 60 %"), std::string::npos) << ok.out;
	EXPECT_NE(ok.out.find("B2 Shape                 Sharp 25 %"), std::string::npos) << ok.out;
	EXPECT_NE(ok.out.find("B3 Shape                 Phat 40 %"), std::string::npos) << ok.out;

	const Result type = run({"--list-params", "--set", "B1 Disto Type=Soft Klip"});
	EXPECT_EQ(type.code, 1) << type.out;
	EXPECT_NE(type.out.find("parameter \"B1 Disto Type\" does not take the value \"Soft Klip\"; it takes one of: "
	                        "None, Porridge, Soft Clip, Harder,"),
	          std::string::npos)
		<< type.out;
	EXPECT_NE(type.out.find(", Odd Valve\n"), std::string::npos) << type.out;
	const Result number = run({"--list-params", "--set", "B1 Disto Type=3.7"});
	EXPECT_EQ(number.code, 1) << number.out;
	EXPECT_NE(number.out.find("parameter \"B1 Disto Type\" does not take the value \"3.7\" (a number must be "
	                          "whole, from 0 to 111); it takes one of: None, Porridge,"),
	          std::string::npos)
		<< number.out;
	const Result flag = run({"--list-params", "--set", "B2 Mid Side mode=maybe"});
	EXPECT_EQ(flag.code, 1) << flag.out;
	EXPECT_NE(flag.out.find("does not take the value \"maybe\"; it takes one of: Off, On\n"), std::string::npos)
		<< flag.out;
	const Result gain = run({"--list-params", "--set", "Master Vol=loud"});
	EXPECT_EQ(gain.code, 1) << gain.out;
	EXPECT_NE(gain.out.find("does not take the value \"loud\" (see --list-params for the form of its values)"),
	          std::string::npos)
		<< gain.out;
}

namespace {

// vortigan-edit with these arguments (no file name holds a blank), without a display.
Result run_edit(const std::string& args)
{
	return run_command("env -u DISPLAY " VORTIGAN_EDIT_EXE " " + args);
}

}  // namespace

// A refusal names what is taken: a value beyond a parameter's range the range (whose ends are
// taken), a value of another form the form it takes (two values in one text, C's hexadecimal and
// exponent numbers and "inf" are no value text), a word that is no choice the choices, an output
// named as an audio format the renderer does not write the formats it writes (a name of the
// input's own format is written in it, as a name of no format is; one of a format never written is
// a mistake of the command line; vortigan-edit's --out alike).
// What peer-bench sets is taken.
TEST_F(RenderE2E, ARefusalNamesWhatIsTaken)
{
	render::AudioData demo;
	ASSERT_EQ(render::read_audio_file(demo, input), "");
	ASSERT_EQ(render::write_audio_file(demo, SF_FORMAT_OGG | SF_FORMAT_VORBIS, p("in.ogg")), "");
	// "%3d  %-24s %s", as --list-params lists a parameter.
	const auto listed = [](std::string name, const std::string& text) {
		name.resize(24, ' ');
		return "  " + name + " " + text + "\n";
	};
	const std::string form = "(see --list-params for the form of its values)";
	const std::string formats = "the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
	struct Case {
		std::vector<std::string> args;
		int code;
		std::string text;  // in the output
	};
	std::vector<std::string> peer_bench = {"--list-params", "-s", "B1 Upper Freq=180", "-s", "B2 Upper Freq=2500", "-s", "B3 Upper Freq=8000"};
	for (int n = 1; n <= 4; ++n) {
		const std::string b = "B" + std::to_string(n);
		peer_bench.insert(peer_bench.end(), {"-s", b + " Disto Type=" + (n == 4 ? "Odd Soft Clip" : n == 3 ? "3x Soft Clip"
		                                                                                                   : "Soft Clip"),
		                                     "-s", b + " Disto Gain=12", "-s", b + " Gate Threshold=-60", "-s", b + " Shape=40 Phat", "-s", b + " Body=50", "-s", b + " Fdbk Amnt=20"});
	}
	const Case case_arr[] = {
		{{"--list-params", "-s", "Master Vol=100"}, 1, "parameter \"Master Vol\" does not take the value \"100\"; it takes values from -oo dB to 40.0 dB\n"},
		{{"--list-params", "-s", "Master Vol=40.01"}, 1, "; it takes values from -oo dB to 40.0 dB\n"},
		{{"--list-params", "-s", "Master Vol=40"}, 0, listed("Master Vol", "40.0 dB")},
		{{"--list-params", "-s", "Master Vol=-300"}, 0, listed("Master Vol", "-oo dB")},
		{{"--list-params", "-s", "B1 Pan=L 150"}, 1, "parameter \"B1 Pan\" does not take the value \"L 150\"; it takes values from L 100 % to R 100 %\n"},
		{{"--list-params", "-s", "B1 Pan=-150"}, 1, "; it takes values from L 100 % to R 100 %\n"},
		{{"--list-params", "-s", "B1 Pan=L 100"}, 0, listed("B1 Pan", "L 100 %")},
		{{"--list-params", "-s", "B1 Pan=-100"}, 0, listed("B1 Pan", "L 100 %")},
		{{"--list-params", "-s", "B2 Shape=101 Phat"}, 1, "; it takes values from Phat 100 % to Sharp 100 %\n"},
		{{"--list-params", "-s", "Dry/Wet mix=0/150"}, 1, "; it takes values from 100/0 % to 0/100 %\n"},
		{{"--list-params", "-s", "Dry/Wet mix=101"}, 1, "; it takes values from 100/0 % to 0/100 %\n"},
		{{"--list-params", "-s", "B3 Fdbk Amnt=-5 %"}, 1, "; it takes values from 0.0 % to 100.0 %\n"},
		{{"--list-params", "-s", "Tone Freq=1999"}, 1, "; it takes values from 2000 Hz to 8000 Hz\n"},
		{{"--list-params", "-s", "B4 Disto Gain=+60.1"}, 1, "; it takes values from -20.0 dB to +60.0 dB\n"},
		{{"--list-params", "-s", "B1 Gate Atk Time=0.999"}, 1, "; it takes values from 1.000 ms to 200.0 ms\n"},
		{{"--list-params", "-s", "B1 Gate Atk Time=1.0009"}, 0, listed("B1 Gate Atk Time", "1.000 ms")},
		{{"--list-params", "-s", "Input trim=-40.5"}, 1, "; it takes values from -40.0 dB to 40.0 dB\n"},
		{{"--list-params", "-s", "Input trim=-34.6 dB"}, 0, listed("Input trim", "-34.6 dB")},
		{{"--list-params", "-s", "Master Vol=-12 -oo"}, 1, "does not take the value \"-12 -oo\" " + form},
		{{"--list-params", "-s", "Master Vol=-12 -6"}, 1, "does not take the value \"-12 -6\" " + form},
		{{"--list-params", "-s", "Master Vol=0x10"}, 1, "does not take the value \"0x10\" " + form},
		{{"--list-params", "-s", "Master Vol=0x1p3"}, 1, "does not take the value \"0x1p3\" " + form},
		{{"--list-params", "-s", "Master Vol=1e1"}, 1, "does not take the value \"1e1\" " + form},
		{{"--list-params", "-s", "Master Vol=infinity"}, 1, "does not take the value \"infinity\" " + form},
		{{"--list-params", "-s", "Dry/Wet mix=99/70"}, 1, "does not take the value \"99/70\" " + form},
		{{"--list-params", "-s", "B1 Shape=neutral 5"}, 1, "does not take the value \"neutral 5\" " + form},
		{{"--list-params", "-s", "Bypass=Maybe"}, 1, "does not take the value \"Maybe\"; it takes one of: Off, On\n"},
		{peer_bench, 0, listed("B4 Fdbk Amnt", "20.0 %")},
		{{input, p("o.mp3")}, 1, "the output \"" + p("o.mp3") + "\" is named as an MP3 file, which is written only from an MP3 input: " + formats},
		{{input, p("o.OGG")}, 1, "the output \"" + p("o.OGG") + "\" is named as an Ogg file, which is written only from an Ogg input: " + formats},
		{{p("in.ogg"), p("o.opus")}, 1, "is named as an Opus file, which is written only from an Opus input: " + formats},
		{{input, p("o.m4a")}, 2, "the output \"" + p("o.m4a") + "\" is named as an M4A file, which is not written: " + formats},
		{{input, p("o.wma"), "-q"}, 2, "is named as a WMA file, which is not written: " + formats},
		{{input, p("o.mp3"), "--format", "wav"}, 2, "the output \"" + p("o.mp3") + "\" is named as an MP3 file but --format asks for wav"},
		{{p("in.ogg"), p("o.ogg")}, 0, "written as Ogg Vorbis."},
		{{input, p("o.xyz")}, 0, "written as float WAV."},
	};
	for (const Case& c : case_arr) {
		std::string line;
		for (const std::string& a : c.args) {
			line += " " + a;
		}
		const Result r = run(c.args);
		EXPECT_EQ(r.code, c.code) << line << ": " << r.out;
		EXPECT_NE(r.out.find(c.text), std::string::npos) << line << ": \"" << c.text << "\" not in: " << r.out;
	}
	// The editor's --out follows the renderer's rule.
	const Result edit = run_edit("--out " + p("o.mp3") + " " + input);
	EXPECT_EQ(edit.code, 1) << edit.out;
	EXPECT_EQ(edit.out, "vortigan-edit: the output \"" + p("o.mp3") + "\" is named as an MP3 file, which is written only from an MP3 input: " + formats + "\n");
	EXPECT_TRUE(only_expected_files({"in.wav", "in.ogg", "o.ogg", "o.xyz"}));
}

// A loaded state brings its own program and bank, which the effect takes in place of those -p
// and --bank chose: the pair is refused as a bad command line (2, the usage), before any file
// is read or written, by both tools.
TEST_F(RenderE2E, WhatALoadedStateWouldOverrideIsRefused)
{
	ASSERT_EQ(run({"--list-params", "--save-state", p("s.state")}).code, 0);
	const std::string program = " and --load-state do not go together: a loaded state brings its own program, and ";
	const std::string bank = " and --load-state do not go together: a loaded state brings its own bank of programs, and ";
	const struct {
		std::vector<std::string> args;
		std::string said;
	} case_arr[] = {
		{{input, p("o.wav"), "--load-state", p("s.state"), "-p", "0", "--save-state", p("saved.state")}, "-p" + program + "-p would be ignored"},
		{{input, p("o.wav"), "--load-state", p("s.state"), "--program", "Panel Crush"}, "--program" + program + "--program would be ignored"},
		{{input, p("o.wav"), "--bank", VORTIGAN_FACTORY_BANK, "--load-state", p("s.state")}, "--bank" + bank + "--bank would be ignored"},
		{{"--list-params", "-b", VORTIGAN_FACTORY_BANK, "--load-state", p("s.state"), "--save-state", p("saved.state")}, "-b" + bank + "-b would be ignored"},
	};
	for (const auto& c : case_arr) {
		const Result r = run(c.args);
		EXPECT_EQ(r.code, 2) << r.out;
		EXPECT_EQ(r.out.rfind("vortigan-render: " + c.said + "\n\nusage: vortigan-render ", 0), 0u) << r.out;
	}
	const Result edit = run_edit("--load-state " + p("s.state") + " -p 0 --save-state " + p("saved.state") + " --out " + p("o.wav") + " " + input);
	EXPECT_EQ(edit.code, 2) << edit.out;
	EXPECT_EQ(edit.out.rfind("vortigan-edit: -p" + program + "-p would be ignored\n\nusage: vortigan-edit ", 0), 0u) << edit.out;
	const Result edit_bank = run_edit("--bank " + std::string(VORTIGAN_FACTORY_BANK) + " --load-state " + p("s.state"));
	EXPECT_EQ(edit_bank.code, 2) << edit_bank.out;
	EXPECT_EQ(edit_bank.out.rfind("vortigan-edit: --bank" + bank + "--bank would be ignored\n\nusage: vortigan-edit ", 0), 0u) << edit_bank.out;
	EXPECT_TRUE(only_expected_files({"in.wav", "s.state"}));
	// A program listing shows the bank, whatever state is named.
	const Result list = run({"--list-programs", "--bank", VORTIGAN_FACTORY_BANK, "--load-state", p("s.state")});
	EXPECT_EQ(list.code, 0) << list.out;
	EXPECT_NE(list.out.find("  0  Clean Slate\n"), std::string::npos) << list.out;
}

// vortigan-edit lists neither programs nor parameters: its refusals point to the renderer's
// listings, with the options that give the same bank (and, for the parameters, the same program
// or state). The renderer points to its own. A program of the editor's factory bank named
// without a bank is refused by both with the --bank that gives it.
TEST_F(RenderE2E, TheEditorPointsToTheRenderersListings)
{
	ASSERT_EQ(run({"--list-params", "--save-state", p("s.state")}).code, 0);
	const std::string bank = VORTIGAN_FACTORY_BANK;
	const struct {
		std::string args;
		std::string said;
	} case_arr[] = {
		{"-p 'Panel Grt'", "no program named \"Panel Grt\" in the bank (see vortigan-render --list-programs)"},
		{"-b " + bank + " -p 'Panel Grt'", "no program named \"Panel Grt\" in the bank (see vortigan-render --list-programs --bank \"" + bank + "\")"},
		{"-p 'parallel smash'", "no program named \"parallel smash\" in the bank (see vortigan-render --list-programs); the editor's factory bank has it: add --bank \"" + bank + "\""},
		{"-s 'Mastr Vol=1'", "unknown parameter \"Mastr Vol\" (see vortigan-render --list-params)"},
		{"-b " + bank + " -p 'Odd Metal' -s 'Mastr Vol=1'", "unknown parameter \"Mastr Vol\" (see vortigan-render --list-params --bank \"" + bank + "\" -p \"Odd Metal\")"},
		{"--load-state " + p("s.state") + " -s 'Master Vol=loud'", "parameter \"Master Vol\" does not take the value \"loud\" (see vortigan-render --list-params --load-state \"" + p("s.state") + "\" for the form of its values)"},
	};
	for (const auto& c : case_arr) {
		const Result r = run_edit(c.args);
		EXPECT_EQ(r.code, 1) << c.args << ": " << r.out;
		EXPECT_EQ(r.out, "vortigan-edit: " + c.said + "\n") << c.args;
	}
	const Result prog = run({"--list-params", "-p", "Panel Grt"});
	EXPECT_EQ(prog.code, 1) << prog.out;
	EXPECT_EQ(prog.out, "vortigan-render: no program named \"Panel Grt\" in the bank (see --list-programs)\n");
	const Result other = run({"--list-params", "-p", "Parallel Smash"});
	EXPECT_EQ(other.code, 1) << other.out;
	EXPECT_EQ(other.out, "vortigan-render: no program named \"Parallel Smash\" in the bank (see --list-programs); the editor's factory bank has it: add --bank \"" + bank + "\"\n");
	// The --bank it names gives the program.
	EXPECT_EQ(run({"--list-params", "-p", "Parallel Smash", "--bank", bank}).code, 0);
	const Result param = run({"--list-params", "-s", "Mastr Vol=1"});
	EXPECT_EQ(param.code, 1) << param.out;
	EXPECT_EQ(param.out, "vortigan-render: unknown parameter \"Mastr Vol\" (see --list-params)\n");
}

// --version names the program, and Vortigan's version as its About box shows it.
TEST_F(RenderE2E, VersionNamesTheProgramAndTheAboutBoxsVersion)
{
	const std::string version = "1.23." + std::to_string(quarnel::svnrev::SvnRev::use_instance().get_rev_nbr());
	const Result r = run({"--version"});
	EXPECT_EQ(r.code, 0) << r.out;
	EXPECT_EQ(r.out, "vortigan-render (Vortigan) " + version + "\n");
	const Result edit = run_edit("--version");
	EXPECT_EQ(edit.code, 0) << edit.out;
	EXPECT_EQ(edit.out, "vortigan-edit (Vortigan) " + version + "\n");
}

namespace {

// The lines of --list-params as name and value text, in their order; the High Quality line is not one.
std::vector<std::pair<std::string, std::string>> listed_params(const std::string& out)
{
	std::vector<std::pair<std::string, std::string>> v;
	for (const std::string& line : lines_of(out)) {
		// "%3d  %-24s %s"
		if (line.size() < 31 || !std::isdigit(static_cast<unsigned char>(line[2]))) {
			continue;
		}
		std::string name = line.substr(5, 24);
		name.erase(name.find_last_not_of(' ') + 1);
		v.emplace_back(name, line.substr(30));
	}
	return v;
}

// Every value text --list-params prints for every program of a bank, given back by --set, is
// listed again as it was: the parameters that cannot be set (the tempo, which follows the
// host) are left out, and so are names that several parameters share.
void expect_listed_texts_come_back(const std::vector<std::string>& bank_args, int& nbr_texts)
{
	std::vector<std::string> programs_args = {"--list-programs"};
	programs_args.insert(programs_args.end(), bank_args.begin(), bank_args.end());
	const Result programs = run(programs_args);
	ASSERT_EQ(programs.code, 0) << programs.out;
	int nbr_prog = 0;
	for (const std::string& line : lines_of(programs.out)) {
		nbr_prog += (line.size() > 5 && std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ') ? 1 : 0;
	}
	ASSERT_GT(nbr_prog, 1) << programs.out;
	// Found once, left out of every program's texts.
	std::vector<std::string> cannot_be_set;
	for (int prog = 0; prog < nbr_prog; ++prog) {
		std::vector<std::string> list_args = {"--list-params", "-p", std::to_string(prog)};
		list_args.insert(list_args.end(), bank_args.begin(), bank_args.end());
		const Result listed = run(list_args);
		ASSERT_EQ(listed.code, 0) << listed.out;
		const auto params = listed_params(listed.out);
		ASSERT_GT(params.size(), 90u) << listed.out;
		std::vector<std::string> left_out = cannot_be_set;
		for (const auto& a : params) {
			const auto same_name = [&](const std::pair<std::string, std::string>& b) { return b.first == a.first; };
			if (std::count_if(params.begin(), params.end(), same_name) > 1) {
				left_out.push_back(a.first);
			}
		}
		for (;;) {
			std::vector<std::string> set_args = list_args;
			int nbr_set = 0;
			for (const auto& a : params) {
				if (std::find(left_out.begin(), left_out.end(), a.first) == left_out.end()) {
					set_args.insert(set_args.end(), {"--set", a.first + "=" + a.second});
					++nbr_set;
				}
			}
			const Result again = run(set_args);
			const size_t refused = again.out.find("\" cannot be set");
			if (again.code == 1 && refused != std::string::npos) {
				const size_t from = again.out.rfind("parameter \"", refused);
				ASSERT_NE(from, std::string::npos) << again.out;
				cannot_be_set.push_back(again.out.substr(from + 11, refused - from - 11));
				left_out.push_back(cannot_be_set.back());
				ASSERT_LT(cannot_be_set.size(), 10u) << again.out;
				continue;
			}
			ASSERT_EQ(again.code, 0) << again.out;
			const auto back = listed_params(again.out);
			ASSERT_EQ(back.size(), params.size()) << again.out;
			for (size_t i = 0; i < params.size(); ++i) {
				EXPECT_EQ(back[i].second, params[i].second)
					<< "program " << prog << ": \"" << params[i].first << "=" << params[i].second << "\"";
			}
			nbr_texts += nbr_set;
			break;
		}
	}
}

}  // namespace

TEST_F(RenderE2E, EveryTextListedForTheHostsFactoryProgramsIsTakenBackAsListed)
{
	int nbr_texts = 0;
	expect_listed_texts_come_back({}, nbr_texts);
	EXPECT_GT(nbr_texts, 1000);
}

TEST_F(RenderE2E, EveryTextListedForTheEditorsFactoryProgramsIsTakenBackAsListed)
{
	int nbr_texts = 0;
	expect_listed_texts_come_back({"--bank", VORTIGAN_FACTORY_BANK}, nbr_texts);
	EXPECT_GT(nbr_texts, 1000);
}
