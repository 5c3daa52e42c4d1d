// The file-dialog user lives apart: the navigation stand-in's header and the window
// stand-in's do not go into one translation unit.
#include "cordovan_gui/CordGuiKit.h"

#include "platform/navigation/Navigation.h"

namespace cord_test {

// DialogUser ----------------------------------------------------------------------------------

DialogUser::DialogUser()
{
	standin::nav::clear_history();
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

std::vector<DialogUser::Seen> DialogUser::seen() const
{
	std::vector<Seen> out;
	for (const auto& req : standin::nav::history()) {
		out.push_back(Seen{req.title, req.start_folder, req.suggested_name});
	}
	return out;
}

}  // namespace cord_test
