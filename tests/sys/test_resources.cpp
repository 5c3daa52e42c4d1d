// Bundle resources by each method, the container format, the shared map and refused names.
#include "TempRoot.h"

#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/SharedResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using sys::ResourceManager;
using sys_test::TempRoot;

namespace {

// Builds one container record: the name, a zero, the data size in four bytes with the highest
// first, then the data. record("one", "1") is 3 + 1 + 4 + 1 = 9 bytes. The zero ends the name, so
// a name may be empty but cannot hold a zero itself.
std::string record(const std::string& name, const std::string& data)
{
	std::string r = name;
	r += '\0';
	const uint32_t n = uint32_t(data.size());
	for (int s = 24; s >= 0; s -= 8) r += char((n >> s) & 0xFF);
	return r + data;
}

std::string bytes_of(const void* p, int32_t n)
{
	return std::string(static_cast<const char*>(p), size_t(n));
}

}  // namespace

class ResourceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		bundle = root.mkdir("Vortigan.dpm");
		sys::VarMac::use_instance().set_plugin_path(bundle);
		// Must come before a test chooses its method: it drops what was loaded and leaves no
		// method chosen, which the first test relies on.
		ResourceManager::use_instance().reset_for_tests();
	}
	void TearDown() override { ResourceManager::use_instance().reset_for_tests(); }

	std::string get(const std::string& type, const std::string& name, const void** addr = nullptr)
	{
		void* data = nullptr;
		// The size starts at -1 so that a call which left it alone cannot pass for an empty
		// resource: turned into a size_t, it is too large for a string and the constructor throws.
		int32_t size = -1;
		ResourceManager::use_instance().get_resource(data, size, type, name);
		if (addr != nullptr) *addr = data;
		return bytes_of(data, size);
	}

	// Gives the message of the failed request, so a test can compare the exact text. If the
	// request succeeds, "no exception" comes back and matches none of the expected messages.
	std::string error_of(const std::string& type, const std::string& name)
	{
		try {
			get(type, name);
		} catch (const std::runtime_error& e) {
			return e.what();
		}
		return "no exception";
	}

	TempRoot root;
	std::string bundle;
};

TEST_F(ResourceTest, RequestBeforeMethodIsChosenFails)
{
	EXPECT_EQ("Unexpected resource method", error_of("png", "x"));
}

TEST_F(ResourceTest, IndividualFilesFolderExtensionFallbackAndCache)
{
	root.write("Vortigan.dpm/Contents/Resources/qvpb/default_preset_bank.qvpb", "BANK");
	root.write("Vortigan.dpm/Contents/Resources/apic2/background.apic", "APIC");
	root.write("Vortigan.dpm/Contents/Resources/knob.apic", "LOOSE");
	root.write("Vortigan.dpm/Contents/Resources/wave/hit.wav", "WAV3");
	root.write("Vortigan.dpm/Contents/Resources/png/empty.png", "");
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	EXPECT_EQ("BANK", get("QVPB", "default_preset_bank"));
	EXPECT_EQ("APIC", get("apic2", "background"));
	EXPECT_EQ("LOOSE", get("APIC2", "knob"));  // not in the type folder: the resource folder itself
	EXPECT_EQ("WAV3", get("wave", "hit"));
	// An empty file is a valid resource of size 0, not an error.
	EXPECT_EQ("", get("png", "empty"));
	// The message names the path in the resource folder itself, which is where the search goes
	// after the type's folder.
	EXPECT_EQ("Can't find file " + bundle + "/Contents/Resources/nothing.png", error_of("png", "nothing"));
	// Asked twice: the same bytes at the same place, read once.
	const void* a = nullptr;
	const void* b = nullptr;
	get("QVPB", "default_preset_bank", &a);
	// The file changes on disk, but the second request gets the copy in memory. A pointer handed
	// out earlier thus still shows the same bytes.
	root.write("Vortigan.dpm/Contents/Resources/qvpb/default_preset_bank.qvpb", "CHANGED");
	EXPECT_EQ("BANK", get("QVPB", "default_preset_bank", &b));
	EXPECT_EQ(a, b);
	// The front returns the address alone.
	EXPECT_EQ(0, std::memcmp(sys::get_resource("apic2", "background"), "APIC", 4));
}

