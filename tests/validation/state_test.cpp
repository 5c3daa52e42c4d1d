// State: saved, restored into a new instance and compared (bytes and sound); damaged states,
// programs and banks from a project are refused whole or play; programs, banks and Cordovan's
// keys change the sound while the instance plays.

#include "ValidationKit.h"

#include "support/CaseName.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace validation;

// Each test runs once per effect type, the parameter being the type's name.
class State : public PluginTest, public ::testing::WithParamInterface<const char*> {
protected:
	// A block of noise; the failure message, or empty.
	std::string play_block(rizihost::HostInstance& inst, AudioIo& io, int32_t n, int64_t pos, Rng& rng, const Repro& repro)
	{
		for (int c = 0; c < io.get_nbr_in(); ++c) {
			fill_signal(Signal::NOISE, io.in(c), n, pos, c, 44100, rng);
		}
		RtCounts counts;
		// The first failure wins: samples are examined only if the render succeeded, and the
		// counters only if the samples are finite too. The position is left alone, so the caller
		// advances pos by n.
		std::string err = io.render(inst, n, counts);
		if (err.empty() && io.find_non_finite(n) >= 0) {
			err = "non-finite output";
		}
		if (err.empty() && !counts.is_clean()) {
			err = "the audio thread did " + counts.describe();
		}
		// The repro text is added to failures only, since callers compare a good block with the
		// empty string.
		return err.empty() ? err : err + " " + repro.str();
	}
};

TEST_P(State, SavedStateRestoresToTheSameBytesAndTheSameSound)
{
	const char* type = GetParam();
	for (uint64_t seed = 1; seed <= 3; ++seed) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		rizihost::HostInstance* a = open(type, 44100);
		rizihost::HostInstance* b = open(type, 44100);
		ASSERT_TRUE(a != nullptr && b != nullptr);
		const OSType maker = get_maker(*a);
		Rng rng(seed);
		randomize_controls(*a, rng);
		// The saved bytes are edited outside the instance, restored into it and saved again. The
		// second save is the reference for the twin, so the comparison is between two payloads the
		// plug-in wrote itself, not with the edited bytes.
		Bytes state = save_payload(*a, "QVOC");
		ASSERT_TRUE(set_cordovan_all_keys(state));
		// Seed 2 runs with the flag on, seeds 1 and 3 with it off.
		ASSERT_TRUE(set_high_quality(state, seed % 2 == 0));
		ASSERT_EQ(0, restore_payload(*a, "QVOC", state, maker));
		state = save_payload(*a, "QVOC");
		ASSERT_EQ(0, restore_payload(*b, "QVOC", state, maker));
		EXPECT_EQ(state, save_payload(*b, "QVOC")) << "a restored state saves differently [type " << type << ", seed " << seed << "]";

		AudioIo io_a(a->get_nbr_inputs(), a->get_nbr_outputs(), 1024);
		AudioIo io_b(b->get_nbr_inputs(), b->get_nbr_outputs(), 1024);
		int64_t pos = 0;
		for (int blk = 0; blk < 40; ++blk) {
			const int32_t n = random_block(rng, 1024);
			Repro repro;
			repro._type = type;
			repro._rate = 44100;
			repro._block = n;
			repro._seed = seed;
			// Two generators with equal seeds give both instances the same noise; a shared one
			// would hand b the continuation of a's sequence. Seed 2, block 5 starts both at 205.
			// Block lengths come from rng, so they don't disturb this.
			Rng sig_a(seed * 100 + uint64_t(blk));
			Rng sig_b(seed * 100 + uint64_t(blk));
			ASSERT_EQ("", play_block(*a, io_a, n, pos, sig_a, repro));
			ASSERT_EQ("", play_block(*b, io_b, n, pos, sig_b, repro));
			for (int c = 0; c < io_a.get_nbr_out(); ++c) {
				// Compares bits, not values: even 0.0 against -0.0 counts as a difference.
				ASSERT_EQ(0, std::memcmp(io_a.out(c), io_b.out(c), sizeof(float) * size_t(n)))
					<< "the restored instance sounds different on output " << c << " in block " << blk << " " << repro.str();
			}
			pos += n;
		}
		close(a);
		close(b);
	}
}

