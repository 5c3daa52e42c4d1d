// Answers the stand-in's file dialogs while it lives: a chosen path, a cancel (the answer until
// another is set), or an invalid reply; and lists the dialogs shown. Link `test_support_boxes`.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class DialogUser {
public:
	enum Kind { CHOOSE,
		        CANCEL,
		        INVALID };

	DialogUser();
	~DialogUser();
	DialogUser(const DialogUser&) = delete;
	DialogUser& operator=(const DialogUser&) = delete;

	void answer(Kind kind, const std::string& path = std::string());

	struct Seen {
		std::string title;
		std::string start_folder;
		std::string suggested_name;
	};
	std::vector<Seen> seen() const;
	// The titles of the dialogs shown.
	std::vector<std::string> titles() const;
};

}  // namespace testsupport
