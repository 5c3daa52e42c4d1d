#include "lib/rizi/MidiMgr.h"

namespace rizi {

int MidiMgr::save_settings(basic::ConfKeyMulti& /*root*/)
{
	return 0;
}

int MidiMgr::load_settings(const basic::ConfKeyMulti& /*root*/)
{
	return 0;
}

}  // namespace rizi
