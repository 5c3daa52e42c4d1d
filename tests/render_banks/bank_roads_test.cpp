// A preset-bank file reaches the effect by two roads: the renderer reads it (--list-programs,
// --bank) with its own copy of the effect, and the plug-in gets the bank image as a host's
// "QVPB" chunk. Mutants of a factory bank must be taken or refused alike by both, a refusal
// must come at reading and name the file, and a bank the renderer took must reach the plug-in.
// The size of a bank is bounded by the largest bank Vortigan accepts.
#include "support/AllocCounter.h"
#include "support/PrivateHome.h"
#include "tools/render/HostSession.h"

#include "effect/dsp/VortiganBankConverter.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-banks"));

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A preset-bank file holding image, its header announcing the image's length.
Bytes framed(const Bytes& image)
{
	Bytes file = {'Q', 'V', 'P', 'B', 0, 0, 0, 0};
	rizi::be::write_s32(file.data() + 4, int32_t(image.size()));
	file.insert(file.end(), image.begin(), image.end());
	return file;
}

struct Mutant {
	std::string name;
	Bytes image;
};

// Byte flips over the bank header and the whole of program 0 (more kinds over their counts
// and the name), and every ninth byte of the rest; cuts at and around the program boundaries
// (an empty image is no bank: a host's empty chunk reads nothing); extensions, one program
// more and one less.
std::vector<Mutant> make_mutants(const Bytes& image)
{
	std::vector<Mutant> list;
	const long stride = rizi::be::read_s32(image.data() + 4);
	const long nbr_prog = rizi::be::read_s32(image.data());
	for (size_t pos = 0; pos < image.size(); ++pos) {
		const bool dense = long(pos) < 8 + stride;
		const bool denser = long(pos) < 8 + rizi::ProgramSlot::HEADER_SIZE + rizi::ProgramSlot::NAME_SIZE;
		for (const uint8_t mask : {uint8_t(0x01), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x04), uint8_t(0x10)}) {
			if (denser || (dense && mask >= 0x80) || (pos % 9 == 0 && mask == 0x01)) {
				Bytes m = image;
				m[pos] ^= mask;
				list.push_back({"flip " + std::to_string(mask) + " at " + std::to_string(pos), m});
			}
		}
	}
	std::vector<long> cuts = {1, 4, 7, 8, 9, long(image.size()) - 1};
	for (long p = 0; p < nbr_prog; ++p) {
		for (const long d : {0L, 1L, 12L, 13L, 76L, 476L}) {
			cuts.push_back(8 + p * stride + d);
		}
	}
	for (const long c : cuts) {
		if (c > 0 && c < long(image.size())) {
			list.push_back({"cut to " + std::to_string(c), Bytes(image.begin(), image.begin() + c)});
		}
	}
	for (const long n : {1L, 4L, stride}) {
		Bytes m = image;
		m.insert(m.end(), size_t(n), uint8_t(0));
		list.push_back({"extended by " + std::to_string(n), m});
	}
	Bytes more = image;
	more.insert(more.end(), image.begin() + 8, image.begin() + 8 + stride);
	rizi::be::write_s32(more.data(), int32_t(nbr_prog + 1));
	list.push_back({"one program more", more});
	Bytes less(image.begin(), image.end() - stride);
	rizi::be::write_s32(less.data(), int32_t(nbr_prog - 1));
	list.push_back({"one program less", less});
	// Shapes the plug-in takes and converts (or keeps) itself: banks of two and three programs,
	// a program announcing 99 values inside its stride (program 3, and program 0, whose size
	// the bank's own writer would take as everyone's stride).
	for (const long n : {2L, 3L}) {
		Bytes few(image.begin(), image.begin() + 8 + n * stride);
		rizi::be::write_s32(few.data(), int32_t(n));
		list.push_back({std::to_string(n) + " programs", few});
	}
	for (const long p : {3L, 0L}) {
		Bytes short_prog = image;
		rizi::be::write_s16(short_prog.data() + 8 + p * stride + 6, 99);
		list.push_back({"program " + std::to_string(p) + " of 99 values", short_prog});
	}
	return list;
}

class BankRoads : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();
	}

	void SetUp() override
	{
		_path = std::string(std::getenv("VORTIGAN_HOME")) + "/mutant-" + std::to_string(long(::getpid())) + ".pbk";
		_factory = read_file(VORTIGAN_FACTORY_BANK);
		ASSERT_GT(_factory.size(), 16u);
		_inst.reset(new render::Instance);
	}
	void TearDown() override { std::remove(_path.c_str()); }

	// The renderer's reading of the file at _path: empty when taken, else its message.
	std::string renderer_reads(rizi::BankManager& bank)
	{
		render::RenderOptions opt;
		opt._bank_path = _path;
		try {
			bank = render::load_bank(opt);
		} catch (const render::RenderError& e) {
			return e.what();
		}
		return "";
	}

	std::string _path;
	Bytes _factory;
	std::unique_ptr<render::Instance> _inst;
};

