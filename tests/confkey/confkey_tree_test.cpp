/*
 * Exercises key trees in memory, without their text form: lookup by name and kind, access by path,
 * edits through set_key_str, and copying. A section keeps its children in order and allows several
 * with the same name, so lookups depend on position and kind. Paths descend one section per part,
 * and set_key_str creates or replaces what stands in the way, while push_back simply appends.
 */
#include "lib/basic/ConfKey.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace basic;

namespace {

ConfKeyContentMulti list_of(std::initializer_list<const char*> items)
{
	ConfKeyContentMulti l;
	for (const char* s : items) {
		l.push_back(ConfKeyContentString(s));
	}
	return l;
}

}  // namespace

TEST(ConfKeyTree, FindIndexByKind)
{
	ConfKeyMulti root("r");
	EXPECT_EQ(root.find_index("a", 0), -1);
	root.push_back(ConfKeyData("a", "1"));
	ConfKeyMulti sec("a");
	sec.push_back(ConfKeyData("b", "2"));
	root.push_back(sec);
	// A start index behind the last child gives -1, not an error. The lookups by kind pass over a
	// namesake of the other kind: the section is found at 1 although the data key "a" stands at 0.
	EXPECT_EQ(root.find_index("a", 2), -1);
	EXPECT_EQ(root.find_index_multi("a", 0), 1);
	EXPECT_EQ(root.find_index_data("a", 0), 0);
	// The first "a" is data, so the path stops there.
	EXPECT_EQ(root.walk_key_tree("a/b"), nullptr);
	EXPECT_THROW(root.find_index_throw("zz"), std::runtime_error);
}

TEST(ConfKeyTree, SetKeyStrCreatesAndReplaces)
{
	ConfKeyMulti root("r");
	// Creates the missing section midi and the data key x inside it.
	root.set_key_str("midi/x", "1");
	ASSERT_EQ(root.get_nbr_keys(), 1);
	EXPECT_EQ(root.get_key_str("midi/x"), "1");
	root.set_key_str("midi/x", "2");
	EXPECT_EQ(root.get_key_str("midi/x"), "2");
	// Still one child: the second call replaced the value instead of appending another x.
	EXPECT_EQ(static_cast<ConfKeyMulti&>(root.use_key(0)).get_nbr_keys(), 1);

	// A data key standing where a section is needed is replaced in place.
	ConfKeyMulti r2("r");
	r2.push_back(ConfKeyData("first", "f"));
	r2.push_back(ConfKeyData("a", "old"));
	r2.push_back(ConfKeyData("last", "l"));
	r2.set_key_str("a/b", "v");
	ASSERT_EQ(r2.get_nbr_keys(), 3);
	// The new section takes over index 1, so the keys around it keep their places.
	EXPECT_EQ(r2.find_index_multi("a", 0), 1);
	EXPECT_EQ(r2.get_key_str("a/b"), "v");

	// And a section replaced by a data key loses its children.
	r2.set_key_str("a", "flat");
	EXPECT_EQ(r2.find_index_data("a", 0), 1);
	EXPECT_EQ(r2.get_key_str("a"), "flat");
}

TEST(ConfKeyTree, PathsAndUniqueness)
{
	ConfKeyMulti root("r");
	root.set_key_str("a/b", "1");
	// A trailing separator is accepted and names the section itself; the addresses show that the
	// stored key is returned, not a copy. Empty paths and a leading or doubled separator throw
	// instead.
	EXPECT_EQ(root.walk_key_tree("a/"), &root.use_key(0));
	EXPECT_EQ(root.walk_key_tree("a\\b"), root.walk_key_tree("a/b"));
	EXPECT_THROW(root.is_key_existing(""), std::runtime_error);
	EXPECT_THROW(root.is_key_existing("/a"), std::runtime_error);
	EXPECT_THROW(root.set_key_str("a//b", "x"), std::runtime_error);
	// A missing name throws here, whereas walk_key_tree returns a null pointer.
	EXPECT_THROW(root.use_key(std::string("nope")), std::runtime_error);

	// A name that does not occur counts as unique.
	EXPECT_TRUE(root.is_key_unique("x"));
	root.push_back(ConfKeyData("x", "1"));
	root.push_back(ConfKeyData("x", "2"));
	EXPECT_FALSE(root.is_key_unique("x"));
	// push_back does not look for an existing b; set_key_str would have replaced it and left the
	// path unique.
	static_cast<ConfKeyMulti&>(root.use_key(0)).push_back(ConfKeyData("b", "again"));
	EXPECT_FALSE(root.is_key_unique("a/b"));

	ConfKeyMulti l("l");
	l.push_back(ConfKeyData("lst", list_of({"p", "q"})));
	// A list has no single text, so the result is empty; an empty string therefore does not prove
	// that the value is empty.
	EXPECT_EQ(l.get_key_str("lst"), "");
}

TEST(ConfKeyTree, NamesCommentsAndCopies)
{
	EXPECT_EQ(ConfKeyInterface::mangle_name("Plug-in 2.0"), "Plug_in_2_0");
	EXPECT_EQ(ConfKeyInterface::mangle_name(""), "");
	// A separator inside a name would make the key unreachable by path, so the constructors refuse
	// it.
	EXPECT_THROW(ConfKeyData("a/b"), std::runtime_error);
	EXPECT_THROW(ConfKeyMulti("a\\b"), std::runtime_error);

	ConfKeyData d("k", "v");
	// Line breaks become blanks, because a written comment ends with its line and the rest would
	// be read as keys.
	d.set_comment("two\nlines");
	EXPECT_EQ(d.get_comment(), "two lines");

	ConfKeyMulti a("a");
	a.set_key_str("x", "1");
	ConfKeyMulti copy(a);
	copy.set_key_str("x", "2");
	EXPECT_EQ(a.get_key_str("x"), "1");
	ConfKeyMulti b("b");
	// Assignment takes over the children but leaves the target's own name.
	b = a;
	EXPECT_EQ(b.get_name(), "b");
	EXPECT_EQ(b.get_key_str("x"), "1");
}
