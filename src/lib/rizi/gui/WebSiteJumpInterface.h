// The product's supplier of the addresses the setup menu's web entries open.
#pragma once

#include <string>

namespace rizi {

class WebSiteJumpInterface {
public:
	enum Type : int {
		Type_HOME = 0,
		Type_INFO = 2,
		Type_UPDATE = 3,
		Type_PRESET = 4,
		Type_DOCUMENTATION = 5
	};

	virtual ~WebSiteJumpInterface() = default;

	// The complete address of the page.
	virtual const char* get_url(Type page) = 0;
	// The query text that selects the page on the maker's site; empty when none.
	virtual std::string get_specific_var(Type page);
};

}  // namespace rizi
