// The state block, programs and factory banks through the effect's own processor: the
// default bank comes from the bundle at init, the state round-trips byte for byte, banks from
// the host reach the audio thread and the next state, and the twelve factory presets sound
// different from each other.
#include "StateFixture.h"

#include "support/AllocCounter.h"
#include "support/BundleResources.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

struct Proc {
	Proc()
	{
		dsp.reset(new VortiganDsp);
		host_ptr = new state_test::FakeHost;  // owned by the processor
		dsp->set_host(*host_ptr);
		dsp->set_bkg(bkg);
		bkg.set_dsp(*dsp);
		init_ret = dsp->init();
		dsp->set_default_state();
		dsp->set_sample_freq(44100.0f);
	}
	~Proc() { dsp->restore(); }

	Bytes write() const
	{
		basic::SerializableInterface* ser = dsp->get_serializer();
		Bytes b(size_t(ser->get_object_size()), 0xEE);
		EXPECT_EQ(0, ser->write_to_memory(b.data()));
		return b;
	}

	rizi::BkgContainer bkg;
	std::unique_ptr<VortiganDsp> dsp;
	state_test::FakeHost* host_ptr = nullptr;
	int init_ret = -100;
};

class DspStateTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { quarnel::dsp::BasicMixingAlign::setup(); }
	void SetUp() override
	{
		testsupport::point_resources_at(VORTIGAN_TEST_BUNDLE);
	}
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }
};

std::vector<float> render(VortiganDsp& dsp, const std::vector<float>& in_l, const std::vector<float>& in_r)
{
	const long n = long(in_l.size());
	std::vector<float> out_l(static_cast<size_t>(n)), out_r(static_cast<size_t>(n));
	for (long pos = 0; pos < n; pos += 256) {
		const long len = std::min(256L, n - pos);
		float* out_arr[2] = {out_l.data() + pos, out_r.data() + pos};
		const float* in_arr[2] = {in_l.data() + pos, in_r.data() + pos};
		dsp.process_replacing(out_arr, in_arr, len, false);
	}
	out_l.insert(out_l.end(), out_r.begin(), out_r.end());
	return out_l;
}

}  // namespace

TEST_F(DspStateTest, InitLoadsTheFactoryBankFromTheBundle)
{
	Proc p;
	ASSERT_EQ(0, p.init_ret);
	const rizi::BankManager& bank = p.dsp->use_bank();
	ASSERT_EQ(12, bank.get_nbr_prog());
	EXPECT_STREQ("Clean Slate", bank[0].get_name());
	EXPECT_STREQ("Parallel Smash", bank[11].get_name());
	EXPECT_STREQ("Feedback Drone", p.dsp->use_state_bank()[7].get_name());
	EXPECT_EQ(p.dsp.get(), p.dsp->get_serializer());
	EXPECT_NE(nullptr, p.dsp->get_converter());
	EXPECT_EQ(6928, p.dsp->get_serializer()->get_object_size());

	// The first program is the default state itself.
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(bank[0][i], p.dsp->get_param_ref(i).get_val_norm()) << i;
	}
}

TEST_F(DspStateTest, StateRoundTripsThroughTheProcessor)
{
	Proc a;
	ASSERT_EQ(0, a.init_ret);
	a.dsp->apply_program_full(a.dsp->use_bank()[4]);
	a.dsp->set_program_name("Four-Band Glue, edited");
	a.dsp->get_param_ref(6).write_val_norm(0.8f);
	a.dsp->notify_oversampling(true);
	const Bytes block = a.write();
	ASSERT_EQ(6928u, block.size());

	Proc b;
	ASSERT_EQ(0, b.dsp->read_from_memory(block.data(), long(block.size())));
	EXPECT_EQ(block, b.write());
	EXPECT_EQ("Four-Band Glue, edited", b.dsp->get_program_name());
	EXPECT_TRUE(b.dsp->get_oversampling_flag());
	EXPECT_EQ(0.8f, b.dsp->get_param_ref(6).get_val_norm());
	EXPECT_EQ(1u, b.host_ptr->_bank_arr.size());

	// Through the contract the host adapter uses, without a length: the same.
	Proc c;
	ASSERT_EQ(0, c.dsp->get_serializer()->read_from_memory(block.data()));
	EXPECT_EQ(block, c.write());

	// A block cut short is refused and changes nothing.
	Proc d;
	const Bytes before = d.write();
	const Bytes cut(block.begin(), block.begin() + 3000);
	EXPECT_EQ(-1, d.dsp->get_serializer()->read_from_memory(cut.data(), long(cut.size())));
	EXPECT_EQ(before, d.write());
}

