// Apart from BoxUser: the navigation stand-in's header and the window stand-in's do not go
// into one translation unit.
#include "support/DialogUser.h"

#include "platform/navigation/Navigation.h"

namespace testsupport {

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
	// Kind and path are captured by value, so the answer outlives the caller's arguments and
	// serves later dialogs until another call replaces it.
	standin::nav::set_responder([kind, path](const standin::nav::Request&) {
		standin::nav::Answer a;
		a.choice = (kind == CHOOSE)   ? standin::nav::Answer::CHOOSE
		           : (kind == CANCEL) ? standin::nav::Answer::CANCEL
		                              : standin::nav::Answer::INVALID_REPLY;
		a.path = path;
		return a;
	});
}

std::vector<DialogUser::Seen> DialogUser::seen() const
{
	std::vector<Seen> out;
	for (const auto& req : standin::nav::history()) {
		// The fields are copied, so the list stays valid after the history is cleared.
		out.push_back(Seen{req.title, req.start_folder, req.suggested_name});
	}
	return out;
}

std::vector<std::string> DialogUser::titles() const
{
	std::vector<std::string> out;
	for (const auto& req : standin::nav::history()) {
		out.push_back(req.title);
	}
	return out;
}

}  // namespace testsupport
