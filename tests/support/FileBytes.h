// A file's bytes, read whole; empty when it cannot be read.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Read in large pieces: a byte at a time, files of many MiB cost minutes in a sanitized build,
// whose test files are not optimised.
inline std::vector<uint8_t> file_bytes(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	std::vector<uint8_t> bytes;
	size_t have = 0;
	while (f) {
		bytes.resize(have + (size_t(1) << 20));
		f.read(reinterpret_cast<char*>(bytes.data() + have), std::streamsize(size_t(1) << 20));
		have += size_t(f.gcount());
	}
	bytes.resize(have);
	return bytes;
}

}  // namespace testsupport
