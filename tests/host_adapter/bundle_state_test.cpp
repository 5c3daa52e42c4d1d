// State chunks and the bank hand-over, the audio entry and MIDI input, through the real bundle.

#include "AdapterOracle.h"
#include "BundleFixture.h"

#include "lib/rizi/BankManager.h"
#include "lib/rizi/ProgramSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace adapter_test;
using rizihost::HostChunk;
using rizihost::HostControlEvent;
using rizihost::HostInstance;

constexpr int32_t ERR_CHUNK_SIZE = -1101;
constexpr int32_t ERR_CHUNK_REFUSED = -1103;
// The bank reader's codes: a damaged image, one larger than the largest bank.
constexpr int32_t ERR_BANK_READ = -1007;
constexpr int32_t ERR_BANK_TOO_LARGE = -1014;

OSType id(const char* code)
{
	return make_plugin_fcc(code);
}

HostChunk chunk_of(const char* code, const std::vector<unsigned char>& payload)
{
	return HostInstance::make_chunk(id(code), payload.data(), int32_t(payload.size()), id("Kzwt"), 123);
}

std::vector<unsigned char> payload_of(const HostChunk& c)
{
	return std::vector<unsigned char>(c.use_payload(), c.use_payload() + c.get_payload_size());
}

// A bank of count copies of a program image, the programs' names set to name + number.
std::vector<unsigned char> bank_image(Oracle& oracle, int count, const std::string& name, float value)
{
	rizi::BankManager bank(count);
	for (int i = 0; i < count; ++i) {
		rizi::ProgramSlot slot;
		oracle.use_dsp().get_program(slot);
		for (int k = 0; k < slot.get_nbr_param(); ++k) {
			slot[k] = std::min(1.0f, value + 0.001f * float(i));
		}
		slot.set_name(name + std::to_string(i));
		bank.store(i, slot);
	}
	std::vector<unsigned char> image(size_t(bank.get_object_size()));
	bank.write_to_memory(image.data());
	return image;
}

// The name of program i of the "Bank" chunk of a QVOC payload.
std::string bank_program_name(const std::vector<unsigned char>& state, int i)
{
	size_t pos = 0;
	while (pos + 8 <= state.size()) {
		const uint32_t len = (uint32_t(state[pos + 4]) << 24) | (uint32_t(state[pos + 5]) << 16)
		                     | (uint32_t(state[pos + 6]) << 8) | uint32_t(state[pos + 7]);
		if (std::memcmp(&state[pos], "Bank", 4) == 0) {
			const unsigned char* img = &state[pos + 8];
			const uint32_t stride = (uint32_t(img[4]) << 24) | (uint32_t(img[5]) << 16) | (uint32_t(img[6]) << 8) | img[7];
			return std::string(reinterpret_cast<const char*>(img + 8 + stride * uint32_t(i) + 12));
		}
		pos += 8 + len + (len & 1);
	}
	return "<no bank>";
}

class BundleState : public BundleFixture {};

