/*
 * Joins the effect's version, at two decimals, and the build's revision in a fixed buffer that
 * snprintf cuts rather than overruns.
 */
#include "lib/rizi/VersionText.h"

#include "lib/quarnel/svnrev/SvnRev.h"
#include "lib/rizi/DspInterface.h"

#include <cstdio>

namespace rizi {

std::string version_text(const DspInterface* dsp_ptr)
{
	char txt[64];
	std::snprintf(txt, sizeof(txt), "%.2lf.%ld", (dsp_ptr != nullptr) ? dsp_ptr->get_property("plugin_version") : 0.0,
	              quarnel::svnrev::SvnRev::use_instance().get_rev_nbr());
	return txt;
}

}  // namespace rizi
