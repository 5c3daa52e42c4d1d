// Apart from the prompt window's tests: the navigation stand-in's header and the window
// stand-in's do not go into one translation unit.
#include "platform/navigation/Navigation.h"

namespace nav_dialogs_test {

void reset_responder() { standin::nav::set_responder(nullptr); }

}  // namespace nav_dialogs_test
