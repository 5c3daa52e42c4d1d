// The command lines of vortigan-render and vortigan-edit (see RenderOptions.h): the help texts,
// and the options taken and checked, each tool its own. What the options then do is Renderer.cpp's
// and edit_main.cpp's.
#include "tools/render/RenderOptions.h"

#include "tools/render/Formats.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace render {

const char* usage_text(Tool tool)
{
	if (tool == Tool::EDIT) {
		return "usage: vortigan-edit [options] [INPUT]\n"
			   "\n"
			   "Opens Vortigan's editor in a window on your display, on one instance of the plug-in\n"
			   "that plays INPUT in a loop at its own pace, so the meters and the analyser move (silence\n"
			   "without one). INPUT is a mono or stereo audio file: WAV, AIFF, FLAC and the others\n"
			   "libsndfile reads (W64, RF64, CAF, AU, Ogg Vorbis and Opus, MP3, ...), - for standard input.\n"
			   "Close the window (or press Ctrl-C) to end; the state is saved then with --save-state, and\n"
			   "without it your changes are not kept.\n"
			   "\n"
			   "  -p, --program N|NAME   start from this program of the bank\n"
			   "  -b, --bank FILE.pbk    take the programs from a preset-bank file\n"
			   "      --load-state FILE  start from a saved instance state\n"
			   "  -s, --set NAME=VALUE   set a parameter by its name and value text (repeatable)\n"
			   "      --hq               High Quality: the distortion runs 4x oversampled\n"
			   "  -m, --midi FILE.mid    play a Standard MIDI File into the effect (once, from the start)\n"
			   "      --save-state FILE  save the instance state when the editor closes; render it\n"
			   "                         with vortigan-render --load-state FILE\n"
			   "      --out FILE         also write the audio processed (as its name's ending\n"
			   "                         says: .wav, .aif, .aiff, .flac; else as the input)\n"
			   "      --seconds N        close by itself after N seconds (more than 0)\n"
			   "      --block N          host block size in samples (default 512)\n"
			   "      --bundle DIR       the plug-in bundle folder\n"
			   "  -h, --help             this text\n"
			   "      --version          the program's name and Vortigan's version\n";
	}
	return "usage: vortigan-render [options] INPUT OUTPUT\n"
		   "       vortigan-render --list-programs [--bank FILE.pbk]\n"
		   "       vortigan-render --list-params [options]\n"
		   "\n"
		   "Runs a mono or stereo audio file through Vortigan: WAV, AIFF, FLAC and the others\n"
		   "libsndfile reads (W64, RF64, CAF, AU, Ogg Vorbis and Opus, MP3, ...), - for standard input.\n"
		   "\n"
		   "  -p, --program N|NAME   program of the bank, by number (from 0) or name\n"
		   "  -b, --bank FILE.pbk    take the programs from a preset-bank file\n"
		   "  -s, --set NAME=VALUE   set a parameter by its name and value text, e.g.\n"
		   "                         --set \"B1 Disto Type=3x Valve\" (repeatable)\n"
		   "  -m, --midi FILE.mid    play a Standard MIDI File into the effect\n"
		   "                         (what it does: README, section \"What a MIDI file does\")\n"
		   "      --load-state FILE  start from a saved instance state\n"
		   "      --save-state FILE  save the instance state as the render starts (written\n"
		   "                         only when the render succeeds)\n"
		   "      --hq               High Quality: the distortion runs 4x oversampled\n"
		   "      --block N          host block size in samples (default 512)\n"
		   "      --tail SECONDS     render this much more after the input ends\n"
		   "      --format FMT       output format: wav, aiff (aif) or flac, in any case (default:\n"
		   "                         as the output's name ends, .wav, .aif, .aiff, .flac; else\n"
		   "                         as the input)\n"
		   "      --bundle DIR       the plug-in bundle folder\n"
		   "      --snapshot FILE.png  a picture of the editor at the end of the music\n"
		   "      --list-programs    list the programs of the bank and exit\n"
		   "      --list-params      list the parameters with their values and exit\n"
		   "  -q, --quiet            errors and warnings only: no progress bar, summary line or\n"
		   "                         note of the MIDI settings Setup > Autoload took\n"
		   "  -h, --help             this text\n"
		   "      --version          the program's name and Vortigan's version\n";
}

