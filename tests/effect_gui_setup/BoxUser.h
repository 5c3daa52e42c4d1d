// Answers every message box with its default button while it lives, and reads back the title
// and text of the boxes shown meanwhile (from the message box's log line).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace setup_test {

class BoxUser
{
public:
	struct Box {
		std::string title;
		std::string text;
	};

	BoxUser();
	~BoxUser();
	BoxUser(const BoxUser&) = delete;
	BoxUser& operator=(const BoxUser&) = delete;

	std::vector<Box> boxes() const;

private:
	class Impl;
	std::unique_ptr<Impl> _impl;
};

}  // namespace setup_test
