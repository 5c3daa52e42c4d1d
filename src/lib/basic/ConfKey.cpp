/*
 * Builds, searches, copies and writes out a tree of named keys, in which sections hold further
 * keys and data keys hold one text or a list of values. Containers own their children through raw
 * pointers: what comes in is cloned, and what is replaced or removed is deleted. Path lookups peel
 * one name off the path, take the first child with that name and recurse into it. Writing walks
 * down the tree with one shared Context for the indent and appends to one string; it stops at the
 * first non-zero code, so after a failure the string may hold part of a tree.
 */
#include "lib/basic/ConfKey.h"

#include <cctype>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace basic {

namespace {

// Three spaces per level, so level 2 gives six. The sign test keeps a negative level from turning
// into a huge size_t count.
std::string indent_string(int32_t level)
{
	return level > 0 ? std::string(size_t(level) * 3, ' ') : std::string();
}

// Deep copy: the caller receives a list of clones it must delete, or an exception with nothing
// left allocated.
template <typename T>
std::vector<T*> clone_list(const std::vector<T*>& src)
{
	std::vector<T*> dst;
	// With the capacity taken up front, push_back() below cannot reallocate and throw, which would
	// lose the clone just made.
	dst.reserve(src.size());
	try {
		for (const T* e : src) {
			dst.push_back(e->clone());
		}
	} catch (...) {
		// Clones made before the failure are known to this local list alone, so they are freed
		// here before the exception goes on.
		for (T* e : dst) {
			delete e;
		}
		throw;
	}
	return dst;
}

// Emptying the list after the deletes matters because clear() and the assignments go on using the
// object; no dead pointer may stay in it.
template <typename T>
void delete_list(std::vector<T*>& list)
{
	for (T* e : list) {
		delete e;
	}
	list.clear();
}

}  // namespace

// ---- ConfKeyStreamInterface ------------------------------------------------

const char ConfKeyStreamInterface::_lexeme_delimiter_list_0[] = " \t\n,";

std::string ConfKeyStreamInterface::Context::get_indent_string() const
{
	return indent_string(_indent_level);
}

int ConfKeyStreamInterface::write_to_string(std::string& text, Context& ctx) const
{
	return do_write_to_string(text, ctx);
}

int ConfKeyStreamInterface::write_to_string(std::string& text) const
{
	Context ctx;
	return do_write_to_string(text, ctx);
}

int ConfKeyStreamInterface::write_string_to_string(std::string& text, Context& /*ctx*/,
                                                   const std::string& s) const
{
	// The format has no escapes: a double quote or a line break inside a text cannot be
	// read back, so such a text is refused rather than written into a file that no longer
	// parses or parses differently.
	// The reader also takes a token that is exactly "=", "{" or "}" as structure, quoted or not.
	if (s.find('"') != std::string::npos || s.find('\n') != std::string::npos
	    || s == "=" || s == "{" || s == "}") {
		// Refused before anything is appended, so this call leaves the string as it was.
		return ERR_UNWRITABLE_TEXT;
	}
	// Quote whatever the reader would otherwise split, drop or take as structure; an empty
	// text is written as an empty pair of quotes, which the reader gives back as empty.
	bool quote = s.empty();
	// A line break needs no test here, as it was refused above. For example, Low cut is written
	// between quotes and Low_cut is written bare.
	for (char c : s) {
		if (c == ' ' || c == '\t' || c == ',' || c == '=' || c == '{' || c == '}'
		    || c == '\b' || c == '\v' || c == '\r') {
			quote = true;
			break;
		}
	}
	// A double slash introduces comments in the written form, so a text such as a//b must be
	// quoted to stay whole.
	if (!quote && s.find("//") != std::string::npos) {
		quote = true;
	}
	if (quote) {
		text += '"';
		text += s;
		text += '"';
	} else {
		text += s;
	}
	return 0;
}

// ---- ConfKeyContentString --------------------------------------------------

int ConfKeyContentString::do_write_to_string(std::string& text, Context& ctx) const
{
	return write_string_to_string(text, ctx, _text);
}

ConfKeyContentInterface* ConfKeyContentString::do_clone() const
{
	return new ConfKeyContentString(*this);
}

// ---- ConfKeyContentMulti ---------------------------------------------------

ConfKeyContentMulti::ConfKeyContentMulti(const ConfKeyContentMulti& other)
: ConfKeyContentInterface(other)
, _list(clone_list(other._list))
{
}

