// Names for parameterised test cases, so that ctest lists and reports each case by what it
// checks rather than as a dump of its bytes. Use in INSTANTIATE_TEST_SUITE_P's name generator:
//   [](const auto& info) { return testsupport::case_name(info.param.what); }
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

namespace testsupport {

// A valid case name made of text: letters and digits stay; '-' reads "minus", '+' "plus",
// '.' "p", '/' "over"; anything else becomes '_'. An empty text is "empty".
inline std::string case_name(const std::string& text)
{
	std::string n;
	for (const char ch : text) {
		const unsigned char c = static_cast<unsigned char>(ch);
		if (std::isalnum(c) != 0) {
			n += ch;
		} else if (ch == '-') {
			n += "minus";
		} else if (ch == '+') {
			n += "plus";
		} else if (ch == '.') {
			n += "p";
		} else if (ch == '/') {
			n += "over";
		} else {
			n += '_';
		}
	}
	return n.empty() ? std::string("empty") : n;
}

// A number as a name part: 0.25 -> "0p25", -1e-05 -> "minus1eminus05".
inline std::string case_name(double v)
{
	char txt[32];
	std::snprintf(txt, sizeof(txt), "%g", v);
	return case_name(std::string(txt));
}

}  // namespace testsupport
