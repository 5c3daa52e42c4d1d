// Instances: opened and closed a hundred times, cold (the plug-in started anew for each) and
// warm (the plug-in running), several at once; each instance keeps to itself.

#include "ValidationKit.h"

#include <cstring>

namespace {

using namespace validation;

class Instances : public PluginTest {
protected:
	// A few blocks of noise through the instance; empty, or what went wrong.
	std::string play(rizihost::HostInstance& inst, int32_t rate, uint64_t seed, int blocks)
	{
		Rng rng(seed);
		AudioIo io(inst.get_nbr_inputs(), inst.get_nbr_outputs(), 512);
		int64_t pos = 0;
		for (int b = 0; b < blocks; ++b) {
			const int32_t n = random_block(rng, 512);
			for (int c = 0; c < io.get_nbr_in(); ++c) {
				fill_signal(Signal::NOISE, io.in(c), n, pos, c, rate, rng);
			}
			RtCounts counts;
			const std::string err = io.render(inst, n, counts);
			if (!err.empty()) {
				return err;
			}
			if (io.find_non_finite(n) >= 0) {
				return "non-finite output";
			}
			if (!counts.is_clean()) {
				return "audio thread: " + counts.describe();
			}
			pos += n;
		}
		return std::string();
	}
};

// Every cycle loads the bundle, starts the plug-in, makes one instance, plays and saves it,
// then lets everything go.
TEST_F(Instances, ColdOpenAndCloseWithThePluginStartedEachTime)
{
	for (int i = 0; i < 10; ++i) {
		const char* type = TYPE_ARR[i % 3];
		const int32_t rate = RATE_ARR[(i * 5) % 12];
		SCOPED_TRACE("cold cycle " + std::to_string(i) + " [type " + type + ", rate " + std::to_string(rate) + "]");
		if (i > 0) {
			ASSERT_TRUE(_host.load(VORTIGAN_BUNDLE)) << _host.get_error();
		}
		rizihost::HostInstance* inst = open(type, rate);
		ASSERT_NE(inst, nullptr);
		EXPECT_EQ("", play(*inst, rate, uint64_t(i), 4));
		EXPECT_FALSE(save_payload(*inst, "QVOC").empty());
		close(inst);
		_host.unload();
	}
}

// What the plug-in says of itself before any instance exists matches what its instances do:
// names, maker, version, distinct effect types with the channels they declare.
TEST_F(Instances, EffectTypesDescribeThemselvesAsTheyPlay)
{
	EXPECT_FALSE(_host.get_plugin_names().empty());
	OSType maker = 0;
	EXPECT_FALSE(_host.get_manufacturer_names(&maker).empty());
	EXPECT_NE(0u, maker);
	EXPECT_GT(_host.get_version(), 0);
	const std::vector<rizihost::HostEffectType> type_list = _host.list_effect_types();
	ASSERT_EQ(3u, type_list.size());
	for (size_t i = 0; i < type_list.size(); ++i) {
		const rizihost::HostEffectType& t = type_list[i];
		SCOPED_TRACE("effect type " + std::to_string(i) + " \"" + t._name + "\"");
		EXPECT_FALSE(t._name.empty());
		for (size_t k = 0; k < i; ++k) {
			EXPECT_NE(type_list[k]._id, t._id) << "two effect types share an id";
		}
		rizihost::HostInstance* inst = _host.create_instance(int(i), 44100);
		ASSERT_NE(inst, nullptr);
		EXPECT_EQ(t._nbr_in, inst->get_nbr_inputs());
		EXPECT_EQ(t._nbr_out, inst->get_nbr_outputs());
		EXPECT_GT(inst->get_nbr_controls(), 2);
		EXPECT_GT(inst->use_process().HostGetMasterBypassControl(), 0);
		EXPECT_EQ(1, inst->get_nbr_midi_nodes());
		EXPECT_EQ(maker, get_maker(*inst)) << "the state chunks carry another maker than the plug-in";
		close(inst);
	}
}

// A host without MIDI, without a tempo and without a clock for its plug-ins still gets working
// instances; the tempo may come and go while they play.
TEST_F(Instances, AHostWithoutMidiTempoOrClock)
{
	_host.set_midi_offered(false);
	_host.set_clock_offered(false);
	_host.remove_tempo();
	for (int i = 0; i < 3; ++i) {
		SCOPED_TRACE(std::string("[type ") + TYPE_ARR[i] + ", rate 44100, no MIDI, tempo or clock]");
		rizihost::HostInstance* inst = open(TYPE_ARR[i], 44100);
		ASSERT_NE(inst, nullptr);
		EXPECT_EQ("", play(*inst, 44100, uint64_t(i), 6));
		_host.set_tempo(90.0 + 30.0 * i);
		EXPECT_EQ("", play(*inst, 44100, uint64_t(i), 6));
		tick();
		_host.remove_tempo();
		EXPECT_EQ("", play(*inst, 44100, uint64_t(i), 6));
		tick();
		const Bytes state = save_payload(*inst, "QVOC");
		EXPECT_FALSE(state.empty());
		EXPECT_EQ(0, restore_payload(*inst, "QVOC", state, get_maker(*inst)));
		close(inst);
	}
}

// Thirty instances of each type one after the other (with the ten cold ones above, a hundred).
class WarmInstances : public Instances, public ::testing::WithParamInterface<const char*> {};

TEST_P(WarmInstances, OpenAndCloseThirtyTimes)
{
	const char* type = GetParam();
	for (int i = 0; i < 30; ++i) {
		// The rates up to 48 kHz: the dearer ones are made in the cold cycles.
		const int32_t rate = RATE_ARR[(i * 5) % 7];
		SCOPED_TRACE("warm cycle " + std::to_string(i) + " [type " + type + ", rate " + std::to_string(rate) + "]");
		rizihost::HostInstance* inst = open(type, rate);
		ASSERT_NE(inst, nullptr);
		if (i % 6 == 0) {
			EXPECT_EQ("", play(*inst, rate, uint64_t(i), 3));
		}
		close(inst);
		if (i % 10 == 0) {
			tick();
		}
	}
	EXPECT_EQ(0, _host.get_nbr_instances());
}

INSTANTIATE_TEST_SUITE_P(Validation, WarmInstances, ::testing::ValuesIn(TYPE_ARR),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Eight instances at once, played in turn as a host plays its tracks; two of them are twins
// (same type, rate, settings and input) and stay bit for bit equal while the others are
// automated, saved and closed around them.
TEST_F(Instances, SeveralAtOnceKeepToThemselves)
{
	const int32_t rate = 48000;
	rizihost::HostInstance* twin_a = open("ssRT", rate);
	rizihost::HostInstance* twin_b = open("ssRT", rate);
	ASSERT_TRUE(twin_a != nullptr && twin_b != nullptr);
	std::vector<rizihost::HostInstance*> others;
	for (int i = 0; i < 6; ++i) {
		others.push_back(open(TYPE_ARR[i % 3], RATE_ARR[(i * 5) % 12]));
		ASSERT_NE(others.back(), nullptr);
	}
	Rng ctl_rng(77);
	randomize_controls(*twin_a, ctl_rng);
	ASSERT_EQ(0, restore_payload(*twin_b, "QVOC", save_payload(*twin_a, "QVOC"), get_maker(*twin_a)));

	Rng rng(78);
	AudioIo io_a(2, 2, 512);
	AudioIo io_b(2, 2, 512);
	std::vector<std::unique_ptr<AudioIo>> io_others;
	for (rizihost::HostInstance* o : others) {
		io_others.emplace_back(new AudioIo(o->get_nbr_inputs(), o->get_nbr_outputs(), 512));
	}
	int64_t pos = 0;
	for (int b = 0; b < 200; ++b) {
		const int32_t n = 1 + rng.below(512);
		for (int c = 0; c < 2; ++c) {
			fill_signal(Signal::NOISE, io_a.in(c), n, pos, c, rate, rng);
			std::memcpy(io_b.in(c), io_a.in(c), sizeof(float) * size_t(n));
		}
		RtCounts counts;
		ASSERT_EQ("", io_a.render(*twin_a, n, counts));
		for (size_t k = 0; k < others.size(); ++k) {
			if (others[k] == nullptr) {
				continue;
			}
			// The others: other input, automation, state saved and restored, one closed.
			for (int c = 0; c < io_others[k]->get_nbr_in(); ++c) {
				fill_signal(Signal::FULL_SCALE, io_others[k]->in(c), n, pos, c, rate, rng);
			}
			ASSERT_EQ("", io_others[k]->render(*others[k], n, counts));
			others[k]->set_control(3 + rng.below(others[k]->get_nbr_controls() - 2), rng.unit());
			if (b % 50 == 25) {
				restore_payload(*others[k], "QVOC", save_payload(*others[k], "QVOC"), get_maker(*others[k]));
			}
			if (b == 120 && k == 2) {
				close(others[k]);
				others[k] = nullptr;
			}
		}
		ASSERT_EQ("", io_b.render(*twin_b, n, counts));
		for (int c = 0; c < 2; ++c) {
			ASSERT_EQ(0, std::memcmp(io_a.out(c), io_b.out(c), sizeof(float) * size_t(n)))
				<< "twin instances differ on output " << c << " in block " << b << " [type ssRT, rate " << rate
				<< ", block " << n << ", seed 78]";
		}
		Repro repro;
		repro._type = "ssRT and others";
		repro._rate = rate;
		repro._block = n;
		repro._seed = 78;
		expect_rt_clean(counts, repro);
		if (b % 20 == 0) {
			tick();
		}
		pos += n;
	}
}

}  // namespace
