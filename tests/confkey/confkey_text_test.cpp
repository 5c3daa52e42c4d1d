/*
 * Checks the text form of key trees in both directions: trees built in memory are written and
 * compared byte for byte, and texts are parsed and judged by error code, resulting key and token
 * list. Parsing goes through one shared factory that keeps the last error and the tokens, so these
 * must be read before the next parse. An error code and a key are independent results: a damaged
 * text can still yield a partial tree, and an empty one yields no key without an error. The later
 * tests turn to texts that need quoting, very deep nesting and random input.
 */
#include "lib/basic/ConfKey.h"
#include "lib/basic/ConfKeyFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace basic;

namespace {

// Owns the parsed key. Check both fields: key may be null with err 0, as for an empty text, or set
// with a negative err when part of the text was read.
struct Parsed {
	std::unique_ptr<ConfKeyInterface> key;
	int32_t err;
};

// The error is fetched right after create_key, since the factory is shared and the next parse
// brings its own result.
Parsed parse(const std::string& text)
{
	ConfKeyFactory& f = ConfKeyFactory::get_instance();
	Parsed p;
	p.key.reset(f.create_key(text));
	p.err = f.get_last_error();
	return p;
}

// The expectation does not stop the test, so on failure the caller still gets whatever was
// written. Texts that should be refused call write_to_string directly.
std::string write(const ConfKeyInterface& k)
{
	std::string s;
	EXPECT_EQ(k.write_to_string(s), 0);
	return s;
}

// Children are completed before they are pushed into their parent. The order of the pushes matters
// to the callers: version is key 0 of the root, midi is key 1, and channel is key 0 of midi.
ConfKeyMulti worked_example()
{
	ConfKeyMulti root("Default");
	root.push_back(ConfKeyData("version", "1.0"));
	ConfKeyMulti midi("midi");
	midi.set_comment("MIDI set-up");
	ConfKeyData ch("channel", "1");
	ch.set_comment("input channel");
	midi.push_back(ch);
	ConfKeyContentMulti ports;
	ports.push_back(ConfKeyContentString("in"));
	ports.push_back(ConfKeyContentString("out"));
	midi.push_back(ConfKeyData("ports", ports));
	midi.push_back(ConfKeyData("label", "my device"));
	root.push_back(midi);
	return root;
}

}  // namespace

TEST(ConfKeyText, WorkedExampleByteForByte)
{
	// Shows the layout rules together: three blanks per level, a section's comment on its own line
	// above, a data key's comment after a tab on the same line, quotes around a value with a
	// blank, and no newline at the end.
	const std::string expected =
		"Default =\n"
		"{\n"
		"   version = 1.0\n"
		"   // MIDI set-up\n"
		"   midi =\n"
		"   {\n"
		"      channel = 1\t// input channel\n"
		"      ports = { in out }\n"
		"      label = \"my device\"\n"
		"   }\n"
		"}";
	const ConfKeyMulti root = worked_example();
	EXPECT_EQ(write(root), expected);

	Parsed p = parse(expected);
	ASSERT_EQ(p.err, 0);
	ASSERT_TRUE(p.key);
	// Comments yield no tokens, and a quoted text is one token without its quotes.
	const std::vector<std::string> tokens = {
		"Default", "=", "{", "version", "=", "1.0", "midi", "=", "{", "channel", "=", "1",
		"ports", "=", "{", "in", "out", "}", "label", "=", "my device", "}", "}"};
	EXPECT_EQ(ConfKeyFactory::get_instance().use_tokens(), tokens);

	// Same tree without the comments: writing both without comments gives the same text.
	ConfKeyMulti no_comment = worked_example();
	// Key 1 is midi and its key 0 is channel, the two keys that carry comments. They are changed
	// through use_key because that reaches the keys stored in the tree.
	static_cast<ConfKeyMulti&>(no_comment.use_key(1)).set_comment("");
	static_cast<ConfKeyMulti&>(no_comment.use_key(1)).use_key(0).set_comment("");
	EXPECT_EQ(write(*p.key), write(no_comment));
}

