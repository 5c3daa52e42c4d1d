// Reads the readable source of the factory banks:
//
//   # a comment, to the end of the line
//   bank default_preset_bank
//   program Clean Slate
//     B1 Disto Type = 3x Harder
//     B1 Disto Gain = 12          (the text the editor's value box accepts)
//   end
//
// Every program starts from the default state. A bank holds exactly 12 programs.
#pragma once

#include "lib/rizi/BankManager.h"

#include <string>
#include <vector>

class ProgramLayout;

struct SourceBank {
	std::string _name;
	rizi::BankManager _bank;
};

class PresetSource {
public:
	enum { NBR_PROG = 12 };

	explicit PresetSource(const ProgramLayout& layout)
	: _layout(layout)
	{}

	// false with a message "file:line: reason" on the first error.
	bool parse(const std::string& text, const std::string& file_name, std::string& err);
	bool parse_file(const std::string& path, std::string& err);

	const std::vector<SourceBank>& use_banks() const { return _bank_arr; }

private:
	const ProgramLayout& _layout;
	std::vector<SourceBank> _bank_arr;
};
