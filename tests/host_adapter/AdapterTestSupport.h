// Shared set-up of the host adapter's tests: a private home folder per test (so each test has its
// own log file, key store and Library folders), the log file's lines, and chunk helpers.
#pragma once

#include "host/standin_host/BundleHost.h"
#include "support/TestHome.h"

#include <string>
#include <vector>

namespace adapter_test {

// A fresh folder for VORTIGAN_HOME, with the local Library folder (and the audio components
// folder) made when asked.
using testsupport::TestHome;

// The messages of the log file, one per line, in order, each as "LEVEL message" (INFO, ERROR,
// WARNING ...).
std::vector<std::string> read_log_messages(const std::string& path);
// The same lines with the function text each was written with.
struct LogRecord {
	std::string level;
	std::string message;
	std::string function;
};
std::vector<LogRecord> read_log_records(const std::string& path);
// The instance start's own lines (its steps, the setup-menu lines and its failure lines) from
// the last "RtasMacProcess::EffectInit begin" of the log on, without the lines of the functions
// it calls.
std::vector<LogRecord> read_last_start_lines(const std::string& path);
// The function text the start's lines carry.
extern const char* const EFFECT_INIT_FUNCTION;
// Index of the first message at or after from that contains text; -1 when none.
int find_message(const std::vector<std::string>& log, const std::string& text, int from = 0);
int count_messages(const std::vector<std::string>& log, const std::string& text);
// True when every text is found, each after the one before.
bool has_in_order(const std::vector<std::string>& log, const std::vector<std::string>& text_arr,
                  std::string* missing = nullptr);

std::string fcc_text(OSType id);

}  // namespace adapter_test