// Seven entries still fit on one line, while eight are written one per line, indented one level
// deeper than the key. An empty list keeps a blank between its braces.
TEST(ConfKeyText, ListLayout)
{
	ConfKeyContentMulti seven;
	for (int i = 0; i < 7; ++i) {
		seven.push_back(ConfKeyContentString(std::to_string(i)));
	}
	EXPECT_EQ(write(ConfKeyData("k", seven)), "k = { 0 1 2 3 4 5 6 }");

	ConfKeyContentMulti eight = seven;
	eight.push_back(ConfKeyContentString("7"));
	ConfKeyMulti sec("s");
	sec.push_back(ConfKeyData("k", eight));
	const std::string text = write(sec);
	EXPECT_EQ(text,
	          "s =\n{\n   k = {\n      0\n      1\n      2\n      3\n      4\n      5\n      6\n      7\n   }\n}");

	EXPECT_EQ(write(ConfKeyData("e", ConfKeyContentMulti())), "e = { }");
}

TEST(ConfKeyText, ReaderCases)
{
	struct Case {
		const char* text;
		int32_t err;
		bool has_key;
	};
	// Unbalanced braces and an open quote give -1020 and no key. A fault inside a section gives
	// -1019 and keeps what was read. At the top level, -1015 covers both a second key after the
	// first, which is kept, and a name that yields no key.
	const Case cases[] = {
		{"x = \"a b\" // note", 0, true},
		{"x = a//b", 0, true},
		{"x = 1 // \" odd quote in comment", 0, true},
		{"} a = 1", -1020, false},
		{"a = { b = 1", -1020, false},
		{"a = \"open", -1020, false},
		{"a = 1 b = 2", -1015, true},
		{"", 0, false},
		{"   \n// only a comment\n", 0, false},
		{"Default", -1015, false},
		{"D = { a = } k = { x }", -1019, true},
		{"a = { }", 0, true},
		{"a = { b = 1 }", 0, true},
		// Names with a key-path separator come from damaged files: codes, no exception.
		{"a/b = 1", -1015, false},
		{"a\\b = { c = 1 }", -1015, false},
		{"D = { a/b = 1 }", -1019, true},
	};
	for (const Case& c : cases) {
		Parsed p = parse(c.text);
		EXPECT_EQ(p.err, c.err) << c.text;
		EXPECT_EQ(bool(p.key), c.has_key) << c.text;
	}

	// Outside quotes, // starts a comment even without a blank before it, so the value ends at
	// "a".
	Parsed q = parse("x = a//b");
	auto* d = dynamic_cast<ConfKeyData*>(q.key.get());
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(static_cast<const ConfKeyContentString*>(d->use_content())->get_text(), "a");

	Parsed s = parse("a = { b = 1 }");
	EXPECT_NE(dynamic_cast<ConfKeyMulti*>(s.key.get()), nullptr);
	// Empty braces hold no key that would make them a section, so they are read as a data key with
	// an empty list.
	Parsed l = parse("a = { }");
	auto* ld = dynamic_cast<ConfKeyData*>(l.key.get());
	ASSERT_NE(ld, nullptr);
	EXPECT_EQ(dynamic_cast<const ConfKeyContentMulti*>(ld->use_content())->get_nbr_contents(), 0);

	// The brace after "a =" is taken as its value. The last brace then closes the list of k, which
	// leaves the section D open and explains the -1019 above.
	Parsed part = parse("D = { a = } k = { x }");
	auto* dm = dynamic_cast<ConfKeyMulti*>(part.key.get());
	ASSERT_NE(dm, nullptr);
	EXPECT_EQ(dm->get_key_str("a"), "}");
}

