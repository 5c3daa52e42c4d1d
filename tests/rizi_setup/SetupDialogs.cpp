// Kept apart from the kit's window helpers: the navigation and window stand-ins' headers
// cannot share one translation unit.
#include "rizi_setup/SetupTestKit.h"

#include "platform/navigation/Navigation.h"

namespace setup_test {

// DialogUser ----------------------------------------------------------------------------------

DialogUser::DialogUser()
{
	standin::nav::clear_history();
	answer(CANCEL);
}

DialogUser::~DialogUser()
{
	standin::nav::set_responder(nullptr);
}

void DialogUser::answer(Kind kind, const std::string& path)
{
	standin::nav::set_responder([kind, path](const standin::nav::Request&) {
		standin::nav::Answer a;
		a.choice = (kind == CHOOSE) ? standin::nav::Answer::CHOOSE
		         : (kind == CANCEL) ? standin::nav::Answer::CANCEL
		                            : standin::nav::Answer::INVALID_REPLY;
		a.path = path;
		return a;
	});
}

std::vector<std::string> DialogUser::titles() const
{
	std::vector<std::string> out;
	for (const auto& req : standin::nav::history()) {
		out.push_back(req.title);
	}
	return out;
}

}  // namespace setup_test