TEST_F(BundleState, ChunkSizesAndTheChunksTheAdapterPassesOn)
{
	HostInstance& inst = create("ssRT");
	int32_t size = 0;
	EXPECT_EQ(0, inst.get_chunk_size(id("QVOC"), size));
	EXPECT_EQ(6984, size);
	EXPECT_EQ(0, inst.get_chunk_size(id("QVPS"), size));
	EXPECT_EQ(580, size);
	// The factory bank waits for the audio thread; asking its size does not take it.
	EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
	EXPECT_EQ(64 + 524 * 12, size);
	EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
	EXPECT_EQ(64 + 524 * 12, size);
	render_silence(inst);
	EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
	EXPECT_EQ(140, size);

	HostChunk qvoc;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), qvoc));
	EXPECT_EQ(6984, qvoc.use()->fSize);
	EXPECT_EQ(id("Kzwt"), qvoc.use()->fManufacturerID);
	EXPECT_EQ(123, qvoc.use()->fVersion);
	EXPECT_EQ(0, std::memcmp(qvoc.use_payload(), "PIID", 4));

	HostChunk c;
	for (const char* code : {"QVPS", "QVPB", "QVBK"}) {
		EXPECT_EQ(kPlugInLib_UnknownChunk, inst.save_chunk(id(code), c)) << code;
		// A refused read leaves no payload behind, whether its size was given or not.
		EXPECT_EQ(0, c.get_payload_size()) << code;
	}
	HostChunk never_read;
	EXPECT_EQ(0, never_read.get_payload_size());
	EXPECT_EQ(nullptr, never_read.use_payload());
	EXPECT_EQ(kPlugInLib_UnknownChunk, inst.save_chunk(id("Nope"), never_read));
	EXPECT_EQ(0, never_read.get_payload_size());
	// A size field past the buffer gives no more than the buffer holds.
	HostChunk lying(kSFicPlugInChunkHeaderSize + 10);
	lying.use()->fSize = 1 << 30;
	EXPECT_EQ(10, lying.get_payload_size());
	lying.use()->fSize = 3;
	EXPECT_EQ(0, lying.get_payload_size());
	EXPECT_EQ(kPlugInLib_UnknownChunk, inst.get_chunk_size(id("QVPB"), size));
	EXPECT_EQ(kPlugInLib_UnknownChunk, inst.restore_chunk(id("QVBK"), chunk_of("QVBK", {1, 2, 3, 4})));
	// The library's own chunks by id.
	EXPECT_EQ(0, inst.save_chunk(id("Ctls"), c));
	EXPECT_EQ(0, inst.save_chunk(id("Midi"), c));
}

// The size field of the object chunk is the plug-in's to fill: whatever the host leaves there
// (nothing, less than a header, far more than its buffer), the buffer it allocated from the
// measured size gets the whole state, and the size field says how much.
TEST_F(BundleState, TheObjectChunkNeedsNoSizeFromTheHost)
{
	HostInstance& inst = create("ssRT");
	HostChunk saved;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), saved));
	ASSERT_EQ(6984, saved.use()->fSize);
	for (int32_t field : {0, 3, int32_t(kSFicPlugInChunkHeaderSize), 1 << 30, -1}) {
		SCOPED_TRACE(field);
		int32_t size = 0;
		ASSERT_EQ(0, inst.get_chunk_size(id("QVOC"), size));
		HostChunk chunk(size);
		chunk.use()->fSize = field;
		EXPECT_EQ(0, inst.use_process().HostGetChunk(id("QVOC"), chunk.use(), chunk.get_buf_size()));
		EXPECT_EQ(6984, chunk.use()->fSize);
		EXPECT_EQ(payload_of(saved), payload_of(chunk));
	}
}

TEST_F(BundleState, TheStateRoundTripsAndARestoreReachesEveryHostControl)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	const int p = oracle.find_param("Tone Freq");
	HostChunk saved;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), saved));
	automate(inst, p, 0.123);
	ASSERT_NE(saved.get_payload_size(), 0);
	_host.clear_control_log();
	_host.advance_clock(1.0);
	ASSERT_EQ(0, inst.restore_chunk(id("QVOC"), saved));
	HostChunk again;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), again));
	EXPECT_EQ(payload_of(saved), payload_of(again));
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::VALUE, 0));
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::TOUCH, 0));
	const std::vector<float> values = sett_values(again.use_payload(), again.get_payload_size());
	EXPECT_EQ(inst.to_control_value(p + 2, values[size_t(p)]), inst.get_control_value(p + 2));
	EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::SetChunk end with ret_val = 0"));
}

