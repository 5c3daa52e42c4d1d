// Command line of vortigan-render and vortigan-edit: one parser, each tool taking its own options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

enum class Tool {
	RENDER,
	EDIT
};

struct RenderOptions {
	Tool _tool = Tool::RENDER;  // whose command line this is
	std::string _input;
	std::string _output;
	std::string _program;  // number or name; empty: program 0 of the bank
	std::string _bank_path;  // a preset-bank file in place of the factory bank
	std::string _midi_path;
	std::string _load_state;
	std::string _save_state;
	std::string _format;  // "wav", "aiff", "flac"; empty: as the input
	std::string _bundle;  // the plug-in bundle folder; empty: the built one
	std::string _snapshot;  // a PNG of the editor after the render; empty: none
	std::vector<std::string> _set_list;
	int32_t _block = 512;
	double _tail = 0;
	bool _list_programs = false;
	bool _list_params = false;
	bool _hq = false;  // High Quality: the distortion runs 4x oversampled
	bool _quiet = false;
	bool _help = false;
	bool _version = false;
	std::string _out;  // vortigan-edit: also write the audio processed
	double _seconds = 0;  // vortigan-edit: close by itself after this long; 0: never
};

// A number as a person writes one and as the parameters print them: a sign, digits and a
// decimal point ("-34.6", "+12", ".5"). No exponent, no hexadecimal, no "inf" or "nan".
bool is_plain_number(const std::string& w);

// Returns an empty string on success, else a message for the user.
std::string parse_options(RenderOptions& opt, int argc, const char* const* argv, Tool tool = Tool::RENDER);
const char* usage_text(Tool tool = Tool::RENDER);

}  // namespace render