ConfKeyContentMulti& ConfKeyContentMulti::operator=(const ConfKeyContentMulti& other)
{
	if (this != &other) {
		// Cloning comes before deleting: a failed copy leaves the present list untouched, and the
		// source may even be a list nested inside this one.
		std::vector<ConfKeyContentInterface*> tmp = clone_list(other._list);
		delete_list(_list);
		_list.swap(tmp);
	}
	return *this;
}

ConfKeyContentMulti::~ConfKeyContentMulti()
{
	delete_list(_list);
}

void ConfKeyContentMulti::set_content(int32_t i, const ConfKeyContentInterface& content)
{
	// The clone is made first, so the argument may be the very element being replaced, and an
	// exception keeps the old one in place.
	ConfKeyContentInterface* c = content.clone();
	delete _list[i];
	_list[i] = c;
}

void ConfKeyContentMulti::push_back(const ConfKeyContentInterface& content)
{
	// The smart pointer holds the clone until the vector has stored it; if the vector throws while
	// growing, the clone is freed.
	std::unique_ptr<ConfKeyContentInterface> c(content.clone());
	_list.push_back(c.get());
	c.release();
}

// Later elements move down by one, so a loop that removes entries must not advance its index after
// a removal. The index is not checked.
void ConfKeyContentMulti::remove(int32_t i)
{
	delete _list[i];
	_list.erase(_list.begin() + i);
}

void ConfKeyContentMulti::clear()
{
	delete_list(_list);
}

// Writes the values between braces. Up to 7 values go on one line, as in { a b c }, and an empty
// list gives { }. From 8 on, each value has its own line, one level deeper than the braces.
int ConfKeyContentMulti::do_write_to_string(std::string& text, Context& ctx) const
{
	const size_t n = _list.size();
	int ret = 0;
	if (n > 7) {
		text += "{\n";
		ctx.inc_indent_level();
		for (size_t i = 0; i < n && ret == 0; ++i) {
			text += ctx.get_indent_string();
			ret = _list[i]->write_to_string(text, ctx);
			text += '\n';
		}
		// The level is restored on the error path too, since the caller goes on using the same
		// Context.
		ctx.dec_indent_level();
		if (ret == 0) {
			text += ctx.get_indent_string();
			text += '}';
		}
	} else {
		text += "{ ";
		for (size_t i = 0; i < n && ret == 0; ++i) {
			ret = _list[i]->write_to_string(text, ctx);
			text += ' ';
		}
		text += '}';
	}
	return ret;
}

ConfKeyContentInterface* ConfKeyContentMulti::do_clone() const
{
	return new ConfKeyContentMulti(*this);
}

// ---- ConfKeyInterface ------------------------------------------------------

const char ConfKeyInterface::_keypath_delimiter_list_0[] = "/\\";

ConfKeyInterface::ConfKeyInterface(const std::string& name)
: _name(name)
{
	check_name_throw();
}

void ConfKeyInterface::set_name(const std::string& name)
{
	_name = name;
	check_name_throw();
}

void ConfKeyInterface::set_comment(const std::string& comment)
{
	_comment = comment;
	check_and_correct_comment();
}

// A comment is written after a double slash and ends with its line, so a line break inside it
// would turn the remainder into key text. Each one becomes a space.
void ConfKeyInterface::check_and_correct_comment()
{
	for (char& c : _comment) {
		if (c == '\n') {
			c = ' ';
		}
	}
}

// A name holding a path delimiter could not be reached by a key path, because the path would be
// split there. An empty name passes this test but is refused when the key is written.
bool ConfKeyInterface::check_name(const std::string& name)
{
	return name.find_first_of(_keypath_delimiter_list_0) == std::string::npos;
}

void ConfKeyInterface::check_name_throw() const
{
	if (!check_name(_name)) {
		throw std::runtime_error("basic::ConfKeyInterface::check_name_throw() : Invalid name.");
	}
}

// Replaces each byte that is not an ASCII letter or digit, keeping the length: Cut-off 2 becomes
// Cut_off_2. Different names can give the same result, and a two-byte UTF-8 character gives two
// underscores.
std::string ConfKeyInterface::mangle_name(const std::string& name)
{
	std::string r(name);
	for (char& c : r) {
		const unsigned char u = static_cast<unsigned char>(c);
		// The range test comes first so that isalpha() sees ASCII codes alone, whatever the locale
		// says about higher bytes.
		const bool letter = (u < 0x80 && std::isalpha(u));
		const bool digit = (c >= '0' && c <= '9');
		if (!letter && !digit) {
			c = '_';
		}
	}
	return r;
}

