// A short message in a small modal window with one or two buttons.
#pragma once

#include <string>

namespace sys {

class SimpleMessageBox {
public:
	enum Type {
		Type_OK = 0,
		Type_OK_CANCEL,
		Type_YES_NO
	};

	// The index of the chosen button: 0 for the first (OK or Yes), 1 for the second.
	// Throws std::runtime_error when a picture of the box cannot be had.
	static int ask(const std::string& title, const std::string& text, Type type, int default_button);
};

}  // namespace sys
