// The addresses of the maker's web pages that the setup menu's entries open: the site's jump
// page with the product, its version and the page's query. Built from constants only, so no
// outside text can reach the address that is handed to the browser.
#pragma once

#include "lib/rizi/gui/WebSiteJumpInterface.h"

#include <string>

class WebSiteJump : public rizi::WebSiteJumpInterface {
public:
	static const char SITE_0[];
	static const long PRODUCT_ID = 142;
	static const int VERSION = 291;

	WebSiteJump() = default;

	// Valid until the next call, which overwrites it.
	const char* get_url(Type page) override;

private:
	std::string _url;
};
