/*
 * Offers small system services: a monotonic time in seconds, opening a URL through Internet
 * Config, a sleep with a bounded length and an error text.
 */
#include "lib/sys/fnc.h"

#include "lib/quarnel/odbg/Log.h"
#include "platform/internetconfig/InternetConfig.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace sys {

double get_time_stamp()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	const uint64_t ns = uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
	return double(ns) * 1e-9;
}

int32_t open_url(const char* url)
{
	if (url == nullptr) return paramErr;
	QLOG_INFO("open_url %1%", url);
	ICInstance inst = nullptr;
	OSStatus err = ICStart(&inst, make_fcc("????"));
	if (err != noErr) return err;
	long start = 0;
	long end = long(std::strlen(url));
	Str255 hint = {0};
	err = ICLaunchURL(inst, hint, url, end, &start, &end);
	ICStop(inst);
	return err;
}

void sleep(float seconds)
{
	double us = double(seconds) * 1e6;
	// Written as a negation so that NaN, like a negative time, becomes 0.
	if (!(us > 0)) us = 0;
	// Keeps the conversion to uint32_t in range; the longest sleep is about 4295 seconds.
	if (us > 4294967295.0) us = 4294967295.0;
	::usleep(useconds_t(uint32_t(us)));
}

void print_system_error(char* buf, int32_t err)
{
	std::sprintf(buf, "erreur macintosh numero %ld", long(err));
}

void print_debug_msg(const char*)
{
}

}  // namespace sys