bool is_plain_number(const std::string& w)
{
	size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
	size_t digits = 0;
	bool point = false;
	for (; i < w.size(); ++i) {
		if (std::isdigit(static_cast<unsigned char>(w[i]))) {
			++digits;
		} else if (w[i] == '.' && !point) {
			point = true;
		} else {
			return false;
		}
	}
	return digits > 0;
}

namespace {

bool take_value(std::string& dst, int& i, int argc, const char* const* argv, std::string& err)
{
	if (i + 1 >= argc) {
		err = std::string("option ") + argv[i] + " needs a value";
		return false;
	}
	dst = argv[++i];
	return true;
}

// A loaded state brings its own program and its own bank of programs (the plug-in takes the
// state's bank in place of the one the host restored before it): an option that chose either
// would be ignored. A program listing shows the bank, whatever state is named.
std::string state_override_refusal(const RenderOptions& opt, const std::string& program_opt, const std::string& bank_opt)
{
	if (opt._load_state.empty()) {
		return std::string();
	}
	if (!program_opt.empty()) {
		return program_opt + " and --load-state do not go together: a loaded state brings its own program, and "
		       + program_opt + " would be ignored";
	}
	if (!bank_opt.empty() && !opt._list_programs) {
		return bank_opt + " and --load-state do not go together: a loaded state brings its own bank of programs, and "
		       + bank_opt + " would be ignored";
	}
	return std::string();
}

}  // namespace

