#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using render::RenderOptions;
using render::Tool;

namespace {

std::string parse(RenderOptions& opt, Tool tool, std::vector<const char*> args)
{
	args.insert(args.begin(), "prog");
	return render::parse_options(opt, int(args.size()), args.data(), tool);
}

// A command line and what each tool answers to it.
struct BothToolsCase {
	std::vector<const char*> args;
	std::string render_err;  // empty: accepted
	std::string edit_err;
};

void expect_both_tools(const std::vector<BothToolsCase>& cases)
{
	for (const BothToolsCase& c : cases) {
		std::string line;
		for (const char* a : c.args) {
			line += std::string(" ") + a;
		}
		RenderOptions r;
		EXPECT_EQ(parse(r, Tool::RENDER, c.args), c.render_err) << "vortigan-render" << line;
		RenderOptions e;
		EXPECT_EQ(parse(e, Tool::EDIT, c.args), c.edit_err) << "vortigan-edit" << line;
	}
}

}  // namespace

// One parser serves both tools: the options they share mean the same in each, and an option of
// one tool is unknown to the other.
TEST(RenderOptions, EachToolTakesItsOwnOptionsAndRefusesTheOthers)
{
	const std::vector<BothToolsCase> cases = {
		{{"-p", "3", "a.wav", "b.wav"}, "", "give at most one input file"},
		{{"-p", "3", "a.wav"}, "give one input and one output file", ""},
		{{"-h", "a", "b", "c"}, "", "give at most one input file"},
		{{"-q", "-h"}, "", "unknown option \"-q\""},
		{{"--list-programs"}, "", "unknown option \"--list-programs\""},
		{{"--list-params", "--snapshot", "s.png"},
	     "--snapshot shows the editor after a render: give an input and an output file",
	     "unknown option \"--list-params\""},
		{{"--format", "mp3"}, "unknown output format \"mp3\" (wav, aiff or flac)", "unknown option \"--format\""},
		{{"--tail", "1", "-h"}, "", "unknown option \"--tail\""},
		{{"--out", "o.wav", "a.wav"}, "unknown option \"--out\"", ""},
		{{"--out", "o.wav"}, "unknown option \"--out\"", "--out writes the input as processed: give an input file"},
		{{"--seconds", "2", "-h"}, "unknown option \"--seconds\"", ""},
		// 0 stands for no limit, as without the option; a number is written plainly.
		{{"--seconds", "0", "-h"}, "unknown option \"--seconds\"", "--seconds needs a number of seconds above 0, at most 86400, got \"0\""},
		{{"--seconds", "0x10", "-h"}, "unknown option \"--seconds\"", "--seconds needs a number of seconds above 0, at most 86400, got \"0x10\""},
		{{"--tail", "0x10", "-h"}, "--tail needs a number of seconds from 0 to 600, got \"0x10\"", "unknown option \"--tail\""},
		{{"--tail", "1e1", "-h"}, "--tail needs a number of seconds from 0 to 600, got \"1e1\"", "unknown option \"--tail\""},
		{{"--tail", "2.5", "-h"}, "", "unknown option \"--tail\""},
		{{"--version"}, "", ""},
		// A name of an audio format that is not written by name agrees with no --format.
		{{"--format", "wav", "a.wav", "o.mp3"}, "the output \"o.mp3\" is named as an MP3 file but --format asks for wav", "unknown option \"--format\""},
		{{"--format", "flac", "a.wav", "o.M4A"}, "the output \"o.M4A\" is named as an M4A file but --format asks for flac", "unknown option \"--format\""},
		{{"--format", "flac", "a.wav", "o.mp3.flac"}, "", "unknown option \"--format\""},
		// A name of a format never written is refused before the input is read; one of a format
		// written from an input of that format, once the input's format is known.
		{{"a.wav", "o.m4a"}, "the output \"o.m4a\" is named as an M4A file, which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)", "give at most one input file"},
		{{"--out", "o.wma", "a.wav"}, "unknown option \"--out\"", "the output \"o.wma\" is named as a WMA file, which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)"},
		{{"a.wav", "o.mp3"}, "", "give at most one input file"},
		{{"--out", "o.ogg", "a.ogg"}, "unknown option \"--out\"", ""},
		{{"--bundle"}, "option --bundle needs a value", "option --bundle needs a value"},
		{{"-s", "foo"}, "--set needs NAME=VALUE, got \"foo\"", "--set needs NAME=VALUE, got \"foo\""},
		{{"--block", "0", "-h"}, "--block needs a whole number from 1 to 65536, got \"0\"", "--block needs a whole number from 1 to 65536, got \"0\""},
		{{"--block", "512.0", "-h"}, "--block needs a whole number from 1 to 65536, got \"512.0\"", "--block needs a whole number from 1 to 65536, got \"512.0\""},
		{{"--block", "65536", "-h"}, "", ""},
		{{"-x"}, "unknown option \"-x\"", "unknown option \"-x\""},
		// libsndfile writes MPEG audio as MP3 alone: an MP2 output is never written, from an MP2 input
		// neither.
		{{"a.mp2", "o.mp2"}, "the output \"o.mp2\" is named as an MP2 file, which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)", "give at most one input file"},
		{{"--out", "o.MP2", "a.mp2"}, "unknown option \"--out\"", "the output \"o.MP2\" is named as an MP2 file, which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)"},
	};
	expect_both_tools(cases);
}

