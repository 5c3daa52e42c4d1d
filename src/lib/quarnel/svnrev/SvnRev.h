// Revision of this build, as shown in the About box.
//   long nbr = quarnel::svnrev::SvnRev::use_instance().get_rev_nbr();
#pragma once

#include "lib/quarnel/util/SingletonBase.h"

#include <string>

namespace quarnel {
namespace svnrev {

class SvnRev : public util::SingletonBase<SvnRev> {
public:
	SvnRev();

	long get_rev_nbr() const { return _rev_nbr; }
	const std::string& get_rev_nbr_str() const { return _rev_nbr_str; }

	// The build stamp, "$Revision: <number> $".
	static const char* get_build_stamp();
	// Reads a stamp of that form; -1 and "error" when it does not scan.
	static void parse_stamp(long& nbr, std::string& nbr_str, const char* stamp);

private:
	long _rev_nbr;
	std::string _rev_nbr_str;
};

}  // namespace svnrev
}  // namespace quarnel