std::string parse_options(RenderOptions& opt, int argc, const char* const* argv, Tool tool)
{
	// An option of the other tool is unknown to this one.
	const bool render = (tool == Tool::RENDER);
	const bool edit = (tool == Tool::EDIT);
	opt._tool = tool;
	std::vector<std::string> files;
	std::string err;
	// The options as given ("-p" or "--program"), for a refusal that names them.
	std::string program_opt;
	std::string bank_opt;
	for (int i = 1; i < argc; ++i) {
		const std::string a = argv[i];
		std::string v;
		if (a == "-h" || a == "--help") {
			opt._help = true;
		} else if (a == "--version") {
			opt._version = true;
		} else if (render && (a == "-q" || a == "--quiet")) {
			opt._quiet = true;
		} else if (render && a == "--list-programs") {
			opt._list_programs = true;
		} else if (render && a == "--list-params") {
			opt._list_params = true;
		} else if (a == "--hq") {
			opt._hq = true;
		} else if (a == "-p" || a == "--program") {
			if (!take_value(opt._program, i, argc, argv, err)) return err;
			program_opt = a;
		} else if (a == "-b" || a == "--bank") {
			if (!take_value(opt._bank_path, i, argc, argv, err)) return err;
			bank_opt = a;
		} else if (a == "-m" || a == "--midi") {
			if (!take_value(opt._midi_path, i, argc, argv, err)) return err;
		} else if (a == "--load-state") {
			if (!take_value(opt._load_state, i, argc, argv, err)) return err;
		} else if (a == "--save-state") {
			if (!take_value(opt._save_state, i, argc, argv, err)) return err;
		} else if (render && a == "--format") {
			if (!take_value(v, i, argc, argv, err)) return err;
			// In any case, as a name's ending is taken.
			opt._format = format_name_of_word(v);
			if (opt._format.empty()) {
				return "unknown output format \"" + v + "\" (wav, aiff or flac)";
			}
		} else if (a == "--bundle") {
			if (!take_value(opt._bundle, i, argc, argv, err)) return err;
		} else if (render && a == "--snapshot") {
			if (!take_value(opt._snapshot, i, argc, argv, err)) return err;
		} else if (a == "-s" || a == "--set") {
			if (!take_value(v, i, argc, argv, err)) return err;
			if (v.find('=') == std::string::npos) {
				return "--set needs NAME=VALUE, got \"" + v + "\"";
			}
			opt._set_list.push_back(v);
		} else if (a == "--block") {
			if (!take_value(v, i, argc, argv, err)) return err;
			char* end = nullptr;
			errno = 0;
			const long n = std::strtol(v.c_str(), &end, 10);
			if (errno != 0 || end == v.c_str() || *end != '\0' || n < 1 || n > 65536) {
				return "--block needs a whole number from 1 to 65536, got \"" + v + "\"";
			}
			opt._block = int32_t(n);
		} else if (render && a == "--tail") {
			if (!take_value(v, i, argc, argv, err)) return err;
			const double t = is_plain_number(v) ? std::strtod(v.c_str(), nullptr) : -1.0;
			if (!(t >= 0 && t <= 600)) {
				return "--tail needs a number of seconds from 0 to 600, got \"" + v + "\"";
			}
			opt._tail = t;
		} else if (edit && a == "--out") {
			if (!take_value(opt._out, i, argc, argv, err)) return err;
		} else if (edit && a == "--seconds") {
			if (!take_value(v, i, argc, argv, err)) return err;
			// 0 stands for no limit (the option not given); a session that closes at once is of no use.
			const double x = is_plain_number(v) ? std::strtod(v.c_str(), nullptr) : -1.0;
			if (!(x > 0 && x <= 86400)) {
				return "--seconds needs a number of seconds above 0, at most 86400, got \"" + v + "\"";
			}
			opt._seconds = x;
		} else if (a.size() > 1 && a[0] == '-') {
			return "unknown option \"" + a + "\"";
		} else {
			files.push_back(a);
		}
	}
	if (edit) {
		// The editor checks its files even with --help.
		err = state_override_refusal(opt, program_opt, bank_opt);
		if (!err.empty()) {
			return err;
		}
		if (files.size() > 1) {
			return "give at most one input file";
		}
		if (!files.empty()) {
			opt._input = files[0];
		}
		if (!opt._out.empty() && opt._input.empty()) {
			return "--out writes the input as processed: give an input file";
		}
		return opt._out.empty() ? std::string() : output_name_refusal(opt._out);
	}
	if (opt._help || opt._version) {
		return std::string();
	}
	err = state_override_refusal(opt, program_opt, bank_opt);
	if (!err.empty()) {
		return err;
	}
	if (!opt._snapshot.empty()) {
		std::string ext = (opt._snapshot.size() >= 4) ? opt._snapshot.substr(opt._snapshot.size() - 4) : "";
		for (char& c : ext) {
			c = char(std::tolower(static_cast<unsigned char>(c)));
		}
		if (ext != ".png") {
			return "the snapshot is a PNG picture: give a name ending in \".png\", not \"" + opt._snapshot + "\"";
		}
	}
	if (opt._list_programs || opt._list_params) {
		if (!files.empty()) {
			return "--list-programs and --list-params take no audio files";
		}
		if (!opt._snapshot.empty()) {
			return "--snapshot shows the editor after a render: give an input and an output file";
		}
		return std::string();
	}
	if (files.size() != 2) {
		return "give one input and one output file";
	}
	opt._input = files[0];
	opt._output = files[1];
	// The name's ending and --format must not say two things.
	const std::string by_name = format_name_of_path(opt._output);
	if (!opt._format.empty() && !by_name.empty() && by_name != opt._format) {
		const char* const named_as = (by_name == "wav") ? "a WAV" : (by_name == "aiff") ? "an AIFF"
		                                                                                : "a FLAC";
		return "the output \"" + opt._output + "\" is named as " + named_as + " file but --format asks for " + opt._format;
	}
	// A name of a format not written by name cannot agree with any --format.
	const std::string other = other_audio_format_of_path(opt._output);
	if (!opt._format.empty() && !other.empty()) {
		return "the output \"" + opt._output + "\" is named as " + other + " file but --format asks for " + opt._format;
	}
	// Told before the input is read (it may be an endless pipe); a name that depends on the
	// input's format is checked once its header is read.
	return output_name_refusal(opt._output);
}

}  // namespace render
