// Damaged chunks through the adapter's SetChunk, as the host hands them over: a result code,
// never a crash, and a refused chunk changes nothing (the saved state stays byte for byte).

#include "host/standin_host/BundleHost.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/rtas/ProcessGroup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

CProcessGroupInterface* start_product(IPlugInHost* host)
{
	return PlugInLib_StartPlugIn(host, &CProcessGroup::CreateProcessGroup);
}

struct Plugin {
	rizihost::BundleHost host;
	rizihost::HostInstance* inst = nullptr;
	rizihost::HostChunk baseline;

	Plugin()
	{
		// The plug-in finds its bundle (and so its resources) by identifier.
		CFStringRef path = CFStringCreateWithCString(nullptr, VORTIGAN_BUNDLE, kCFStringEncodingUTF8);
		CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
		CFBundleCreate(nullptr, url);
		CFRelease(url);
		CFRelease(path);
		if (!host.start(&start_product)) {
			std::fprintf(stderr, "fuzz_chunk: the plug-in did not start\n");
			std::abort();
		}
		inst = host.create_instance(host.find_effect_type(make_plugin_fcc("ssRT")), 44100);
		if (inst == nullptr || inst->save_chunk(make_plugin_fcc("QVOC"), baseline) != 0) {
			std::fprintf(stderr, "fuzz_chunk: no instance, or its state could not be read\n");
			std::abort();
		}
	}
};

Plugin& use_plugin()
{
	static Plugin* plugin = new Plugin;  // kept to the end: the fuzzer exits without unwinding
	return *plugin;
}

// A finding: says which check failed, then stops as a fuzz target must.
[[noreturn]] void fail(const char* what)
{
	std::fprintf(stderr, "fuzz_chunk: %s\n", what);
	std::abort();
}

uint32_t read_be32(const uint8_t* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1u << 20)) {
		return 0;
	}
	Plugin& p = use_plugin();
	static const char* const code_arr[4] = {"QVOC", "QVPS", "QVPB", "QVBK"};
	const OSType id = make_plugin_fcc(code_arr[data[0] & 3]);
	const bool size_flag = (data[0] & 4) != 0 && size >= 5;
	const uint8_t* payload = data + 1 + (size_flag ? 4 : 0);
	const int32_t payload_size = int32_t(size - 1 - (size_flag ? 4 : 0));
	rizihost::HostChunk chunk = rizihost::HostInstance::make_chunk(id, payload, payload_size, make_plugin_fcc("Kzwt"), 123);
	if (size_flag) {
		const int64_t field = int64_t(kSFicPlugInChunkHeaderSize) + int64_t(read_be32(data + 1) % uint32_t(payload_size + 1));
		chunk.use()->fSize = int32_t(field);
	}
	p.host.clear_control_log();
	const ComponentResult ret = p.inst->restore_chunk(id, chunk);
	rizihost::HostChunk after;
	if (p.inst->save_chunk(make_plugin_fcc("QVOC"), after) != 0) {
		fail("the state could not be read after a restore");
	}
	if (ret != 0) {
		// Refused: nothing changed.
		if (after.use()->fSize != p.baseline.use()->fSize
		    || std::memcmp(after.use_payload(), p.baseline.use_payload(), size_t(after.get_payload_size())) != 0) {
			fail("a refused chunk changed the state");
		}
	} else if (p.inst->restore_chunk(make_plugin_fcc("QVOC"), p.baseline) != 0) {
		// Accepted: back to the baseline for the next input.
		fail("the baseline state was refused");
	}
	return 0;
}