// --format takes a format's name in any case, as an output's name takes its ending (aif too),
// and must then agree with that ending; any other word is refused as it was given.
TEST(RenderOptions, TheFormatIsNamedInAnyCase)
{
	const struct {
		std::vector<const char*> args;
		const char* format;  // what the renderer writes
		const char* err;  // empty: accepted
	} case_arr[] = {
		{{"--format", "WAV", "a.wav", "o.out"}, "wav", ""},
		{{"--format", "Wav", "a.wav", "o.WAV"}, "wav", ""},
		{{"--format", "AIFF", "a.wav", "o.aif"}, "aiff", ""},
		{{"--format", "AIF", "a.wav", "o.out"}, "aiff", ""},
		{{"--format", "aif", "a.wav", "o.aiff"}, "aiff", ""},
		{{"--format", "Flac", "a.wav", "o.FLAC"}, "flac", ""},
		{{"--format", "FLAC", "a.wav", "o.wav"}, "", "the output \"o.wav\" is named as a WAV file but --format asks for flac"},
		{{"--format", "WAV", "a.wav", "o.mp3"}, "", "the output \"o.mp3\" is named as an MP3 file but --format asks for wav"},
		{{"--format", "MP3", "a.wav", "o.out"}, "", "unknown output format \"MP3\" (wav, aiff or flac)"},
		{{"--format", "x.flac", "a.wav", "o.out"}, "", "unknown output format \"x.flac\" (wav, aiff or flac)"},
		{{"--format", "wav/", "a.wav", "o.out"}, "", "unknown output format \"wav/\" (wav, aiff or flac)"},
		{{"--format", "", "a.wav", "o.out"}, "", "unknown output format \"\" (wav, aiff or flac)"},
		{{"--format", "flac", "a.wav", "o.AIFF"}, "", "the output \"o.AIFF\" is named as an AIFF file but --format asks for flac"},
		{{"--format", "wav", "a.wav", "o.aif"}, "", "the output \"o.aif\" is named as an AIFF file but --format asks for wav"},
		{{"--format", "aiff", "a.wav", "o.flac"}, "", "the output \"o.flac\" is named as a FLAC file but --format asks for aiff"},
	};
	for (const auto& c : case_arr) {
		RenderOptions o;
		const std::string where = std::string(c.args[1]) + " " + c.args[3];
		EXPECT_EQ(parse(o, Tool::RENDER, c.args), c.err) << where;
		if (c.err[0] == '\0') {
			EXPECT_EQ(o._format, c.format) << where;
		}
	}
}

TEST(RenderOptions, TheEditorsOptionsLandWhereTheRendererReadsThem)
{
	RenderOptions o;
	ASSERT_EQ(parse(o, Tool::EDIT, {"-p", "Warm", "-b", "x.pbk", "-s", "Master Vol=0", "--hq", "-m", "m.mid", "--block", "64", "--bundle", "dir", "--save-state", "out.state", "--out", "o.wav", "--seconds", "2.5", "a.wav"}), "");
	EXPECT_EQ(o._program, "Warm");
	EXPECT_EQ(o._bank_path, "x.pbk");
	EXPECT_EQ(o._set_list, std::vector<std::string>({"Master Vol=0"}));
	EXPECT_TRUE(o._hq);
	EXPECT_EQ(o._midi_path, "m.mid");
	EXPECT_EQ(o._block, 64);
	EXPECT_EQ(o._bundle, "dir");
	EXPECT_EQ(o._save_state, "out.state");
	EXPECT_EQ(o._out, "o.wav");
	EXPECT_EQ(o._seconds, 2.5);
	EXPECT_EQ(o._input, "a.wav");
	EXPECT_FALSE(o._help);
	EXPECT_FALSE(o._version);

	RenderOptions state;
	ASSERT_EQ(parse(state, Tool::EDIT, {"--load-state", "in.state", "-s", "Master Vol=0", "--hq"}), "");
	EXPECT_EQ(state._load_state, "in.state");

	RenderOptions none;
	ASSERT_EQ(parse(none, Tool::EDIT, {}), "");
	EXPECT_EQ(none._input, "");
	EXPECT_EQ(none._seconds, 0);
	EXPECT_EQ(none._block, 512);
}

