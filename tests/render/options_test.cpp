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

}  // namespace

// One parser serves both tools: the options they share mean the same in each, and an option of
// one tool is unknown to the other.
TEST(RenderOptions, EachToolTakesItsOwnOptionsAndRefusesTheOthers)
{
	struct Case {
		std::vector<const char*> args;
		const char* render_err;  // empty: accepted
		const char* edit_err;
	};
	const Case cases[] = {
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
		{{"--bundle"}, "option --bundle needs a value", "option --bundle needs a value"},
		{{"-s", "foo"}, "--set needs NAME=VALUE, got \"foo\"", "--set needs NAME=VALUE, got \"foo\""},
		{{"--block", "0", "-h"}, "--block needs a whole number from 1 to 65536, got \"0\"", "--block needs a whole number from 1 to 65536, got \"0\""},
		{{"--block", "512.0", "-h"}, "--block needs a whole number from 1 to 65536, got \"512.0\"", "--block needs a whole number from 1 to 65536, got \"512.0\""},
		{{"--block", "65536", "-h"}, "", ""},
		{{"-x"}, "unknown option \"-x\"", "unknown option \"-x\""},
	};
	for (const Case& c : cases) {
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

TEST(RenderOptions, TheEditorsOptionsLandWhereTheRendererReadsThem)
{
	RenderOptions o;
	ASSERT_EQ(parse(o, Tool::EDIT, {"-p", "Warm", "-b", "x.pbk", "--load-state", "in.state", "-s", "Master Vol=0", "--hq", "-m", "m.mid", "--block", "64", "--bundle", "dir", "--save-state", "out.state", "--out", "o.wav", "--seconds", "2.5", "a.wav"}), "");
	EXPECT_EQ(o._program, "Warm");
	EXPECT_EQ(o._bank_path, "x.pbk");
	EXPECT_EQ(o._load_state, "in.state");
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
