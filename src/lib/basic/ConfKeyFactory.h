// Reader of the configuration-key text form: cuts a text into tokens and builds a new tree.
#pragma once

#include "lib/basic/ConfKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace basic {

class ConfKeyFactory {
public:
	enum Err : int32_t {
		Err_NOT_A_KEY = -1015,
		Err_TEXT_MISSING = -1016,
		Err_LIST = -1017,
		Err_DATA_KEY = -1018,
		Err_SECTION = -1019,
		Err_TOKENIZER = -1020,
		Err_OPEN_QUOTE = -1021,
		Err_UNBALANCED_CLOSE = -1022,
		Err_UNCLOSED_BRACE = -1023,
		Err_UNKNOWN_KIND = -1024
	};

	// Sections and lists nested deeper than this are refused, so that a crafted file cannot
	// exhaust the stack of the reader.
	static const int32_t MAX_DEPTH = 256;

	virtual ~ConfKeyFactory() = default;

	static ConfKeyFactory& get_instance();

	// A new tree (the caller owns it) or null. The tree is also returned when reading failed
	// part-way; get_last_error() tells.
	ConfKeyInterface* create_key(const std::string& text);
	int32_t get_last_error() const { return _last_error; }

	int32_t read_lexemes(const std::string& text);
	ConfKeyInterface* create_and_identify_key(int32_t pos) const;
	ConfKeyContentInterface* create_and_identify_content(int32_t pos) const;
	int32_t read_key(ConfKeyInterface* key, int32_t& pos);
	int32_t read_key_data(ConfKeyData& key, int32_t& pos);
	int32_t read_key_multi(ConfKeyMulti& key, int32_t& pos);
	int32_t read_content(ConfKeyContentInterface* content, int32_t& pos);
	int32_t read_content_multi(ConfKeyContentMulti& content, int32_t& pos);
	int32_t read_content_string(ConfKeyContentString& content, int32_t& pos);

	const std::vector<std::string>& use_tokens() const { return _token_list; }

private:
	int32_t remaining(int32_t pos) const { return int32_t(_token_list.size()) - pos; }
	bool is_token(int32_t pos, const char* t) const
	{
		return pos >= 0 && pos < int32_t(_token_list.size()) && _token_list[pos] == t;
	}

	std::vector<std::string> _token_list;
	int32_t _last_error = 0;
	int32_t _depth = 0;
};

}  // namespace basic
