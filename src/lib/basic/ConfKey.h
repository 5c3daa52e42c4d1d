// Configuration-key tree: sections of named keys, each data key holding a text or a list of
// values. Every settings file of the system is such a tree written as indented text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace basic {

// Base of everything that can be written as text. The public write calls forward to one virtual
// method, so a new kind of key or content supplies its text form there.
class ConfKeyStreamInterface {
public:
	// Indent state of one writing pass, handed by reference down the tree. Each raise needs its
	// matching drop, or all later lines shift.
	class Context {
	public:
		void inc_indent_level() { ++_indent_level; }
		void dec_indent_level() { --_indent_level; }
		int32_t get_indent_level() const { return _indent_level; }
		std::string get_indent_string() const;
	private:
		int32_t _indent_level = 0;
	};

	// Characters that force a text or name between double quotes.
	static const char _lexeme_delimiter_list_0[];

	// Virtual because the containers delete their elements through base pointers.
	virtual ~ConfKeyStreamInterface() = default;

	// Appends to the text without clearing it. Use this form from inside a writing pass, so that
	// the indent level carries on.
	int write_to_string(std::string& text, Context& ctx) const;
	// Starts a pass of its own at level 0, for writing a whole tree or a single key.
	int write_to_string(std::string& text) const;

	// Appends one name or text with the quoting rule. Returns 0, or a negative code when
	// the text cannot be written so that it reads back (a double quote or a line break).
	int write_string_to_string(std::string& text, Context& ctx, const std::string& s) const;

	// Code of a text that has no written form the reader would give back.
	static const int ERR_UNWRITABLE_TEXT = -1015;

protected:
	// Returns 0 or an error code that callers must pass up at once.
	virtual int do_write_to_string(std::string& text, Context& ctx) const = 0;
};

// Value side of a data key: one text or a list, and a list may itself contain lists.
class ConfKeyContentInterface : public ConfKeyStreamInterface {
public:
	// The caller owns the returned object and must delete it or hand it to an owner.
	ConfKeyContentInterface* clone() const { return do_clone(); }
protected:
	virtual ConfKeyContentInterface* do_clone() const = 0;
};

class ConfKeyContentString : public ConfKeyContentInterface {
public:
	ConfKeyContentString() = default;
	explicit ConfKeyContentString(const std::string& text)
	: _text(text)
	{}
	ConfKeyContentString(const ConfKeyContentString& other) = default;
	ConfKeyContentString& operator=(const ConfKeyContentString& other) = default;

	const std::string& get_text() const { return _text; }
	// Takes any text, even one with a double quote; such a text is refused later, when it is
	// written.
	void set_text(const std::string& text) { _text = text; }

protected:
	int do_write_to_string(std::string& text, Context& ctx) const override;
	ConfKeyContentInterface* do_clone() const override;

private:
	std::string _text;
};

// Ordered list of values that owns its elements. Copies are deep, so two lists do not share an
// element.
class ConfKeyContentMulti : public ConfKeyContentInterface {
public:
	ConfKeyContentMulti() = default;
	ConfKeyContentMulti(const ConfKeyContentMulti& other);
	ConfKeyContentMulti& operator=(const ConfKeyContentMulti& other);
	~ConfKeyContentMulti() override;

	int32_t get_nbr_contents() const { return int32_t(_list.size()); }
	// Neither this access nor operator[] checks the index. The reference dies when the element is
	// replaced or removed, but survives a push_back(), which moves the pointers and not the
	// objects.
	ConfKeyContentInterface& use_content(int32_t i) { return *_list[i]; }
	const ConfKeyContentInterface& use_content(int32_t i) const { return *_list[i]; }
	ConfKeyContentInterface& operator[](int32_t i) { return *_list[i]; }
	const ConfKeyContentInterface& operator[](int32_t i) const { return *_list[i]; }
	void set_content(int32_t i, const ConfKeyContentInterface& content);
	void push_back(const ConfKeyContentInterface& content);
	void remove(int32_t i);
	void clear();

protected:
	int do_write_to_string(std::string& text, Context& ctx) const override;
	ConfKeyContentInterface* do_clone() const override;

private:
	// Owned pointers, none of them null: elements enter as clones, and the methods here use them
	// without a test.
	std::vector<ConfKeyContentInterface*> _list;
};

// Name and comment shared by data keys and sections. Constructor and setter both run the name
// check, which throws on a path delimiter.
class ConfKeyInterface : public ConfKeyStreamInterface {
public:
	static const char _keypath_delimiter_list_0[];

	// Leaves the name empty. Such a key can be kept in a tree, but writing it throws, so name it
	// first.
	ConfKeyInterface() = default;
	explicit ConfKeyInterface(const std::string& name);
	ConfKeyInterface(const ConfKeyInterface& other) = default;
	ConfKeyInterface& operator=(const ConfKeyInterface& other) = default;