TEST_F(BundleState, DamagedChunksAreRefusedAndChangeNothing)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	render_silence(inst);
	HostChunk saved;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), saved));
	const std::vector<unsigned char> state = payload_of(saved);
	std::vector<unsigned char> prog(524);
	{
		rizi::ProgramSlot slot;
		oracle.use_dsp().get_program(slot);
		slot.write_to_memory(prog.data());
	}
	std::vector<unsigned char> prog_long = prog;
	prog_long.resize(600, 0);
	std::vector<unsigned char> prog_lying = prog;
	prog_lying[7] = 110;  // announces 110 values in the room of 100
	std::vector<unsigned char> bank = bank_image(oracle, 2, "B", 0.4f);
	std::vector<unsigned char> bank_short(bank.begin(), bank.end() - 10);
	std::vector<unsigned char> bank_count = bank;
	bank_count[3] = 3;  // three programs announced, two given
	std::vector<unsigned char> bank_empty = {0, 0, 0, 0, 0, 0, 2, 12};
	std::vector<unsigned char> bank_past_stride = bank;
	bank_past_stride[8 + 524 + 11] = 49;  // program 1 announces 49 extra bytes in the room of 48
	std::vector<unsigned char> bank_huge = bank;
	bank_huge.resize(398733, 0);  // one byte more than the largest bank
	std::vector<unsigned char> state_cut(state.begin(), state.begin() + 3000);
	std::vector<unsigned char> state_flip = state;
	state_flip[13] ^= 0x40;  // the "Sett" chunk's size
	const struct {
		const char* name;
		const char* code;
		std::vector<unsigned char> payload;
		int32_t ret;
	} case_arr[] = {
		{"QVPS shorter than its image", "QVPS", std::vector<unsigned char>(prog.begin(), prog.begin() + 300), ERR_CHUNK_SIZE},
		{"QVPS longer than its image", "QVPS", prog_long, ERR_CHUNK_SIZE},
		{"QVPS announcing more values", "QVPS", prog_lying, ERR_CHUNK_SIZE},
		{"QVPB cut", "QVPB", bank_short, ERR_BANK_READ},
		{"QVPB more programs than bytes", "QVPB", bank_count, ERR_BANK_READ},
		{"QVPB without programs", "QVPB", bank_empty, ERR_BANK_READ},
		{"QVPB with a program past its stride", "QVPB", bank_past_stride, ERR_BANK_READ},
		{"QVPB larger than the largest bank", "QVPB", bank_huge, ERR_BANK_TOO_LARGE},
		{"QVPB of 4 bytes", "QVPB", {0, 0, 0, 1}, ERR_BANK_READ},
		{"QVOC cut", "QVOC", state_cut, ERR_CHUNK_REFUSED},
		{"QVOC with a damaged size", "QVOC", state_flip, ERR_CHUNK_REFUSED},
		{"QVOC empty", "QVOC", {}, ERR_CHUNK_REFUSED},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		_host.clear_control_log();
		EXPECT_EQ(c.ret, inst.restore_chunk(id(c.code), chunk_of(c.code, c.payload)));
		render_silence(inst);
		HostChunk now;
		ASSERT_EQ(0, inst.save_chunk(id("QVOC"), now));
		EXPECT_EQ(state, payload_of(now));
		EXPECT_EQ(0u, _host.get_control_log().size());
	}
	// Empty QVPS and QVPB payloads read nothing and succeed.
	EXPECT_EQ(0, inst.restore_chunk(id("QVPS"), chunk_of("QVPS", {})));
	EXPECT_EQ(0, inst.restore_chunk(id("QVPB"), chunk_of("QVPB", {})));
	// Another maker's chunk never reaches the adapter.
	HostChunk foreign = chunk_of("QVPS", prog);
	foreign.use()->fManufacturerID = id("Othr");
	EXPECT_EQ(kPlugInLib_WrongManufacturer, inst.restore_chunk(id("QVPS"), foreign));
	EXPECT_NE(-1, find_message(log(), "ERROR RtasMacProcess::SetChunk read_from_memory () failed!"));
}