// Common gate for both kinds of key. A missing name is an exception, whereas a text that cannot be
// written is a returned code, so callers have to expect both.
int ConfKeyInterface::do_write_to_string(std::string& text, Context& ctx) const
{
	if (_name.empty()) {
		throw std::runtime_error(
			"basic::ConfKeyInterface::do_write_to_string() : Key can't be anonymous.");
	}
	return do_cki_write_to_string(text, ctx);
}

std::ostream& operator<<(std::ostream& os, const ConfKeyInterface& key)
{
	// The text is completed before the stream is touched, so an exception from an anonymous key
	// leaves the stream without partial output.
	std::string text;
	key.write_to_string(text);
	os << text;
	return os;
}

// ---- ConfKeyData -----------------------------------------------------------

ConfKeyData::ConfKeyData()
: _content(new ConfKeyContentString)
{
}

ConfKeyData::ConfKeyData(const std::string& name)
: ConfKeyInterface(name)
, _content(new ConfKeyContentString)
{
}

ConfKeyData::ConfKeyData(const std::string& name, const std::string& text)
: ConfKeyInterface(name)
, _content(new ConfKeyContentString(text))
{
}

ConfKeyData::ConfKeyData(const std::string& name, const ConfKeyContentInterface& value)
: ConfKeyInterface(name)
, _content(value.clone())
{
}

ConfKeyData::ConfKeyData(const ConfKeyData& other)
: ConfKeyInterface(other)
, _content(other._content->clone())
{
}

// Copies name, comment and content, unlike the assignment of a section, which leaves name and
// comment alone.
ConfKeyData& ConfKeyData::operator=(const ConfKeyData& other)
{
	if (this != &other) {
		// The clone, which may throw, is made before any member changes or the old content is
		// deleted.
		ConfKeyContentInterface* c = other._content->clone();
		ConfKeyInterface::operator=(other);
		delete _content;
		_content = c;
	}
	return *this;
}

ConfKeyData::~ConfKeyData()
{
	delete _content;
}

void ConfKeyData::set_content(const ConfKeyContentInterface& value)
{
	ConfKeyContentInterface* c = value.clone();
	delete _content;
	_content = c;
}

ConfKeyInterface* ConfKeyData::do_clone() const
{
	return new ConfKeyData(*this);
}

// Writes indent, name, equals sign and value on one line, then the comment behind a tab. No line
// break is added at the end; the enclosing section adds it.
int ConfKeyData::do_cki_write_to_string(std::string& text, Context& ctx) const
{
	text += ctx.get_indent_string();
	int ret = write_string_to_string(text, ctx, get_name());
	if (ret == 0) {
		text += " = ";
		ret = _content->write_to_string(text, ctx);
	}
	if (ret == 0 && !get_comment().empty()) {
		text += "\t// ";
		text += get_comment();
	}
	return ret;
}

// ---- ConfKeyMulti ----------------------------------------------------------

ConfKeyMulti::ConfKeyMulti(const std::string& name)
: ConfKeyInterface(name)
{
}

ConfKeyMulti::ConfKeyMulti(const ConfKeyMulti& other)
: ConfKeyInterface(other)
, _list(clone_list(other._list))
{
}

ConfKeyMulti& ConfKeyMulti::operator=(const ConfKeyMulti& other)
{
	// Takes the children only: the section keeps its own name and comment.
	if (this != &other) {
		std::vector<ConfKeyInterface*> tmp = clone_list(other._list);
		delete_list(_list);
		_list.swap(tmp);
	}
	return *this;
}

ConfKeyMulti::~ConfKeyMulti()
{
	delete_list(_list);
}

// Replaces the entry at the same position, so the order of the keys is kept. Cloning first lets
// the new key be the old entry itself or a part of it.
void ConfKeyMulti::set_key(int32_t i, const ConfKeyInterface& key)
{
	ConfKeyInterface* k = key.clone();
	delete _list[i];
	_list[i] = k;
}

void ConfKeyMulti::remove(int32_t i)
{
	delete _list[i];
	_list.erase(_list.begin() + i);
}

