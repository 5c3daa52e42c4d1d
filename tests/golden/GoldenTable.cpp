/*
 * Keeps reference results as text rows in one data folder and turns floats into text that can be
 * compared exactly. A test formats its numbers with the fmt and hash helpers, then either hands
 * the rows to write_table or looks them up in what read_table returns. Both build the path through
 * table_path, so they meet at the same file.
 */
#include "golden/GoldenTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef VORTIGAN_GOLDEN_DIR
#error "VORTIGAN_GOLDEN_DIR must name tests/golden/data"
#endif

namespace golden {

bool is_update_mode()
{
	const char* v = std::getenv("VORTIGAN_UPDATE_GOLDEN");
	return v != nullptr && std::strcmp(v, "1") == 0;
}

std::string table_path(const std::string& name)
{
	return std::string(VORTIGAN_GOLDEN_DIR) + "/" + name;
}

std::map<std::string, std::string> read_table(const std::string& name)
{
	std::map<std::string, std::string> rows;
	std::ifstream in(table_path(name));
	std::string line;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		// Only the first space separates: "k a b" gives key "k" and rest "a b", so a key must not
		// contain a space.
		const size_t sp = line.find(' ');
		if (sp == std::string::npos) {
			rows[line] = std::string();
		} else {
			rows[line.substr(0, sp)] = line.substr(sp + 1);
		}
	}
	return rows;
}

bool write_table(const std::string& name, const std::vector<std::string>& header,
                 const std::vector<std::pair<std::string, std::string>>& rows)
{
	const std::string path = table_path(name);
	// The rows go to a temporary file beside the table, so a failed write leaves the old table
	// whole.
	const std::string tmp = path + ".tmp";
	{
		std::ofstream out(tmp, std::ios::trunc);
		if (!out) {
			return false;
		}
		for (const std::string& h : header) {
			out << "# " << h << "\n";
		}
		for (const auto& r : rows) {
			out << r.first << " " << r.second << "\n";
		}
		if (!out.flush()) {
			return false;
		}
	}
	return std::rename(tmp.c_str(), path.c_str()) == 0;
}

uint64_t hash_bits(const float* data, size_t n)
{
	uint64_t h = 1469598103934665603ull;
	for (size_t i = 0; i < n; ++i) {
		uint32_t bits = 0;
		std::memcpy(&bits, &data[i], sizeof(bits));
		// Shifting takes the low byte first whatever the machine's byte order.
		for (int b = 0; b < 4; ++b) {
			h ^= (bits >> (8 * b)) & 0xFFu;
			h *= 1099511628211ull;
		}
	}
	return h;
}

std::string fmt_float(float v)
{
	char txt[32];
	std::snprintf(txt, sizeof(txt), "%.9g", double(v));
	return txt;
}

std::string fmt_hex64(uint64_t v)
{
	char txt[32];
	std::snprintf(txt, sizeof(txt), "%016llx", static_cast<unsigned long long>(v));
	return txt;
}

std::vector<std::string> split_words(const std::string& line)
{
	std::vector<std::string> w;
	std::istringstream in(line);
	std::string s;
	while (in >> s) {
		w.push_back(s);
	}
	return w;
}

}  // namespace golden