TEST_F(BundleState, ABankReachesTheAudioObjectAtTheNextBlockAndOnlyTheLatestOfTwo)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	render_silence(inst);
	HostChunk before;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), before));
	const std::string old_name = bank_program_name(payload_of(before), 0);
	ASSERT_EQ(0, inst.restore_chunk(id("QVPB"), chunk_of("QVPB", bank_image(oracle, 12, "First", 0.3f))));
	ASSERT_EQ(0, inst.restore_chunk(id("QVPB"), chunk_of("QVPB", bank_image(oracle, 12, "Second", 0.6f))));
	int32_t size = 0;
	EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
	EXPECT_EQ(64 + 524 * 12, size);
	HostChunk now;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), now));
	EXPECT_EQ(old_name, bank_program_name(payload_of(now), 0));  // not before the next block
	render_silence(inst);
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), now));
	EXPECT_EQ("Second0", bank_program_name(payload_of(now), 0));
	EXPECT_EQ("Second11", bank_program_name(payload_of(now), 11));
	EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
	EXPECT_EQ(140, size);
}

// The host's bank chunk takes every bank that reads safely, whatever its shape: the audio
// object converts the bank it takes (a bank of another program count it keeps in part). While
// a bank of n effect programs waits, QVBK answers 64 + 524 x n.
TEST_F(BundleState, BanksOfEveryReadableShapeAreTakenAndReachTheAudioObject)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	render_silence(inst);
	HostChunk before;
	ASSERT_EQ(0, inst.save_chunk(id("QVOC"), before));
	for (const int n : {2, 3}) {
		SCOPED_TRACE(n);
		const size_t log_from = log().size();
		const std::string name = "Few" + std::to_string(n) + "-";
		ASSERT_EQ(0, inst.restore_chunk(id("QVPB"), chunk_of("QVPB", bank_image(oracle, n, name, 0.45f))));
		// The editor had it before SetChunk returned; the audio object takes it at the next block.
		EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::update_bank_from_dsp called", int(log_from)));
		int32_t size = 0;
		EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
		EXPECT_EQ(64 + 524 * n, size);
		render_silence(inst);
		EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
		EXPECT_EQ(140, size);
		HostChunk now;
		ASSERT_EQ(0, inst.save_chunk(id("QVOC"), now));
		for (int i = 0; i < n; ++i) {
			EXPECT_EQ(name + std::to_string(i), bank_program_name(payload_of(now), i));
		}
		// The programs the bank does not hold stay as they were.
		EXPECT_EQ(bank_program_name(payload_of(before), 11), bank_program_name(payload_of(now), 11));
	}

	// Program 3 announcing 99 values inside its stride, and bytes after the programs: taken.
	std::vector<unsigned char> short_prog = bank_image(oracle, 12, "Odd", 0.5f);
	short_prog[8 + 3 * 524 + 7] = 99;
	std::vector<unsigned char> trailing = bank_image(oracle, 2, "Tail", 0.5f);
	trailing.resize(trailing.size() + 5, 0);
	const struct {
		const char* name;
		std::vector<unsigned char> payload;
		int32_t qvbk;
	} case_arr[] = {{"program 3 of 99 values", short_prog, 64 + 524 * 12}, {"bytes after the programs", trailing, 64 + 524 * 2}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(0, inst.restore_chunk(id("QVPB"), chunk_of("QVPB", c.payload)));
		int32_t size = 0;
		EXPECT_EQ(0, inst.get_chunk_size(id("QVBK"), size));
		EXPECT_EQ(c.qvbk, size);
		render_silence(inst);
		HostChunk now;
		ASSERT_EQ(0, inst.save_chunk(id("QVOC"), now));
	}
}