// A damaged copy of data: cut, lengthened, bytes flipped or overwritten, a block moved.
Bytes damage(const Bytes& data, Rng& rng, std::string& how)
{
	// Works on a copy, so the caller's good data serves again for the next round. The text in how
	// stays empty when the data is too short for the damage drawn.
	Bytes d = data;
	switch (rng.below(6)) {
	case 0: {
		// below() excludes its bound, so at least one byte goes and the result may be empty.
		const size_t len = d.empty() ? 0 : size_t(rng.below(int(d.size())));
		d.resize(len);
		how = "cut to " + std::to_string(len) + " bytes";
		break;
	}
	case 1: {
		const int extra = 1 + rng.below(300);
		for (int i = 0; i < extra; ++i) {
			d.push_back(uint8_t(rng.below(256)));
		}
		how = std::to_string(extra) + " bytes of junk appended";
		break;
	}
	case 2:
	case 3: {
		const int count = 1 + rng.below(8);
		how = "bytes changed at";
		for (int i = 0; i < count && !d.empty(); ++i) {
			const size_t at = size_t(rng.below(int(d.size())));
			// Half the time a random byte, otherwise one flipped bit. A random byte can equal the
			// old one and a position can come up twice, so the copy may end up identical to the
			// original.
			d[at] = uint8_t(rng.chance(0.5) ? rng.below(256) : (d[at] ^ (1u << rng.below(8))));
			how += " " + std::to_string(at);
		}
		break;
	}
	case 4: {
		// A big-endian length or count made huge, negative or zero.
		if (d.size() >= 4) {
			// Leaves room for four bytes: with a size of 4 the only position is 0, with 10 the
			// last is 6.
			const size_t at = size_t(rng.below(int(d.size()) - 3));
			// Zero in 30% of the draws, the largest signed value in 35%, and in the other 35% a
			// value that reads as -16 to -1 when signed.
			const uint32_t v = rng.chance(0.3) ? 0u : rng.chance(0.5) ? 0x7FFFFFFFu
			                                                          : 0xFFFFFFF0u + uint32_t(rng.below(16));
			d[at] = uint8_t(v >> 24);
			d[at + 1] = uint8_t(v >> 16);
			d[at + 2] = uint8_t(v >> 8);
			d[at + 3] = uint8_t(v);
			how = "32-bit value " + std::to_string(v) + " at " + std::to_string(at);
		}
		break;
	}
	default: {
		if (d.size() > 16) {
			// Both positions leave room for 8 bytes: at 17 bytes they run from 0 to 8. The two
			// ranges may overlap, hence memmove.
			const size_t from = size_t(rng.below(int(d.size()) - 8));
			const size_t to = size_t(rng.below(int(d.size()) - 8));
			std::memmove(&d[to], &d[from], 8);
			how = "8 bytes moved from " + std::to_string(from) + " to " + std::to_string(to);
		}
		break;
	}
	}
	return d;
}

TEST_P(State, DamagedStatesProgramsAndBanksAreRefusedWholeOrPlay)
{
	const char* type = GetParam();
	rizihost::HostInstance* inst = open(type, 44100);
	ASSERT_NE(inst, nullptr);
	const OSType maker = get_maker(*inst);
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 256);
	const uint64_t seed = 4000;
	Rng rng(seed);
	randomize_controls(*inst, rng);
	Repro repro;
	repro._type = type;
	repro._rate = 44100;
	repro._block = 256;
	repro._seed = seed;
	int64_t pos = 0;
	ASSERT_EQ("", play_block(*inst, io, 256, pos, rng, repro));
	const Bytes good_state = save_payload(*inst, "QVOC");
	const Bytes good_prog = find_part(good_state, "Sett");
	const Bytes good_bank = find_part(good_state, "Bank");
	ASSERT_FALSE(good_prog.empty());
	ASSERT_FALSE(good_bank.empty());
	int accepted = 0;
	for (int i = 0; i < 240; ++i) {
		// The three kinds take turns, 80 rounds each, and base below must follow the same order so
		// that each code gets its own kind of data.
		const char* code = (i % 3 == 0) ? "QVOC" : (i % 3 == 1) ? "QVPS"
		                                                        : "QVPB";
		const Bytes& base = (i % 3 == 0) ? good_state : (i % 3 == 1) ? good_prog
		                                                             : good_bank;
		std::string how;
		const Bytes bad = damage(base, rng, how);
		repro._what = std::string(code) + " damage " + std::to_string(i) + ": " + how;
		// Taken afresh each round, as the reference a refusal is measured against.
		const Bytes before = save_payload(*inst, "QVOC");
		const ComponentResult ret = restore_payload(*inst, code, bad, maker);
		// A bank waits for the next block.
		ASSERT_EQ("", play_block(*inst, io, 256, pos, rng, repro));
		pos += 256;
		// Saved only after a block has played, so a refused chunk that took effect late would show
		// as well.
		const Bytes after = save_payload(*inst, "QVOC");
		if (ret != 0) {
			ASSERT_EQ(before, after) << "a refused chunk (error " << ret << ") changed the state " << repro.str();
			continue;
		}
		++accepted;
		// Taken: the instance plays it and its state restores to itself.
		ASSERT_FALSE(after.empty()) << repro.str();
		// An accepted chunk may have changed the state, so it is compared with itself: what was
		// saved must restore and save again to the same bytes.
		ASSERT_EQ(0, restore_payload(*inst, "QVOC", after, maker)) << "the state saved after an accepted chunk is refused " << repro.str();
		ASSERT_EQ(after, save_payload(*inst, "QVOC")) << repro.str();
		ASSERT_EQ("", play_block(*inst, io, 256, pos, rng, repro));
		pos += 256;
		// Back to the good state for the next damage.
		ASSERT_EQ(0, restore_payload(*inst, "QVOC", good_state, maker)) << repro.str();
		// Played before the next round saves its reference, so that a bank still waiting from this
		// restore is in place by then.
		ASSERT_EQ("", play_block(*inst, io, 256, pos, rng, repro));
		pos += 256;
	}
	// Damage such as a changed value inside a program is still a program.
	EXPECT_GT(accepted, 0);
	close(inst);
}

