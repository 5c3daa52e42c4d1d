// Stored reference outputs ("golden" tables) in tests/golden/data: one text line per case,
// "<key> <fields...>". A test computes the same lines and compares them with the stored ones.
//
// The tables change only on purpose: with VORTIGAN_UPDATE_GOLDEN=1 in the environment, a test
// writes what it computed into the repository instead of comparing (and passes); review the
// difference with git diff before committing it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace golden {

// True when VORTIGAN_UPDATE_GOLDEN=1.
bool is_update_mode();

// Full path of a table file in the repository's data folder.
std::string table_path(const std::string& name);

// Key -> rest of the line; empty when the file is missing. Lines starting with '#' are comments.
std::map<std::string, std::string> read_table(const std::string& name);

// Writes the header comment lines (each given without "# ") and "<key> <rest>" lines.
// Returns false when the file cannot be written.
bool write_table(const std::string& name, const std::vector<std::string>& header,
                 const std::vector<std::pair<std::string, std::string>>& rows);

// FNV-1a over the bits of the samples: any change of any bit changes it.
uint64_t hash_bits(const float* data, size_t n);

// A float written so that it reads back to the same bits ("%.9g").
std::string fmt_float(float v);
std::string fmt_hex64(uint64_t v);

// Splits a line into its space-separated words.
std::vector<std::string> split_words(const std::string& line);

}  // namespace golden
