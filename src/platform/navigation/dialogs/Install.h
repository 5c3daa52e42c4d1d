// The system's file dialogs installed as the Navigation stand-in's responder (SystemDialogs.h),
// apart so that a window stand-in's translation unit can ask for them.
#pragma once

namespace standin {
namespace nav {
namespace dialogs {

// Installs the system's dialogs unless a responder is installed already.
void install();

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
