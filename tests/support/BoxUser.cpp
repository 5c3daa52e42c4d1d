#include "support/BoxUser.h"

#include "sys/LogCapture.h"

#include "platform/windows/MacWindows.h"

namespace testsupport {

class BoxUser::Impl {
public:
	sys_test::LogCapture log;
};

BoxUser::BoxUser(int answer_arg)
: answer(answer_arg)
, _impl(new Impl)
{
	standin::windows::clear_events();
	standin::windows::set_responder([this](WindowRef) {
		// Points inside the box's first and second buttons.
		if (answer == 0) {
			standin::windows::post_click(Point{215, 378});
		} else if (answer == 1) {
			standin::windows::post_click(Point{215, 277});
		} else {
			standin::windows::post_key('\r');
		}
	});
}

BoxUser::~BoxUser()
{
	// The responder holds this object's address, so it must go before the object does.
	standin::windows::set_responder(nullptr);
	standin::windows::clear_events();
}

std::vector<BoxUser::Box> BoxUser::boxes() const
{
	static const std::string prefix = "SimpleMessageBoxImpl::do_ask '";
	static const std::string sep = "' | '";
	std::vector<Box> out;
	for (const auto& line : _impl->log.get()) {
		if (line.msg.compare(0, prefix.size(), prefix) != 0) {
			continue;
		}
		const size_t pos = line.msg.find(sep, prefix.size());
		if (pos == std::string::npos || line.msg.size() < pos + sep.size() + 1) {
			continue;
		}
		Box box;
		box.title = line.msg.substr(prefix.size(), pos - prefix.size());
		// Drops the closing quote: a rest of A' | 'B' gives title A and text B.
		box.text = line.msg.substr(pos + sep.size(), line.msg.size() - pos - sep.size() - 1);
		out.push_back(box);
	}
	return out;
}

}  // namespace testsupport
