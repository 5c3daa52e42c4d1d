#include "lib/quarnel/svnrev/SvnRev.h"

#include <cstdio>

#ifndef QUARNEL_REVISION_NUMBER
#define QUARNEL_REVISION_NUMBER 0
#endif

#define QUARNEL_STR2(x) #x
#define QUARNEL_STR(x) QUARNEL_STR2(x)

namespace quarnel {
namespace svnrev {

SvnRev::SvnRev()
{
	parse_stamp(_rev_nbr, _rev_nbr_str, get_build_stamp());
}

const char* SvnRev::get_build_stamp()
{
	return "$Revision: " QUARNEL_STR(QUARNEL_REVISION_NUMBER) " $";
}

void SvnRev::parse_stamp(long& nbr, std::string& nbr_str, const char* stamp)
{
	nbr = -1;
	nbr_str = "error";
	char word[16];
	long val = 0;
	// The text fields are bounded to the buffer: a long word fails the scan instead of
	// overrunning it.
	if (std::sscanf(stamp, "%15s %ld %15s", word, &val, word) == 3) {
		char txt[32];
		std::snprintf(txt, sizeof(txt), "%ld", val);
		nbr = val;
		nbr_str = txt;
	}
}

}  // namespace svnrev
}  // namespace quarnel