	ConfKeyInterface* clone() const { return do_clone(); }

	const std::string& get_name() const { return _name; }
	const std::string& get_comment() const { return _comment; }
	void set_name(const std::string& name);
	void set_comment(const std::string& comment);
	void check_and_correct_comment();

	// Tests for path delimiters alone; a name with a double quote passes here and fails at
	// writing.
	static bool check_name(const std::string& name);
	void check_name_throw() const;
	static std::string mangle_name(const std::string& name);

protected:
	int do_write_to_string(std::string& text, Context& ctx) const override;
	virtual ConfKeyInterface* do_clone() const = 0;
	// Called after the name was found not to be empty, so implementations need not test for that
	// again.
	virtual int do_cki_write_to_string(std::string& text, Context& ctx) const = 0;

private:
	std::string _name;
	std::string _comment;
};

std::ostream& operator<<(std::ostream& os, const ConfKeyInterface& key);

// Leaf of the tree: one name with one content object, which the key owns.
class ConfKeyData : public ConfKeyInterface {
public:
	ConfKeyData();
	explicit ConfKeyData(const std::string& name);
	ConfKeyData(const std::string& name, const std::string& text);
	// Stores a clone, so later changes to the argument do not reach the key.
	ConfKeyData(const std::string& name, const ConfKeyContentInterface& value);
	ConfKeyData(const ConfKeyData& other);
	ConfKeyData& operator=(const ConfKeyData& other);
	~ConfKeyData() override;

	// Owned by the key, so do not delete it. The pointer goes stale after set_content() or an
	// assignment to the key.
	ConfKeyContentInterface* use_content() { return _content; }
	const ConfKeyContentInterface* use_content() const { return _content; }
	void set_content(const ConfKeyContentInterface& value);

protected:
	ConfKeyInterface* do_clone() const override;
	int do_cki_write_to_string(std::string& text, Context& ctx) const override;

private:
	// Not null: every constructor creates or clones a content, and replacements are clones as
	// well.
	ConfKeyContentInterface* _content;
};

// Section: an ordered list of owned keys, data keys and sections mixed. Duplicate names are
// allowed; push_back() does not look for them, while add_unique() does.
class ConfKeyMulti : public ConfKeyInterface {
public:
	ConfKeyMulti() = default;
	explicit ConfKeyMulti(const std::string& name);
	ConfKeyMulti(const ConfKeyMulti& other);
	ConfKeyMulti& operator=(const ConfKeyMulti& other);
	~ConfKeyMulti() override;

	// By index; the index is not checked.
	int32_t get_nbr_keys() const { return int32_t(_list.size()); }
	// The reference stays valid while other keys are appended, and ends when this key is replaced
	// or removed.
	ConfKeyInterface& use_key(int32_t i) { return *_list[i]; }
	const ConfKeyInterface& use_key(int32_t i) const { return *_list[i]; }
	ConfKeyInterface& operator[](int32_t i) { return *_list[i]; }
	const ConfKeyInterface& operator[](int32_t i) const { return *_list[i]; }
	void set_key(int32_t i, const ConfKeyInterface& key);
	void remove(int32_t i);
	void push_back(const ConfKeyInterface& key);
	void clear();

	// By name; the first match in list order.
	int32_t find_index(const std::string& name, int32_t start) const;
	int32_t find_index_data(const std::string& name, int32_t start) const;
	int32_t find_index_multi(const std::string& name, int32_t start) const;
	// Searches from the start and throws where find_index() would return -1.
	int32_t find_index_throw(const std::string& name) const;
	void add_unique(const ConfKeyInterface& key);

	// By key path: names joined by '/' or '\'.
	static void split_key_path_first(std::string& first, std::string& rest, const std::string& path);
	static void split_key_path_last(std::string& first, std::string& last, const std::string& path);
	// Null means not found. The result still belongs to the tree.
	ConfKeyInterface* walk_key_tree(const std::string& path);
	const ConfKeyInterface* walk_key_tree(const std::string& path) const;
	bool is_key_existing(const std::string& path) const;
	// Same walk, but a missing key throws, so the reference can be used without a test.
	ConfKeyInterface& use_key(const std::string& path);
	const ConfKeyInterface& use_key(const std::string& path) const;
	std::string get_key_str(const std::string& path) const;
	void set_key_str(const std::string& path, const std::string& text);
	bool is_key_unique(const std::string& path) const;

protected:
	ConfKeyInterface* do_clone() const override;
	int do_cki_write_to_string(std::string& text, Context& ctx) const override;

private:
	// Owned pointers in writing order, which is also the order in which searches settle between
	// duplicates.
	std::vector<ConfKeyInterface*> _list;
};

}  // namespace basic