TEST(RenderOptions, UsageNamesTheTool)
{
	EXPECT_EQ(std::string(render::usage_text(Tool::RENDER)).rfind("usage: vortigan-render [options] INPUT OUTPUT\n", 0), 0u);
	EXPECT_EQ(std::string(render::usage_text(Tool::EDIT)).rfind("usage: vortigan-edit [options] [INPUT]\n", 0), 0u);
}

// Both tools take --version and list it; the renderer's help says where the README tells what a
// MIDI file does.
TEST(RenderOptions, TheHelpListsVersionAndPointsToTheMidiSection)
{
	for (const Tool tool : {Tool::RENDER, Tool::EDIT}) {
		RenderOptions v;
		ASSERT_EQ(parse(v, tool, {"--version"}), "");
		EXPECT_TRUE(v._version);
		EXPECT_NE(std::string(render::usage_text(tool)).find("\n      --version  "), std::string::npos);
	}
	EXPECT_NE(std::string(render::usage_text(Tool::RENDER)).find("README, section \"What a MIDI file does\""), std::string::npos);
}

// Both tools' help names the formats read, as the README does, and "-" for standard input.
TEST(RenderOptions, TheHelpNamesTheFormatsReadAndStandardInput)
{
	for (const Tool tool : {Tool::RENDER, Tool::EDIT}) {
		const std::string help = render::usage_text(tool);
		EXPECT_NE(help.find("mono or stereo audio file"), std::string::npos) << help;
		EXPECT_NE(help.find("WAV, AIFF, FLAC and the others\nlibsndfile reads (W64, RF64, CAF, AU, Ogg Vorbis and Opus, MP3, ...), - for standard input.\n"), std::string::npos) << help;
	}
}

// -q leaves errors and warnings alone on the screen: the help says what else it leaves out.
TEST(RenderOptions, TheHelpSaysWhatQuietLeavesOut)
{
	EXPECT_NE(std::string(render::usage_text(Tool::RENDER))
	              .find("\n  -q, --quiet            errors and warnings only: no progress bar, summary line or\n"
	                    "                         note of the MIDI settings Setup > Autoload took\n"),
	          std::string::npos);
}

// A loaded state brings its own program and its own bank of programs, and the effect takes them
// in place of those the options chose: an option that would be ignored so is refused, in both
// tools, named as it was given. What comes after the state (--set, --hq) and a program listing,
// which shows the bank, go with it.
TEST(RenderOptions, WhatALoadedStateWouldOverrideIsRefused)
{
	const std::string program = " and --load-state do not go together: a loaded state brings its own program, and ";
	const std::string bank = " and --load-state do not go together: a loaded state brings its own bank of programs, and ";
	const std::vector<BothToolsCase> case_arr = {
		{{"--load-state", "s.state", "-p", "0", "a.wav", "o.wav"}, "-p" + program + "-p would be ignored", "-p" + program + "-p would be ignored"},
		{{"--program", "Panel Grit", "--load-state", "s.state", "a.wav"}, "--program" + program + "--program would be ignored", "--program" + program + "--program would be ignored"},
		{{"-p", "", "--load-state", "s.state", "a.wav"}, "-p" + program + "-p would be ignored", "-p" + program + "-p would be ignored"},
		{{"--load-state", "s.state", "-b", "x.pbk", "a.wav", "o.wav"}, "-b" + bank + "-b would be ignored", "-b" + bank + "-b would be ignored"},
		{{"--bank", "x.pbk", "--load-state", "s.state", "a.wav"}, "--bank" + bank + "--bank would be ignored", "--bank" + bank + "--bank would be ignored"},
		{{"--bank", "x.pbk", "--load-state", "s.state", "--list-params"}, "--bank" + bank + "--bank would be ignored", "unknown option \"--list-params\""},
		{{"--list-programs", "--bank", "x.pbk", "--load-state", "s.state"}, "", "unknown option \"--list-programs\""},
		{{"--list-programs", "-p", "3", "--load-state", "s.state"}, "-p" + program + "-p would be ignored", "unknown option \"--list-programs\""},
		{{"--load-state", "s.state", "-s", "Master Vol=0", "--hq", "a.wav"}, "give one input and one output file", ""},
		{{"--load-state", "s.state", "-s", "Master Vol=0", "--hq", "a.wav", "o.wav"}, "", "give at most one input file"},
		{{"-p", "3", "-b", "x.pbk", "a.wav", "o.wav"}, "", "give at most one input file"},
		// The renderer's help is shown whatever else is given; the editor checks its options first.
		{{"--load-state", "s.state", "-p", "0", "-h"}, "", "-p" + program + "-p would be ignored"},
	};
	expect_both_tools(case_arr);
}
