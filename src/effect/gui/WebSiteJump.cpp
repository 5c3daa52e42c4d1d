/*
 * Builds a page's address in one string member: site root, jump path, product and version fields,
 * then the page's query unless empty.
 */
#include "effect/gui/WebSiteJump.h"

#include <cstdio>

const char WebSiteJump::SITE_0[] = "https://www.quarnel.com/";

const char* WebSiteJump::get_url(Type page)
{
	char txt[64];
	std::snprintf(txt, sizeof(txt), "productid=%ld&version=%d", PRODUCT_ID, VERSION);
	_url = SITE_0;
	_url += "jump.php?type=product&";
	_url += txt;
	const std::string query = get_specific_var(page);
	if (!query.empty()) {
		_url += "&";
		_url += query;
	}
	return _url.c_str();
}
