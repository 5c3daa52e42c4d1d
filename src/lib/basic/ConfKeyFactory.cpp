/*
 * Turns configuration text into a key tree in two passes: read_lexemes cuts the text into
 * _token_list, then a recursive descent walks that list by index. The create_and_identify methods
 * only look ahead from a position to choose a node class; the read methods fill the node and
 * advance pos past what they consumed. Tokens, depth and last error live in the one shared
 * instance, so a create_key call overwrites the previous call's state and calls must not overlap.
 */
#include "lib/basic/ConfKeyFactory.h"

#include "lib/basic/fnc.h"

#include <memory>

namespace basic {

namespace {

// Keeps the reader's nesting depth for the duration of one section or list.
class DepthGuard {
public:
	explicit DepthGuard(int32_t& depth)
	: _depth(depth)
	{
		++_depth;
	}
	// Runs on early error returns too, so sibling sections start from the same depth.
	~DepthGuard() { --_depth; }
	DepthGuard(const DepthGuard&) = delete;
	DepthGuard& operator=(const DepthGuard&) = delete;
private:
	int32_t& _depth;
};

}  // namespace

ConfKeyFactory& ConfKeyFactory::get_instance()
{
	static ConfKeyFactory instance;
	return instance;
}

int32_t ConfKeyFactory::read_lexemes(const std::string& text)
{
	_token_list.clear();
	int32_t depth = 0;
	int32_t err = 0;
	size_t start = 0;
	const size_t len = text.size();
	std::string work;
	while (start < len && err == 0) {
		size_t end = text.find('\n', start);
		end = (end == std::string::npos) ? len : end + 1;
		work.clear();
		// Reset per line: a quote must close on the line that opens it.
		bool in_quote = false;
		for (size_t i = start; i < end; ++i) {
			const char c = text[i];
			if (c == '"') {
				in_quote = !in_quote;
				work += c;
			} else if (in_quote) {
				work += c;
			} else if (c == '/' && i + 1 < end && text[i + 1] == '/') {
				break;
			} else if (c == '{' || c == '}' || c == '=') {
				if (c == '{') {
					++depth;
				} else if (c == '}') {
					--depth;
					if (depth < 0) {
						err = Err_UNBALANCED_CLOSE;
					}
				}
				// The padding splits off symbols written tight: a={b} becomes a = { b }.
				work += ' ';
				work += c;
				work += ' ';
			} else {
				work += c;
			}
		}
		if (in_quote) {
			err = Err_OPEN_QUOTE;
		} else if (err == 0) {
			parse_line(_token_list, work.c_str(), " \n\t\b\v");
		}
		start = end;
	}
	// Checked only after the last line, since a brace may close on a later one.
	if (err == 0 && depth > 0) {
		err = Err_UNCLOSED_BRACE;
	}
	return err;
}

ConfKeyInterface* ConfKeyFactory::create_and_identify_key(int32_t pos) const
{
	const int32_t r = remaining(pos);
	if (r < 3 || !is_token(pos + 1, "=") || is_token(pos, "=") || is_token(pos + 2, "=")) {
		return nullptr;
	}
	// A damaged file may hold names a key cannot take ('/' separates key paths): not a key,
	// rather than the key constructor's exception.
	if (!ConfKeyInterface::check_name(_token_list[pos])) {
		return nullptr;
	}
	// Only an = after the first inner token makes a section: a = { b = 1 } is one, while a = { b c
	// } and the empty a = { } are data keys holding a list.
	if (r > 4 && is_token(pos + 2, "{") && is_token(pos + 4, "=")) {
		return new ConfKeyMulti(_token_list[pos]);
	}
	return new ConfKeyData(_token_list[pos]);
}

ConfKeyContentInterface* ConfKeyFactory::create_and_identify_content(int32_t pos) const
{
	const int32_t r = remaining(pos);
	if (r < 1) {
		return nullptr;
	}
	if (!is_token(pos, "{")) {
		return new ConfKeyContentString;
	}
	if (r >= 2) {
		return new ConfKeyContentMulti;
	}
	return nullptr;
}

// A null key matches neither cast and gives Err_UNKNOWN_KIND, leaving pos alone.
int32_t ConfKeyFactory::read_key(ConfKeyInterface* key, int32_t& pos)
{
	if (ConfKeyMulti* m = dynamic_cast<ConfKeyMulti*>(key)) {
		return read_key_multi(*m, pos);
	}
	if (ConfKeyData* d = dynamic_cast<ConfKeyData*>(key)) {
		return read_key_data(*d, pos);
	}
	return Err_UNKNOWN_KIND;
}

int32_t ConfKeyFactory::read_key_data(ConfKeyData& key, int32_t& pos)
{
	const int32_t key_start = pos;
	pos += 2;
	if (remaining(key_start) < 3) {
		return Err_DATA_KEY;
	}
	std::unique_ptr<ConfKeyContentInterface> content(create_and_identify_content(pos));
	if (!content) {
		return Err_DATA_KEY;
	}
	const int32_t ret = read_content(content.get(), pos);
	// Set even after a failed read, so the key keeps the list items read before the failure.
	key.set_content(*content);
	return ret;
}

int32_t ConfKeyFactory::read_key_multi(ConfKeyMulti& key, int32_t& pos)
{
	DepthGuard guard(_depth);
	const int32_t key_start = pos;
	pos += 3;
	if (remaining(key_start) < 4 || _depth > MAX_DEPTH) {
		return Err_SECTION;
	}
	while (!is_token(pos, "}")) {
		// A child needs at least name, = and value, and the section's closing brace must follow:
		// four tokens.
		if (remaining(pos) < 4) {
			return Err_SECTION;
		}
		std::unique_ptr<ConfKeyInterface> child(create_and_identify_key(pos));
		if (!child) {
			return Err_SECTION;
		}
		const int32_t ret = read_key(child.get(), pos);
		if (ret != 0) {
			// The failing child is dropped; siblings already added stay in the key.
			return ret;
		}
		key.push_back(*child);
	}
	++pos;
	return 0;
}

int32_t ConfKeyFactory::read_content(ConfKeyContentInterface* content, int32_t& pos)
{
	if (ConfKeyContentMulti* m = dynamic_cast<ConfKeyContentMulti*>(content)) {
		return read_content_multi(*m, pos);
	}
	if (ConfKeyContentString* s = dynamic_cast<ConfKeyContentString*>(content)) {
		return read_content_string(*s, pos);
	}
	return Err_UNKNOWN_KIND;
}

int32_t ConfKeyFactory::read_content_multi(ConfKeyContentMulti& content, int32_t& pos)
{
	DepthGuard guard(_depth);
	// Sections and lists share one count, which already includes this list: level 256 is read, 257
	// refused.
	if (remaining(pos) < 2 || _depth > MAX_DEPTH) {
		++pos;
		return Err_LIST;
	}
	++pos;
	while (!is_token(pos, "}")) {
		if (remaining(pos) < 2) {
			return Err_LIST;
		}
		std::unique_ptr<ConfKeyContentInterface> item(create_and_identify_content(pos));
		if (!item) {
			return Err_LIST;
		}
		const int32_t ret = read_content(item.get(), pos);
		if (ret != 0) {
			return ret;
		}
		content.push_back(*item);
	}
	++pos;
	return 0;
}

int32_t ConfKeyFactory::read_content_string(ConfKeyContentString& content, int32_t& pos)
{
	if (remaining(pos) < 1) {
		return Err_TEXT_MISSING;
	}
	content.set_text(_token_list[pos]);
	++pos;
	return 0;
}

ConfKeyInterface* ConfKeyFactory::create_key(const std::string& text)
{
	_depth = 0;
	if (read_lexemes(text) != 0) {
		// Replaces the specific code from read_lexemes, which only its direct callers see.
		_last_error = Err_TOKENIZER;
		return nullptr;
	}
	_last_error = 0;
	if (_token_list.empty()) {
		// Null with error 0 means the text held no tokens.
		return nullptr;
	}
	int32_t pos = 0;
	std::unique_ptr<ConfKeyInterface> root(create_and_identify_key(pos));
	if (!root) {
		_last_error = Err_NOT_A_KEY;
		return nullptr;
	}
	_last_error = read_key(root.get(), pos);
	// Only one root key is allowed: a = 1 b = 2 stops at pos 3 of 6 and is an error.
	if (_last_error == 0 && pos < int32_t(_token_list.size())) {
		_last_error = Err_NOT_A_KEY;
	}
	return root.release();
}

}  // namespace basic