TEST_F(DspStateTest, BankFromTheHostReachesTheAudioThreadAndTheNextState)
{
	Proc p;
	ASSERT_EQ(0, p.init_ret);
	rizi::BankManager bank = p.dsp->use_bank();
	bank[2].set_name("Swapped In");
	// One program of the older layout: converted on arrival.
	bank[5].set_extra_byte_size(0);
	bank[5][35] = 28.0f / 81.0f;
	basic::LockFreeBuffer<rizi::BankManager> buf(false);
	buf.write(bank);
	p.dsp->update_bank(buf);
	EXPECT_STREQ("Swapped In", p.dsp->use_bank()[2].get_name());
	EXPECT_EQ(48, p.dsp->use_bank()[5].get_extra_byte_size());
	EXPECT_EQ(float(51.0 / 150.0), p.dsp->use_bank()[5][35]);
	EXPECT_STREQ("Swapped In", p.dsp->use_state_bank()[2].get_name());
	EXPECT_EQ(6928, p.dsp->get_object_size());
}

TEST_F(DspStateTest, TakingABankOnTheAudioThreadAllocatesNothing)
{
	Proc p;
	ASSERT_EQ(0, p.init_ret);
	rizi::BankManager bank = p.dsp->use_bank();
	bank[1].set_extra_byte_size(0);  // older layout: converted in place
	bank[1][35] = 28.0f / 81.0f;
	bank[9].set_extra_byte_size(64);  // current, with more extra bytes than written here
	basic::LockFreeBuffer<rizi::BankManager> buf(false);
	buf.write(bank);
	{
		testsupport::AllocScope scope;
		p.dsp->update_bank(buf);
		EXPECT_EQ(0u, scope.count());
	}
	EXPECT_EQ(48, p.dsp->use_bank()[1].get_extra_byte_size());
	EXPECT_EQ(64, p.dsp->use_bank()[9].get_extra_byte_size());
	// A bank the state cannot carry whole is not offered to it: the state keeps the last one.
	EXPECT_EQ(48, p.dsp->use_state_bank()[9].get_extra_byte_size());
	EXPECT_EQ(6928, p.dsp->get_object_size());

	// A bank of the state's shape is, also without allocating.
	bank[9].set_extra_byte_size(48);
	bank[9].set_name("Offered");
	buf.write(bank);
	{
		testsupport::AllocScope scope;
		p.dsp->update_bank(buf);
		EXPECT_EQ(0u, scope.count());
	}
	EXPECT_STREQ("Offered", p.dsp->use_state_bank()[9].get_name());
}

TEST_F(DspStateTest, ProgramHandOverAppliesMorphableParametersOnly)
{
	Proc p;
	ASSERT_EQ(0, p.init_ret);
	rizi::ProgramSlot prog = p.dsp->use_bank()[1];
	prog[3] = 0.1f;  // "Master Vol" is not morphable
	prog[46] = 1.0f;  // "B1 Solo" neither
	const float master = p.dsp->get_param_ref(3).get_val_norm();
	p.dsp->set_program(prog);
	EXPECT_EQ(master, p.dsp->get_param_ref(3).get_val_norm());
	EXPECT_EQ(0.0f, p.dsp->get_param_ref(46).get_val_norm());
	EXPECT_EQ(prog[35], p.dsp->get_param_ref(35).get_val_norm());

	prog.set_nbr_param(99);
	EXPECT_THROW(p.dsp->set_program(prog), std::runtime_error);
	EXPECT_THROW(p.dsp->apply_program_full(prog), std::runtime_error);
}

TEST_F(DspStateTest, TheTwelveFactoryPresetsSoundDifferent)
{
	std::mt19937 rng(99);
	std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
	std::vector<float> in_l(44100), in_r(44100);
	for (size_t i = 0; i < in_l.size(); ++i) {
		in_l[i] = dist(rng);
		in_r[i] = dist(rng);
	}
	std::vector<std::vector<float>> out_arr;
	rizi::BankManager bank;
	for (int p = 0; p < 12; ++p) {
		Proc proc;
		ASSERT_EQ(0, proc.init_ret);
		if (p == 0) {
			bank = proc.dsp->use_bank();
		}
		proc.dsp->apply_program_full(bank[p]);
		out_arr.push_back(render(*proc.dsp, in_l, in_r));
		double energy = 0;
		for (float x : out_arr.back()) {
			ASSERT_TRUE(std::isfinite(x)) << bank[p].get_name();
			energy += double(x) * x;
		}
		// Stepping through the presets neither blasts nor vanishes. This noise is hot (-10.8 dBFS
		// RMS, white), so the hard-driven programs, levelled at -18 dBFS (FactoryProgramLevel),
		// compress it by up to 13 dB: within -14 to +8 dB of the noise's own level.
		const double level_db = 10 * std::log10(energy / (2 * 44100 * (1.0 / 12)));
		EXPECT_GT(level_db, -14.0) << bank[p].get_name();
		EXPECT_LT(level_db, 8.0) << bank[p].get_name();
	}
	for (int p = 0; p < 12; ++p) {
		for (int q = 0; q < p; ++q) {
			double diff = 0;
			double ref = 0;
			for (size_t i = 0; i < out_arr[p].size(); ++i) {
				const double d = double(out_arr[p][i]) - out_arr[q][i];
				diff += d * d;
				ref += double(out_arr[q][i]) * out_arr[q][i];
			}
			// At least -20 dB of difference between any two.
			EXPECT_GT(diff, 0.01 * ref) << bank[p].get_name() << " / " << bank[q].get_name();
		}
	}
}