void ConfKeyMulti::push_back(const ConfKeyInterface& key)
{
	std::unique_ptr<ConfKeyInterface> k(key.clone());
	_list.push_back(k.get());
	k.release();
}

void ConfKeyMulti::clear()
{
	delete_list(_list);
}

// A negative start counts as 0, and a start at or past the end finds nothing. To go through
// duplicates, call again with the last result plus 1.
int32_t ConfKeyMulti::find_index(const std::string& name, int32_t start) const
{
	const int32_t n = get_nbr_keys();
	for (int32_t i = (start < 0 ? 0 : start); i < n; ++i) {
		if (_list[i]->get_name() == name) {
			return i;
		}
	}
	return -1;
}

int32_t ConfKeyMulti::find_index_data(const std::string& name, int32_t start) const
{
	const int32_t n = get_nbr_keys();
	for (int32_t i = (start < 0 ? 0 : start); i < n; ++i) {
		// The type test is part of the match, so a section with the same name is stepped over and
		// the search goes on behind it.
		if (_list[i]->get_name() == name && dynamic_cast<const ConfKeyData*>(_list[i]) != nullptr) {
			return i;
		}
	}
	return -1;
}

int32_t ConfKeyMulti::find_index_multi(const std::string& name, int32_t start) const
{
	const int32_t n = get_nbr_keys();
	for (int32_t i = (start < 0 ? 0 : start); i < n; ++i) {
		if (_list[i]->get_name() == name && dynamic_cast<const ConfKeyMulti*>(_list[i]) != nullptr) {
			return i;
		}
	}
	return -1;
}

int32_t ConfKeyMulti::find_index_throw(const std::string& name) const
{
	const int32_t i = find_index(name, 0);
	if (i < 0) {
		throw std::runtime_error("basic::ConfKeyMulti::find_index_throw() : Key not found.");
	}
	return i;
}

// Replaces the first key of that name, whatever its kind, or appends. Further duplicates already
// in the list are left there.
void ConfKeyMulti::add_unique(const ConfKeyInterface& key)
{
	const int32_t i = find_index(key.get_name(), 0);
	if (i >= 0) {
		set_key(i, key);
	} else {
		push_back(key);
	}
}

// Cuts at the first delimiter: a/b/c gives a and b/c, and a alone gives a with an empty rest. A
// path that is empty or starts with a delimiter throws. The first output must not be the path
// object itself, as it is written before the rest is cut.
void ConfKeyMulti::split_key_path_first(std::string& first, std::string& rest, const std::string& path)
{
	const size_t p = path.find_first_of(_keypath_delimiter_list_0);
	if (p != std::string::npos) {
		first = path.substr(0, p);
		rest = path.substr(p + 1);
	} else {
		first = path;
		rest.clear();
	}
	if (first.empty()) {
		throw std::runtime_error("basic::ConfKeyMulti::split_key_path_first() : Invalid key path.");
	}
}

// Cuts at the last delimiter: a/b/c gives a/b and c, while c alone gives an empty first part. An
// empty path or a trailing delimiter throws.
void ConfKeyMulti::split_key_path_last(std::string& first, std::string& last, const std::string& path)
{
	const size_t p = path.find_last_of(_keypath_delimiter_list_0);
	if (p != std::string::npos) {
		first = path.substr(0, p);
		last = path.substr(p + 1);
	} else {
		first.clear();
		last = path;
	}
	if (last.empty()) {
		throw std::runtime_error("basic::ConfKeyMulti::split_key_path_last() : Invalid key path.");
	}
}

// Returns null when a step is not found or when a data key stands where a section is needed. An
// empty name met on the way, as in a//b once section a is entered, throws instead. A trailing
// delimiter is ignored, so a/ finds a.
const ConfKeyInterface* ConfKeyMulti::walk_key_tree(const std::string& path) const
{
	std::string first;
	std::string rest;
	split_key_path_first(first, rest, path);
	const int32_t i = find_index(first, 0);
	if (i < 0) {
		return nullptr;
	}
	// The first match decides, with no way back: if a data key a precedes a section a, the path
	// a/b is not found.
	const ConfKeyInterface* child = _list[i];
	if (rest.empty()) {
		return child;
	}
	const ConfKeyMulti* sub = dynamic_cast<const ConfKeyMulti*>(child);
	if (sub == nullptr) {
		return nullptr;
	}
	return sub->walk_key_tree(rest);
}