TEST_P(State, ProgramsBanksAndCordovanKeysChangeWhilePlaying)
{
	const char* type = GetParam();
	rizihost::HostInstance* inst = open(type, 48000);
	ASSERT_NE(inst, nullptr);
	const OSType maker = get_maker(*inst);
	Bytes state = save_payload(*inst, "QVOC");
	ASSERT_TRUE(set_cordovan_all_keys(state));
	ASSERT_EQ(0, restore_payload(*inst, "QVOC", state, maker));
	const std::vector<Bytes> prog_arr = split_bank(find_part(state, "Bank"));
	// The draws and the shuffle below count on exactly twelve programs.
	ASSERT_EQ(12u, prog_arr.size());
	const Bytes bank = find_part(state, "Bank");

	const uint64_t seed = 5000;
	Rng rng(seed);
	AudioIo io(inst->get_nbr_inputs(), inst->get_nbr_outputs(), 2048);
	int64_t pos = 0;
	for (int blk = 0; blk < 400; ++blk) {
		const int32_t n = random_block(rng, 2048);
		Repro repro;
		repro._type = type;
		repro._rate = 48000;
		repro._block = n;
		repro._seed = seed;
		// Programs, banks and whole states get one draw in eight each; the other five go to MIDI.
		switch (rng.below(8)) {
		case 0: {
			const int p = rng.below(12);
			repro._what = "factory program " + std::to_string(p);
			ASSERT_EQ(0, restore_payload(*inst, "QVPS", prog_arr[size_t(p)], maker)) << repro.str();
			break;
		}
		case 1: {
			// The factory programs in another order, as a bank of a project.
			Bytes shuffled = bank;
			// A Fisher-Yates shuffle on the raw bytes. The programs start 8 bytes into the bank
			// and are taken as equally long: with length L, program 3 covers 8 + 3L up to 8 + 4L.
			// The first 8 bytes stay as they are.
			for (int k = 11; k > 0; --k) {
				const int j = rng.below(k + 1);
				std::swap_ranges(shuffled.begin() + 8 + long(k) * long(prog_arr[0].size()),
				                 shuffled.begin() + 8 + long(k + 1) * long(prog_arr[0].size()),
				                 shuffled.begin() + 8 + long(j) * long(prog_arr[0].size()));
			}
			repro._what = "a shuffled bank";
			ASSERT_EQ(0, restore_payload(*inst, "QVPB", shuffled, maker)) << repro.str();
			break;
		}
		case 2:
			repro._what = "the whole state";
			ASSERT_EQ(0, restore_payload(*inst, "QVOC", state, maker)) << repro.str();
			break;
		default: {
			// Cordovan keys and the modulation wheel.
			std::vector<DirectMidiPacket> midi;
			for (int k = 0; k < 3; ++k) {
				const int note = rng.below(128);
				// Offsets run from 0 to n - 1, inside the block about to play. Velocity starts at
				// 1 because MIDI reads a note-on with velocity 0 as a note-off.
				midi.push_back(rizihost::HostInstance::make_packet(rng.below(n), {0x90 | rng.below(16), note, 1 + rng.below(127)}));
				if (rng.chance(0.5)) {
					// On the last frame, so it never precedes its note-on.
					midi.push_back(rizihost::HostInstance::make_packet(n - 1, {0x80 | rng.below(16), note, 64}));
				}
			}
			midi.push_back(rizihost::HostInstance::make_packet(0, {0xB0, 1, rng.below(128)}));
			// The packets were made out of time order. A stable sort keeps the order of equal
			// times, so a note-on drawn at n - 1 still comes before its note-off; in a block of
			// one frame everything is at 0 and nothing moves.
			std::stable_sort(midi.begin(), midi.end(), [](const DirectMidiPacket& x, const DirectMidiPacket& y) {
				return x.mTimestamp < y.mTimestamp;
			});
			RtCounts counts;
			_host.deliver_counted(*inst, midi.data(), int32_t(midi.size()), counts);
			repro._what = "Cordovan keys";
			// Delivery has its own counters here, as play_block counts only the rendering.
			if (!counts.is_clean()) {
				expect_rt_clean(counts, repro);
				return;
			}
			break;
		}
		}
		repro._what += ", block " + std::to_string(blk);
		ASSERT_EQ("", play_block(*inst, io, n, pos, rng, repro));
		// From block 0 on, so the main thread gets 16 turns during the 400 blocks.
		if (blk % 25 == 0) {
			tick();
		}
		pos += n;
	}
	close(inst);
}

INSTANTIATE_TEST_SUITE_P(Validation, State, ::testing::ValuesIn(TYPE_ARR),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testsupport::case_name(info.param); });

}  // namespace