// Files of a type's folder are opened in that folder, kept open between reads: a file comes
// from the bundle and folder the plug-in path names at the time it is asked for, also after
// the path changed, or when the folder was replaced by a new one of the same name.
TEST_F(ResourceTest, FilesComeFromTheFolderThePathNamesNow)
{
	const std::string other = root.mkdir("Other.dpm");
	root.write("Vortigan.dpm/Contents/Resources/apic2/a.apic", "A1");
	// "b" is in both bundles with different bytes, so the answer tells which folder was read. "c"
	// is in this one alone.
	root.write("Vortigan.dpm/Contents/Resources/apic2/b.apic", "B1");
	root.write("Vortigan.dpm/Contents/Resources/apic2/c.apic", "C1");
	root.write("Other.dpm/Contents/Resources/apic2/b.apic", "B2");
	root.write("Other.dpm/Contents/Resources/qvpb/b.qvpb", "Q2");
	root.write("Other.dpm/Contents/Resources/apic2/d.apic", "D2");
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	// This opens the type's folder in the first bundle before the path changes.
	EXPECT_EQ("A1", get("apic2", "a"));
	sys::VarMac::use_instance().set_plugin_path(other);
	EXPECT_EQ("Q2", get("QVPB", "b"));
	EXPECT_EQ("B2", get("apic2", "b"));  // not read before: from the bundle named now
	// The first bundle has c.apic, so a folder still held open from there would answer "C1"
	// instead of failing.
	EXPECT_EQ("Can't find file " + other + "/Contents/Resources/c.apic", error_of("apic2", "c"));
	sys::VarMac::use_instance().set_plugin_path(bundle);
	EXPECT_EQ("C1", get("apic2", "c"));
	// The folder removed and made again under the same name.
	const std::string folder = bundle + "/Contents/Resources/apic2";
	// rmdir takes only an empty folder, so the files go first.
	for (const char* f : {"a.apic", "b.apic", "c.apic"}) {
		ASSERT_EQ(0, ::unlink((folder + "/" + f).c_str()));
	}
	ASSERT_EQ(0, ::rmdir(folder.c_str()));
	// A new name is used because "a", "b" and "c" are in memory by now and would be answered
	// without touching the disk. A handle on the removed folder could not find this file.
	root.write("Vortigan.dpm/Contents/Resources/apic2/e.apic", "E1");
	EXPECT_EQ("E1", get("apic2", "e"));
}

// Files are kept packed in large blocks: every one keeps its own bytes, whatever the sizes
// around it (blocks filled up, a file too large to share a block), at an aligned address.
TEST_F(ResourceTest, IndividualFilesOfAllSizesKeepTheirBytes)
{
	// The sizes sit on and around 16 and 4096 bytes and go on to 3 MiB and just over 1 MiB. They
	// repeat every eleven files, so small and large ones follow each other in turn.
	const size_t sizes[] = {1, 15, 16, 17, 4095, 4097, 65536, 3u << 20, 1000, (1u << 20) + 3, 300000};
	std::vector<std::string> content;
	for (int i = 0; i < 160; ++i) {
		const size_t len = sizes[size_t(i) % (sizeof(sizes) / sizeof(sizes[0]))];
		std::string bytes(len, '\0');
		// The bytes depend on the file number as well as the offset: file 0 starts with 0 and file
		// 1 with 131. As 131 is odd, no two of the 160 files start with the same byte, and one
		// laid over another would show.
		for (size_t k = 0; k < len; ++k) bytes[k] = char((k * 7 + size_t(i) * 131) & 0xFF);
		root.write("Vortigan.dpm/Contents/Resources/apic2/p" + std::to_string(i) + ".apic", bytes);
		content.push_back(bytes);
	}
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	std::vector<const void*> addr(content.size());
	for (size_t i = 0; i < content.size(); ++i) {
		ASSERT_EQ(content[i], get("apic2", "p" + std::to_string(i), &addr[i])) << i;
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(addr[i]) % 16) << i;
	}
	// Read again once all are in: none was written over by a later one.
	for (size_t i = 0; i < content.size(); ++i) {
		const void* again = nullptr;
		ASSERT_EQ(content[i], get("apic2", "p" + std::to_string(i), &again)) << i;
		EXPECT_EQ(addr[i], again) << i;
	}
}

