/*
 * Turns the text source of the preset banks into filled program banks, one line at a time. The
 * parser is either outside a program, where it accepts "bank" and "program" lines, or inside one,
 * where it accepts assignments until "end". A program is built in a local slot, starting from the
 * layout's defaults, and is appended to the newest bank only at its "end". The first error stops
 * the work with a message, and the banks read up to then remain stored, so the result is to be
 * used only after a true return.
 */
#include "PresetSource.h"

#include "ProgramLayout.h"
#include "effect/dsp/PresetChunk.h"
#include "effect/dsp/VortiganBankConverter.h"
#include "lib/rizi/ProgramSlot.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
	return s.substr(b, e - b);
}

// The word must be followed by white space or the end of the line, so "bankrupt" does not count as
// "bank". rest is changed only when the word matches, and is empty if nothing follows it.
bool starts_with_word(const std::string& line, const std::string& word, std::string& rest)
{
	if (line.compare(0, word.size(), word) != 0) {
		return false;
	}
	if (line.size() == word.size()) {
		rest.clear();
		return true;
	}
	if (!std::isspace(static_cast<unsigned char>(line[word.size()]))) {
		return false;
	}
	rest = trim(line.substr(word.size()));
	return true;
}

bool is_bank_name(const std::string& name)
{
	if (name.empty()) {
		return false;
	}
	for (char c : name) {
		if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_')) {
			return false;
		}
	}
	return true;
}

}  // namespace

bool PresetSource::parse_file(const std::string& path, std::string& err)
{
	// Opened in binary, so line ends arrive unchanged; the carriage return of a CR LF pair is
	// removed later by trim().
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		err = path + ": cannot open";
		return false;
	}
	std::ostringstream ss;
	ss << in.rdbuf();
	return parse(ss.str(), path, err);
}

bool PresetSource::parse(const std::string& text, const std::string& file_name, std::string& err)
{
	_bank_arr.clear();
	VortiganBankConverter converter;
	std::istringstream in(text);
	std::string raw;
	int line_nbr = 0;
	bool in_prog_flag = false;
	rizi::ProgramSlot prog;
	std::vector<bool> set_arr;

	auto fail = [&](const std::string& why) {
		err = file_name + ":" + std::to_string(line_nbr) + ": " + why;
		return false;
	};
	// A bank's size is known only once the next one starts or the text ends, so this runs at both
	// points. It also passes when there is no bank yet, which lets the first "bank" line through.
	auto bank_done = [&]() -> bool {
		if (!_bank_arr.empty() && _bank_arr.back()._bank.get_nbr_prog() != NBR_PROG) {
			return fail("bank \"" + _bank_arr.back()._name + "\" holds "
			            + std::to_string(_bank_arr.back()._bank.get_nbr_prog()) + " programs, not 12");
		}
		return true;
	};

	while (std::getline(in, raw)) {
		++line_nbr;
		// The cut is made before anything else is looked at, so a # cannot appear in a name or a
		// value.
		const size_t hash = raw.find('#');
		const std::string line = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
		if (line.empty()) {
			continue;
		}
		std::string rest;
		if (!in_prog_flag && starts_with_word(line, "bank", rest)) {
			if (!bank_done()) {
				return false;
			}
			if (!is_bank_name(rest)) {
				return fail("bank name \"" + rest + "\": use lower-case letters, digits and _");
			}
			for (const auto& b : _bank_arr) {
				if (b._name == rest) {
					return fail("bank \"" + rest + "\" given twice");
				}
			}
			_bank_arr.push_back(SourceBank());
			_bank_arr.back()._name = rest;
			// The count starts at zero because each "end" appends at the current count.
			_bank_arr.back()._bank.set_nbr_prog(0);
		} else if (!in_prog_flag && starts_with_word(line, "program", rest)) {
			if (_bank_arr.empty()) {
				return fail("program outside a bank");
			}
			if (rest.empty() || rest.size() > size_t(rizi::ProgramSlot::NAME_SIZE - 1)) {
				return fail("program name must have 1 to 63 characters");
			}
			prog = rizi::ProgramSlot();
			prog.set_name(rest);
			_layout.fill_defaults(prog);
			// Marks which parameters this program has set itself. Defaults do not count, so a
			// second assignment can be told from the first.
			set_arr.assign(size_t(_layout.get_nbr_param()), false);
			in_prog_flag = true;
		} else if (in_prog_flag && line == "end") {
			// The chunk is written only here, when all values are in the slot, and after the slot
			// has been given room for the largest chunk.
			prog.set_extra_byte_size(PresetChunk::get_max_size());
			converter.write_chunk_v0(prog);
			rizi::BankManager& bank = _bank_arr.back()._bank;
			const int index = bank.get_nbr_prog();
			bank.set_nbr_prog(index + 1);
			bank[index] = prog;
			in_prog_flag = false;
		} else if (in_prog_flag) {
			// The first = separates name and value, so a value may contain another one but a name
			// may not.
			const size_t eq = line.find('=');
			if (eq == std::string::npos) {
				return fail("expected \"Parameter Name = value\" or \"end\"");
			}
			const std::string name = trim(line.substr(0, eq));
			const std::string val = trim(line.substr(eq + 1));
			const int index = _layout.find(name);
			if (index < 0) {
				return fail("no parameter named \"" + name + "\"");
			}
			// A chosen program applies only its morphable parameters: a value for any other
			// would be stored in the bank and never heard.
			if (!_layout.use_param(index).is_morphable()) {
				return fail("\"" + name + "\" is not applied when the program is chosen; leave it out");
			}
			if (set_arr[size_t(index)]) {
				return fail("\"" + name + "\" set twice in one program");
			}
			float val_norm = 0;
			if (!_layout.scan(index, val, val_norm)) {
				return fail("\"" + val + "\" is not a value of \"" + name + "\"");
			}
			prog[index] = val_norm;
			set_arr[size_t(index)] = true;
		} else {
			return fail("expected \"bank name\" or \"program name\"");
		}
	}
	// Inside a program, a line starting with "bank" or "program" is read as an assignment, so a
	// forgotten "end" is often reported there; this catches one missing at the end of the text.
	if (in_prog_flag) {
		return fail("program \"" + std::string(prog.get_name()) + "\" has no \"end\"");
	}
	if (_bank_arr.empty()) {
		return fail("no bank");
	}
	return bank_done();
}