ConfKeyInterface* ConfKeyMulti::walk_key_tree(const std::string& path)
{
	// The cast to const selects the other overload; without it this method would call itself for
	// ever. Casting the result back is valid because the list stores non-const pointers.
	return const_cast<ConfKeyInterface*>(static_cast<const ConfKeyMulti*>(this)->walk_key_tree(path));
}

bool ConfKeyMulti::is_key_existing(const std::string& path) const
{
	return walk_key_tree(path) != nullptr;
}

const ConfKeyInterface& ConfKeyMulti::use_key(const std::string& path) const
{
	const ConfKeyInterface* k = walk_key_tree(path);
	if (k == nullptr) {
		throw std::runtime_error("basic::ConfKeyMulti::use_key() : Key doesn't exist.");
	}
	return *k;
}

ConfKeyInterface& ConfKeyMulti::use_key(const std::string& path)
{
	return const_cast<ConfKeyInterface&>(static_cast<const ConfKeyMulti*>(this)->use_key(path));
}

std::string ConfKeyMulti::get_key_str(const std::string& path) const
{
	// A null from the walk passes through dynamic_cast as null, so a missing key, a section and a
	// list of values all end in the empty string below. Callers who must tell these from an empty
	// text need is_key_existing() or the key itself.
	const ConfKeyData* d = dynamic_cast<const ConfKeyData*>(walk_key_tree(path));
	if (d != nullptr) {
		const ConfKeyContentString* s = dynamic_cast<const ConfKeyContentString*>(d->use_content());
		if (s != nullptr) {
			return s->get_text();
		}
	}
	return std::string();
}

// Creates the sections the path needs. On an empty tree, a/b with text 1 first appends section a,
// then the recursive call adds b = 1 inside it.
void ConfKeyMulti::set_key_str(const std::string& path, const std::string& text)
{
	std::string first;
	std::string rest;
	split_key_path_first(first, rest, path);
	if (rest.empty()) {
		// The whole key is replaced, so a comment on the old one is lost, and a section of that
		// name goes with all its children.
		add_unique(ConfKeyData(first, text));
		return;
	}
	int32_t i = find_index(first, 0);
	if (i < 0) {
		push_back(ConfKeyMulti(first));
		i = get_nbr_keys() - 1;
	} else if (dynamic_cast<ConfKeyMulti*>(_list[i]) == nullptr) {
		// A data key in the way gives up its place to an empty section, and its value is dropped.
		set_key(i, ConfKeyMulti(first));
	}
	// The static_cast holds because both branches above leave a section at index i.
	static_cast<ConfKeyMulti*>(_list[i])->set_key_str(rest, text);
}

// Checks for duplicates at each level along the path. A name that does not exist counts as unique,
// and so does a path that goes on below a data key.
bool ConfKeyMulti::is_key_unique(const std::string& path) const
{
	std::string first;
	std::string rest;
	split_key_path_first(first, rest, path);
	const int32_t i = find_index(first, 0);
	if (i < 0) {
		return true;
	}
	if (find_index(first, i + 1) >= 0) {
		return false;
	}
	if (!rest.empty()) {
		const ConfKeyMulti* sub = dynamic_cast<const ConfKeyMulti*>(_list[i]);
		if (sub != nullptr) {
			return sub->is_key_unique(rest);
		}
	}
	return true;
}

ConfKeyInterface* ConfKeyMulti::do_clone() const
{
	return new ConfKeyMulti(*this);
}

// Writes the comment on a line of its own above the section, unlike a data key, then the name, the
// opening brace, one child per line and the closing brace at the section's own indent.
int ConfKeyMulti::do_cki_write_to_string(std::string& text, Context& ctx) const
{
	const std::string indent = ctx.get_indent_string();
	if (!get_comment().empty()) {
		text += indent;
		text += "// ";
		text += get_comment();
		text += '\n';
	}
	text += indent;
	int ret = write_string_to_string(text, ctx, get_name());
	if (ret != 0) {
		// Leaving here keeps the Context balanced, as the level has not been raised yet.
		return ret;
	}
	text += " =\n";
	text += indent;
	text += "{\n";
	ctx.inc_indent_level();
	for (size_t i = 0; i < _list.size() && ret == 0; ++i) {
		ret = _list[i]->write_to_string(text, ctx);
		text += '\n';
	}
	ctx.dec_indent_level();
	if (ret == 0) {
		text += indent;
		text += '}';
	}
	return ret;
}

}  // namespace basic