TEST_F(ResourceTest, TraversalNamesAreRefused)
{
	// Three steps up from the Resources folder lead exactly to this file. It does exist, so the
	// refusal comes from the check of the name and not from a failed search.
	root.write("secret.apic", "SECRET");
	root.write("Vortigan.dpm/Contents/Resources/apic2/ok.apic", "OK");
	const ResourceManager::ResourceMethod methods[] = {ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES,
	                                                   ResourceManager::ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES};
	// A slash, a backslash or two dots in a row anywhere is enough. "x..y" is refused although it
	// would stay inside the folder.
	const char* names[] = {"../../../secret", "a/b", "a\\b", "..", "x..y"};
	for (const auto m : methods) {
		ResourceManager::use_instance().set_resource_method(m);
		for (const char* n : names) {
			EXPECT_EQ(std::string("Invalid resource name. Type = apic2 Name = ") + n, error_of("apic2", n)) << n;
		}
		// The type becomes part of the path too and goes through the same check, with the same
		// message.
		EXPECT_EQ("Invalid resource name. Type = ../apic2 Name = ok", error_of("../apic2", "ok"));
		EXPECT_EQ("OK", get("apic2", "ok"));
	}
}

TEST_F(ResourceTest, SharedIndividualFilesKeepOneCopyPerFileName)
{
	// With both files present the ending that equals the full type is taken before the shortened
	// one.
	root.write("Vortigan.dpm/Contents/Resources/wave/hit.wave", "WAV4");
	root.write("Vortigan.dpm/Contents/Resources/wave/hit.wav", "WAV3");
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_BUNDLE_SHARED_INDIVIDUAL_FILES);
	const void* a = nullptr;
	const void* b = nullptr;
	EXPECT_EQ("WAV4", get("wave", "hit", &a));
	EXPECT_EQ("WAV4", get("WAVE", "hit", &b));
	EXPECT_EQ(a, b);
	ResourceManager::ResourceMap* shared = ResourceManager::use_instance().use_bundle_shared_rsrc_map();
	// The key is the file name with its ending and not the name asked for, so requests spelled
	// "wave" and "WAVE" share one entry.
	EXPECT_EQ(1u, shared->count("hit.wave"));
	// The map hangs in the shared manager under a text key, and both ways of asking must lead to
	// the same object.
	EXPECT_EQ(shared, sys::SharedResourceManager::use_instance().get<ResourceManager::ResourceMap>("ResourceMap"));
}

TEST_F(ResourceTest, BundleContainersAndTheirDamage)
{
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_BUNDLE);
	// In this method one file holds all resources of a type, record after record, and is named
	// after the type in lower case without an ending. An empty name is a key like any other.
	root.write("Vortigan.dpm/Contents/Resources/qvpb", record("a", "AAA") + record("", "E") + record("a", "A2"));
	// A file without records is not damaged: it loads as an empty set, and the name is then not
	// found.
	root.write("Vortigan.dpm/Contents/Resources/zero", "");
	// A size field with nothing after it counts as cut off, even when the size is 0. The same
	// empty record is accepted in the next file, where another record follows.
	root.write("Vortigan.dpm/Contents/Resources/lastempty", record("x", ""));
	root.write("Vortigan.dpm/Contents/Resources/midempty", record("x", "") + record("y", "Y"));
	root.write("Vortigan.dpm/Contents/Resources/noname", "abc");
	// The full record is 1 + 1 + 4 + 3 = 9 bytes. Cut to 7, it keeps the name, the size of 3 and
	// just one byte of data.
	root.write("Vortigan.dpm/Contents/Resources/nodata", record("x", "XYZ").substr(0, 7));
	const void* a = nullptr;
	const void* b = nullptr;
	EXPECT_EQ("A2", get("QVPB", "a", &a));  // the later record wins
	EXPECT_EQ("A2", get("QVPB", "a", &b));
	EXPECT_EQ(a, b);
	EXPECT_EQ("E", get("QVPB", ""));
	EXPECT_EQ("Resource not found. Type = QVPB Name = b", error_of("QVPB", "b"));
	EXPECT_EQ("Resource not found. Type = zero Name = x", error_of("zero", "x"));
	EXPECT_EQ("Unexpected EOR while reading rsrc size. Type = lastempty", error_of("lastempty", "x"));
	EXPECT_EQ("", get("midempty", "x"));
	EXPECT_EQ("Unexpected EOR while reading rsrc name. Type = noname", error_of("noname", "x"));
	EXPECT_EQ("Unexpected EOR while reading rsrc data. Type = nodata", error_of("nodata", "x"));
	EXPECT_EQ("Can't find file " + bundle + "/Contents/Resources/absent", error_of("absent", "x"));
}

