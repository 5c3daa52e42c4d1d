// Answers every message box while it lives: presses a button (0: OK or Yes, 1: Cancel or No,
// -1: Return, which takes the default button) and reads back the title and text of the boxes
// shown meanwhile (from the message box's log line). Link `test_support_boxes`.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class BoxUser {
public:
	static constexpr int RETURN = -1;

	explicit BoxUser(int answer_arg = 0);
	~BoxUser();
	BoxUser(const BoxUser&) = delete;
	BoxUser& operator=(const BoxUser&) = delete;

	struct Box {
		std::string title;
		std::string text;
	};
	std::vector<Box> boxes() const;

	int answer = 0;

private:
	class Impl;
	std::unique_ptr<Impl> _impl;
};

}  // namespace testsupport