TEST_F(BankRoads, MutantsAreTakenOrRefusedAlikeByRendererAndPlugIn)
{
	render::BundleRun run;
	run.load(VORTIGAN_BUNDLE_DIR);
	run.start(44100, 2);
	const std::vector<uint8_t> state = run.save_state();

	const Bytes image(_factory.begin() + 8, _factory.end());
	int nbr_taken = 0;
	int nbr_refused = 0;
	for (const Mutant& m : make_mutants(image)) {
		write_file(_path, framed(m.image));
		rizi::BankManager bank;
		const std::string err = renderer_reads(bank);
		bool plugin_took = true;
		try {
			run.restore("QVPB", m.image, "the bank");
		} catch (const render::RenderError&) {
			plugin_took = false;
		}
		EXPECT_EQ(err.empty(), plugin_took) << m.name << ": renderer says \"" << err << "\"";
		if (!err.empty()) {
			++nbr_refused;
			EXPECT_NE(std::string::npos, err.find(render::in_quotes(_path))) << m.name << ": " << err;
		} else {
			++nbr_taken;
			// What the renderer read, the plug-in takes from it.
			try {
				run.restore_bank_and_state(bank, state);
			} catch (const std::exception& e) {
				ADD_FAILURE() << m.name << ": " << e.what();
			}
		}
	}
	// Both kinds occur, so the comparison means something.
	EXPECT_GT(nbr_taken, 100);
	EXPECT_GT(nbr_refused, 100);
}

// The factory bank with every program's name field grown to the largest the format holds:
// the largest bank the effect reads.
Bytes largest_bank(const Bytes& factory)
{
	const long stride = rizi::be::read_s32(factory.data() + 12);
	const long nbr_prog = rizi::be::read_s32(factory.data() + 8);
	const long name_field = rizi::be::read_s16(factory.data() + 16 + 4);
	const long big_stride = stride - name_field + INT16_MAX;
	Bytes image(8, 0);
	rizi::be::write_s32(image.data(), int32_t(nbr_prog));
	rizi::be::write_s32(image.data() + 4, int32_t(big_stride));
	for (long p = 0; p < nbr_prog; ++p) {
		const uint8_t* prog = factory.data() + 16 + p * stride;
		Bytes big(prog, prog + rizi::ProgramSlot::HEADER_SIZE + name_field);
		rizi::be::write_s16(big.data() + 4, INT16_MAX);
		big.resize(size_t(rizi::ProgramSlot::HEADER_SIZE + INT16_MAX), 0);
		big.insert(big.end(), prog + rizi::ProgramSlot::HEADER_SIZE + name_field, prog + stride);
		image.insert(image.end(), big.begin(), big.end());
	}
	return framed(image);
}

TEST_F(BankRoads, SizeIsBoundedByTheLargestBankTheEffectReads)
{
	const Bytes largest = largest_bank(_factory);
	EXPECT_EQ(long(largest.size()), rizi::QvpbFileHeader::SIZE + rizi::QvpbFileOp::MAX_BANK_IMAGE_SIZE);

	write_file(_path, largest);
	rizi::BankManager bank;
	EXPECT_EQ("", renderer_reads(bank));
	EXPECT_EQ(VortiganBankConverter::NBR_PROG, bank.get_nbr_prog());

	// One byte more than the largest bank is not read at all.
	Bytes over = largest;
	over.push_back(0);
	write_file(_path, over);
	const std::string err = renderer_reads(bank);
	EXPECT_NE(std::string::npos, err.find(render::in_quotes(_path) + " is too large")) << err;

	// A file of 3 GB announcing the largest image the header can: refused at once, without
	// reading it in.
	Bytes head = {'Q', 'V', 'P', 'B', 0x7F, 0xFF, 0xFF, 0xFF};
	write_file(_path, head);
	ASSERT_EQ(0, ::truncate(_path.c_str(), 3LL * 1024 * 1024 * 1024));
	testsupport::alloc_max_size_reset();
	const auto t0 = std::chrono::steady_clock::now();
	std::string huge_err;
	{
		testsupport::AllocScope scope;
		huge_err = renderer_reads(bank);
	}
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	EXPECT_NE(std::string::npos, huge_err.find(render::in_quotes(_path) + " is too large")) << huge_err;
	EXPECT_LT(testsupport::alloc_max_size(), size_t(1024 * 1024));
	EXPECT_LT(secs, 1.0);

	// The plug-in's own reading of bank files (its load-bank panel, its program loader).
	VortiganBankConverter conv;
	rizi::BankManager plugin_bank;
	EXPECT_EQ(rizi::QvpbErr_TOO_LARGE, rizi::QvpbFileOp::load_bank(_path.c_str(), plugin_bank, &conv, false));

	// The host's bank chunk: the largest bank is taken, one byte more is not.
	render::BundleRun run;
	run.load(VORTIGAN_BUNDLE_DIR);
	run.start(44100, 2);
	const Bytes largest_image(largest.begin() + 8, largest.end());
	EXPECT_NO_THROW(run.restore("QVPB", largest_image, "the bank"));
	const Bytes over_image(over.begin() + 8, over.end());
	try {
		run.restore("QVPB", over_image, "the bank");
		ADD_FAILURE() << "a bank chunk larger than the largest bank was taken";
	} catch (const render::RenderError& e) {
		EXPECT_NE(std::string::npos, std::string(e.what()).find("(code -1014)")) << e.what();
	}
}

}  // namespace