TEST_F(ResourceTest, ResourceChainContainers)
{
	ResourceManager::use_instance().set_resource_method(ResourceManager::ResourceMethod_RSRC);
	const std::string file = root.path() + "/res.rsrc";
	const std::string c = record("one", "1") + record("two", "22");
	// Here the container of a type is a resource of type 'RSRC' whose own name is the type. The
	// bytes inside have the same record format as the bundle files.
	ASSERT_TRUE(standin::resources::write_resource_file(
		file, {{make_fcc("RSRC"), 128, "png", std::vector<unsigned char>(c.begin(), c.end())},
	           {make_fcc("RSRC"), 129, "empty", {}}}));
	FSRef ref;
	ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr));
	// Opening the file adds it to the chain of open resource files, which is how the requests
	// below find it without being given a file.
	const ResFileRefNum rf = FSOpenResFile(&ref, fsRdPerm);
	ASSERT_GT(rf, 0);
	EXPECT_EQ("22", get("png", "two"));
	EXPECT_EQ("Can't find rsrc 'RSRC' name = apic2", error_of("apic2", "x"));
	// A container of size 0 is an error by this method, unlike an empty bundle file.
	EXPECT_EQ("GetHandleSize failed. Type = empty", error_of("empty", "x"));
	// 256 is the first length that does not fit the single length byte of a resource name.
	EXPECT_EQ("rsrc type name > 255. Type = " + std::string(256, 't'), error_of(std::string(256, 't'), "x"));
	// Takes the file off the chain again, so that later lookups do not search it.
	CloseResFile(rf);
}

TEST(SharedResourceManager, CountsOnlyInstancesThatUseTheMap)
{
	// An id of its own keeps this test apart from the shared map the resource manager uses, so it
	// starts with no map and a count of 0.
	sys::SharedResourceManager::_random_fcc_id = make_fcc("tst1");
	auto* first = new sys::SharedResourceManager;
	// Set again after each constructor, so that the calls that follow look under 'tst1' whatever
	// the constructor left in the static id.
	sys::SharedResourceManager::_random_fcc_id = make_fcc("tst1");
	EXPECT_EQ(nullptr, first->get_ptr());
	EXPECT_EQ(0, first->get_ref_count());
	// The first use creates the map and counts this instance. Using it again returns the same map
	// and does not count twice.
	sys::SharedResourceManager::KeyPtrMap* m = first->use_key_ptr_map();
	EXPECT_EQ(m, first->use_key_ptr_map());
	EXPECT_EQ(1, first->get_ref_count());
	// Asking for an unknown key gives null and adds no entry, as the size of 0 shows.
	EXPECT_EQ(nullptr, first->get<int>("nothing"));
	EXPECT_EQ(0u, m->size());

	auto* second = new sys::SharedResourceManager;
	sys::SharedResourceManager::_random_fcc_id = make_fcc("tst1");
	// Another instance under the same id gets the same map and is counted as its second user.
	EXPECT_EQ(m, second->use_key_ptr_map());
	EXPECT_EQ(2, first->get_ref_count());
	auto* bystander = new sys::SharedResourceManager;  // never uses the map
	sys::SharedResourceManager::_random_fcc_id = make_fcc("tst1");
	delete bystander;
	// The count is unchanged: an instance gives back only what it took, so one that did not use
	// the map cannot bring about its early end.
	EXPECT_EQ(2, first->get_ref_count());
	delete second;
	EXPECT_EQ(1, first->get_ref_count());
	// One user is left, so the map has to stay where it is.
	EXPECT_EQ(m, first->get_ptr());
	// The last user goes, and the map and its record go with it.
	delete first;
	sys::SharedResourceManager::PtrRefCount prc;
	// A new instance can look at the record without calling use_key_ptr_map(), which would create
	// the map again and spoil the check.
	sys::SharedResourceManager probe;
	sys::SharedResourceManager::_random_fcc_id = make_fcc("tst1");
	probe.get_ptr_ref_count(prc);
	EXPECT_EQ(nullptr, prc._ptr);
	EXPECT_EQ(0, prc._ref_count);
}