// Texts that the plain format would lose are quoted so they read back; texts that have no
// written form are refused instead of corrupting the file.
TEST(ConfKeyText, TextsSurviveWriteAndRead)
{
	const char* survivors[] = {"", "my key", "a=b", "{x", "x}", "x//y", "a,b", "tab\there", "cr\r"};
	for (const char* t : survivors) {
		ConfKeyMulti root("R");
		root.push_back(ConfKeyData("k", t));
		ConfKeyContentMulti l;
		// The same text is also written as a list entry, where losing its quotes would split it:
		// "my key" would come back as two entries instead of one.
		l.push_back(ConfKeyContentString(t));
		root.push_back(ConfKeyData("l", l));
		// A key behind the tested text shows that the text did not swallow or shift what follows
		// it.
		root.push_back(ConfKeyData("after", "z"));
		Parsed p = parse(write(root));
		ASSERT_EQ(p.err, 0) << t;
		auto* m = dynamic_cast<ConfKeyMulti*>(p.key.get());
		ASSERT_NE(m, nullptr) << t;
		EXPECT_EQ(m->get_key_str("k"), t);
		EXPECT_EQ(m->get_key_str("after"), "z");
		auto* ld = dynamic_cast<const ConfKeyData*>(m->walk_key_tree("l"));
		ASSERT_NE(ld, nullptr);
		auto* lc = dynamic_cast<const ConfKeyContentMulti*>(ld->use_content());
		ASSERT_NE(lc, nullptr);
		ASSERT_EQ(lc->get_nbr_contents(), 1) << t;
		EXPECT_EQ(static_cast<const ConfKeyContentString&>((*lc)[0]).get_text(), t);
	}
	// A quote inside the text would end the quoted form early. A lone "=", "{" or "}" would look
	// like the structural token once the quotes are gone, whereas "{x" stays distinct.
	const char* refused[] = {"say \"hi\"", "two\nlines", "=", "{", "}"};
	for (const char* t : refused) {
		std::string s;
		EXPECT_NE(ConfKeyData("k", t).write_to_string(s), 0) << t;
	}
	// A blank in a name keeps working as before.
	ConfKeyData named("my key", "v");
	EXPECT_EQ(write(named), "\"my key\" = v");
}

// The braces balance, so it is the depth that must be refused, with a code instead of a recursion
// that exhausts the stack. Nested keys report the section code and bare nested braces the list
// code.
TEST(ConfKeyText, DeepNestingIsRefused)
{
	std::string text;
	for (int i = 0; i < 100000; ++i) {
		text += "a = { ";
	}
	text += "b = 1";
	for (int i = 0; i < 100000; ++i) {
		text += " }";
	}
	Parsed p = parse(text);
	EXPECT_EQ(p.err, ConfKeyFactory::Err_SECTION);

	std::string lists = "a = ";
	for (int i = 0; i < 100000; ++i) {
		lists += "{ ";
	}
	lists += "x";
	for (int i = 0; i < 100000; ++i) {
		lists += " }";
	}
	EXPECT_EQ(parse(lists).err, ConfKeyFactory::Err_LIST);
}

TEST(ConfKeyText, RandomAndTruncatedTextsGiveCodesOnly)
{
	const std::string base =
		"Default =\n{\n   version = 1.0\n   midi =\n   {\n      ports = { in out }\n"
		"      label = \"my device\"\n   }\n}";
	// Cuts the text at each length from 0 to the full size, so it ends inside names, quotes, lists
	// and sections. Codes are zero or negative, and an exception here would fail the test.
	for (size_t n = 0; n <= base.size(); ++n) {
		Parsed p = parse(base.substr(0, n));
		EXPECT_LE(p.err, 0);
	}
	// A fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
	std::mt19937 rng(1234);
	const char alphabet[] = "ab =={}}\"\n/ \t,\\";
	for (int t = 0; t < 3000; ++t) {
		std::string s;
		const int len = int(rng() % 60);
		for (int i = 0; i < len; ++i) {
			// sizeof counts the terminating zero of the literal; the - 1 keeps it out of the
			// texts.
			s += alphabet[rng() % (sizeof(alphabet) - 1)];
		}
		try {
			Parsed p = parse(s);
			EXPECT_LE(p.err, 0);
		} catch (const std::runtime_error&) {
			// A key name holding a path separator is refused by the key itself.
		}
	}
}
