/*
 * Checks an address, finds xdg-open and starts it detached, then notes the address in a
 * process-wide record. Each failure returns before the record is touched, so it holds only
 * addresses whose opener started. An instance is just an allocated token: ICStart creates it,
 * launching merely requires it to be non-null, and ICStop deletes it.
 */
#include "platform/internetconfig/InternetConfig.h"

#include "platform/files/Programs.h"
#include "platform/logging/Logging.h"

#include <cstring>
#include <mutex>

struct OpaqueICInstance {
	OSType signature;
};

namespace {

// Guards the vector behind record(); hold it for as long as the returned reference is used.
std::mutex g_lock;
std::vector<std::string>& record()
{
	static std::vector<std::string> r;
	return r;
}

}  // namespace

OSStatus ICStart(ICInstance* inst, OSType signature)
{
	if (inst == nullptr) return paramErr;
	*inst = new OpaqueICInstance{signature};
	return noErr;
}

OSStatus ICStop(ICInstance inst)
{
	if (inst == nullptr) return paramErr;
	delete inst;
	return noErr;
}

OSStatus ICLaunchURL(ICInstance inst, ConstStr255Param, const char* data, long len, long* selStart, long* selEnd)
{
	if (inst == nullptr || data == nullptr || selStart == nullptr || selEnd == nullptr) return paramErr;
	// The selection is half-open and must lie within len: 1 and 4 on "<abc>" pick "abc". Both
	// offsets are only read, never moved.
	if (*selStart < 0 || *selEnd < *selStart || *selEnd > len) return paramErr;
	const std::string url(data + *selStart, size_t(*selEnd - *selStart));
	if (url.empty()) return paramErr;
	// An argument vector holds C strings, so an embedded NUL would cut the address short.
	if (url[0] == '-' || url.find('\0') != std::string::npos) {
		PLATFORM_LOG_WARNING("Internet Config: '%s' is no address to open", url.c_str());
		return paramErr;
	}
	const std::string opener = standin::programs::find_on_path("xdg-open");
	if (opener.empty()) {
		PLATFORM_LOG_WARNING("Internet Config: no xdg-open on PATH; '%s' is not opened", url.c_str());
		return icPrefNotFoundErr;
	}
	const int err = standin::programs::start_detached(opener, {url});
	if (err != 0) {
		PLATFORM_LOG_WARNING("Internet Config: '%s' cannot be started: %s; '%s' is not opened", opener.c_str(),
		                     std::strerror(err), url.c_str());
		return icInternalErr;
	}
	PLATFORM_LOG_INFO("Internet Config: '%s' handed to '%s'", url.c_str(), opener.c_str());
	// Locked only now, so that other threads reading the record do not wait for the program start.
	std::lock_guard<std::mutex> g(g_lock);
	record().push_back(url);
	return noErr;
}

namespace standin {
namespace ic {

std::vector<std::string> launched_urls()
{
	std::lock_guard<std::mutex> g(g_lock);
	return record();
}

void clear_launched_urls()
{
	std::lock_guard<std::mutex> g(g_lock);
	record().clear();
}

}  // namespace ic
}  // namespace standin
