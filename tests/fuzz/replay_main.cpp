// Replay driver for fuzz targets built without libFuzzer: runs the target once on no bytes,
// then once per file named on the command line (a folder stands for the files below it, in
// name order). Options in libFuzzer's form ("-runs=...") are ignored, so one command line
// serves both builds. A target reports a fault by crashing or aborting, as under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

void collect(const std::filesystem::path& p, std::vector<std::filesystem::path>& files)
{
	std::error_code ec;
	if (std::filesystem::is_directory(p, ec)) {
		std::vector<std::filesystem::path> below;
		for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec)) {
			if (e.is_regular_file(ec)) {
				below.push_back(e.path());
			}
		}
		std::sort(below.begin(), below.end());
		files.insert(files.end(), below.begin(), below.end());
	} else {
		files.push_back(p);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	if (LLVMFuzzerInitialize != nullptr) {
		LLVMFuzzerInitialize(&argc, &argv);
	}
	std::vector<std::filesystem::path> files;
	for (int i = 1; i < argc; ++i) {
		if (argv[i][0] != '-') {
			collect(argv[i], files);
		}
	}
	LLVMFuzzerTestOneInput(nullptr, 0);
	int failed = 0;
	for (const auto& f : files) {
		std::ifstream in(f, std::ios::binary);
		if (!in) {
			std::fprintf(stderr, "%s: cannot read\n", f.c_str());
			++failed;
			continue;
		}
		const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		// An exact-size copy, so that a read past the end shows under AddressSanitizer.
		std::vector<uint8_t> exact(bytes.begin(), bytes.end());
		LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
	}
	std::printf("replayed %zu input(s)\n", files.size() + 1);
	return failed == 0 ? 0 : 1;
}