TEST_F(BundleState, BypassCopiesTheInputBitExactForEveryType)
{
	const struct {
		const char* code;
		int in, out;
	} type_arr[3] = {{"mmRT", 1, 1}, {"msRT", 1, 2}, {"ssRT", 2, 2}};
	for (const auto& t : type_arr) {
		SCOPED_TRACE(t.code);
		HostInstance& inst = create(t.code);
		std::vector<float> in_l(300), in_r(300), out_l(300, 9.0f), out_r(300, 9.0f);
		for (int i = 0; i < 300; ++i) {
			in_l[size_t(i)] = std::sin(0.01f * float(i)) * 0.7f + 1e-39f;  // a denormal must pass too
			in_r[size_t(i)] = std::cos(0.02f * float(i)) * 0.3f;
		}
		float* in[2] = {in_l.data(), in_r.data()};
		float* out[2] = {out_l.data(), out_r.data()};
		ASSERT_EQ(0, inst.set_bypass(true));
		ASSERT_EQ(0, inst.render(in, out, 300));
		EXPECT_EQ(0, std::memcmp(in_l.data(), out_l.data(), sizeof(float) * 300));
		if (t.out == 2) {
			const std::vector<float>& want = (t.in == 2) ? in_r : in_l;
			EXPECT_EQ(0, std::memcmp(want.data(), out_r.data(), sizeof(float) * 300));
		}
		// No input at all: silence.
		ASSERT_EQ(0, inst.render(nullptr, out, 300));
		EXPECT_EQ(0.0f, out_l[299]);
		ASSERT_EQ(0, inst.set_bypass(false));
		ASSERT_EQ(0, inst.render(in, out, 300));
		bool differs = false;
		for (int i = 0; i < 300; ++i) {
			EXPECT_TRUE(std::isfinite(out_l[size_t(i)]));
			differs = differs || out_l[size_t(i)] != in_l[size_t(i)];
		}
		EXPECT_TRUE(differs);
		// Without input the audio object runs on silence, in pieces, whatever the block's length.
		ASSERT_EQ(0, inst.render(nullptr, out, 300));
		for (int i = 0; i < 300; ++i) {
			EXPECT_TRUE(std::isfinite(out_l[size_t(i)]));
		}
		EXPECT_EQ(0, inst.render(in, out, 0));
		_host.release_instance(&inst);
	}
}

TEST_F(BundleState, MidiControllersDriveTheirParameterAndTheNodeGoesWithTheInstance)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	const int p = oracle.find_param("Tone Freq");
	ASSERT_GE(p, 0);
	EXPECT_EQ(1, inst.get_nbr_midi_nodes());
	// NRPN p, data 100 << 7: parameter p answers NRPN p.
	const DirectMidiPacket nrpn[4] = {
		HostInstance::make_packet(0, {0xB0, 99, p >> 7}),
		HostInstance::make_packet(0, {0xB0, 98, p & 127}),
		HostInstance::make_packet(5, {0xB0, 6, 100}),
		HostInstance::make_packet(5, {0xB0, 38, 0}),
	};
	inst.deliver_midi(nrpn, 4);
	ASSERT_EQ(0, inst.set_bypass(true));  // drained in bypass too
	render_silence(inst);
	const float v = state_values(inst)[size_t(p)];
	EXPECT_NEAR(100.0 * 128 / 16383, v, 1e-6);
	EXPECT_EQ(0, _host.count_control_events(HostControlEvent::TOUCH, p + 2));
	tick();
	EXPECT_EQ(1, _host.count_control_events(HostControlEvent::TOUCH, p + 2));
	EXPECT_EQ(inst.to_control_value(p + 2, v), inst.get_control_value(p + 2));
	// Host automation cannot take it for 0.5 s.
	automate(inst, p, 0.9);
	EXPECT_EQ(v, state_values(inst)[size_t(p)]);

	// Empty packets and packets of other kinds store nothing.
	DirectMidiPacket empty = HostInstance::make_packet(0, {});
	inst.deliver_midi(&empty, 1);
	inst.deliver_midi_kind(kDirectMidi_Reset);
	render_silence(inst);

	_host.release_instance(&inst);
	EXPECT_EQ(0, _host.get_nbr_instances());
}

}  // namespace
