// The audio entry, MIDI input and the bank hand-over in-process, where a case needs to see what
// the audio object receives: the MIDI FIFO's capacity, short packets, note-on at velocity 0,
// ProcessAudio's pieces, the floating-point mode, banks reported on the audio thread, and the
// MIDI node leaving before the component it writes to.

#include "InProcFixture.h"

#include "lib/basic/SerializableInterface.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacMidiDevSelComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using namespace adapter_test;

class AdapterAudio : public InProcFixture {
protected:
	void render(int32_t n = 64)
	{
		std::vector<float> l(size_t(n) + 1, 0.0f), r(size_t(n) + 1, 0.0f);
		float* io[2] = {l.data(), r.data()};
		ASSERT_EQ(0, _inst->render(io, io, n));
	}
	void deliver(std::initializer_list<DirectMidiPacket> packets)
	{
		std::vector<DirectMidiPacket> v(packets);
		_inst->deliver_midi(v.data(), int32_t(v.size()));
	}
	static DirectMidiPacket packet(int32_t t, std::initializer_list<int> bytes)
	{
		return rizihost::HostInstance::make_packet(t, bytes);
	}
};

TEST(AdapterMidiFifo, HoldsOneEventLessThanItsSlots)
{
	rizi::RtasMacMidiIn in;
	for (int i = 0; i < 4000; ++i) {
		in.push_back_midi_event(0x90, i & 127, 1, i);
	}
	EXPECT_EQ(4000, in.use_fifo().get_nbr_slots());
	EXPECT_EQ(3999, in.use_fifo().get_nbr_elt());
	in.process_pre();  // no client: taken and dropped
	EXPECT_EQ(0, in.use_fifo().get_nbr_elt());
	in.push_back_midi_event(0x90, 1, 1, 0);
	EXPECT_EQ(1, in.use_fifo().get_nbr_elt());
}

TEST_F(AdapterAudio, PacketsReachTheAudioObjectDecodedWithTheirTimeStamps)
{
	create();
	render();
	_made.dsp->_midi_list.clear();
	deliver({
		packet(3, {0x91, 60, 100}),  // note on
		packet(4, {0x91, 60, 0}),  // note on at velocity 0: a note off
		packet(5, {0xC2, 7}),  // a two-byte program change
		packet(6, {0x90}),  // one byte: the data bytes are 0
		packet(7, {}),  // empty: dropped
		packet(8, {0xF8}),  // system: taken, nothing called
		packet(9, {0x12, 1, 2}),  // no status: dropped
	});
	_inst->deliver_midi_kind(kDirectMidi_Reset);  // another kind carries no message
	render(16);
	const std::vector<ProbeDsp::MidiCall>& m = _made.dsp->_midi_list;
	auto find = [&](const char* kind, int chn, int a) -> const ProbeDsp::MidiCall* {
		for (const ProbeDsp::MidiCall& c : m) {
			if (std::strcmp(c.kind, kind) == 0 && c.chn == chn && c.a == a) {
				return &c;
			}
		}
		return nullptr;
	};
	const ProbeDsp::MidiCall* on = find("note_on", 1, 60);
	ASSERT_NE(nullptr, on);
	EXPECT_EQ(3, on->time_stamp);
	const ProbeDsp::MidiCall* off = find("note_off", 1, 60);
	ASSERT_NE(nullptr, off);
	EXPECT_EQ(0, off->b);
	EXPECT_EQ(4, off->time_stamp);
	const ProbeDsp::MidiCall* prog = find("program", 2, 7);
	ASSERT_NE(nullptr, prog);
	EXPECT_EQ(5, prog->time_stamp);
	const ProbeDsp::MidiCall* short_note = find("note_off", 0, 0);  // 0x90 0 0: a note off at 0
	ASSERT_NE(nullptr, short_note);
	for (const ProbeDsp::MidiCall& c : m) {
		EXPECT_LT(c.time_stamp, 7) << c.kind;  // nothing from the empty, system or status-less ones
	}
}

TEST_F(AdapterAudio, ADeselectedInputDropsNewEventsAndKeepsTheStoredOnes)
{
	create();
	render();
	rizi::RtasMacMidiDevSelComp& comp = *_proc->get_midi_dev_sel_rtas_comp_ptr();
	deliver({packet(0, {0x90, 61, 90})});
	comp.use_midi_in().disconnect();
	deliver({packet(0, {0x90, 62, 90})});
	render();
	EXPECT_EQ(1, comp.use_midi_in().use_fifo().get_nbr_elt());  // not drained while deselected
	comp.use_midi_in().connect();
	_made.dsp->_midi_list.clear();
	render();
	ASSERT_FALSE(_made.dsp->_midi_list.empty());
	EXPECT_EQ(61, _made.dsp->_midi_list[0].a);
	for (const ProbeDsp::MidiCall& c : _made.dsp->_midi_list) {
		EXPECT_NE(62, c.a);
	}
}

TEST_F(AdapterAudio, TheAudioEntryFlushesDenormalsForItsDurationOnly)
{
#if defined(__SSE__) || defined(__x86_64__)
	create();
	const unsigned int before = _mm_getcsr();
	render();
	EXPECT_EQ(before, _mm_getcsr());
	ASSERT_FALSE(_made.dsp->_mxcsr_list.empty());
	EXPECT_EQ(0x8040u, _made.dsp->_mxcsr_list.back() & 0x8040u);
#else
	GTEST_SKIP() << "no MXCSR";
#endif
}

TEST_F(AdapterAudio, AMissingInputIsSilenceReadInPiecesOfTheSilentBuffer)
{
	create("ssRT");
	render();
	_made.dsp->_block_list.clear();
	std::vector<float> l(100, 1.0f), r(100, 1.0f);
	float* out[2] = {l.data(), r.data()};
	ASSERT_EQ(0, _inst->render(nullptr, out, 100));
	EXPECT_EQ((std::vector<long>{32, 32, 32, 4}), _made.dsp->_block_list);
	for (float v : l) {
		EXPECT_EQ(0.0f, v);  // FakeDsp multiplies its input by its gain: silence in, silence out
	}
	// With the input there, one call for the whole block.
	_made.dsp->_block_list.clear();
	float* in[2] = {l.data(), r.data()};
	ASSERT_EQ(0, _inst->render(in, out, 100));
	EXPECT_EQ((std::vector<long>{100}), _made.dsp->_block_list);
}

TEST_F(AdapterAudio, ProcessAudioBypassKeepsTheAudioObjectRunningInPieces)
{
	create("ssRT");
	render();
	std::vector<float> in_l(40), in_r(40), out_l(40, 9.0f), out_r(40, 9.0f);
	for (int i = 0; i < 40; ++i) {
		in_l[size_t(i)] = 0.01f * float(i);
		in_r[size_t(i)] = -0.02f * float(i);
	}
	SPlugInConnection ci[2] = {{in_l.data(), 40}, {in_r.data(), 40}};
	SPlugInConnection co[2] = {{out_l.data(), 0}, {out_r.data(), 0}};
	_proc->SetInputConnection(0, &ci[0]);
	_proc->SetInputConnection(1, &ci[1]);
	_proc->SetOutputConnection(0, &co[0]);
	_proc->SetOutputConnection(1, &co[1]);
	_made.dsp->_block_list.clear();
	EXPECT_EQ(40, _proc->ProcessAudio(true));
	EXPECT_EQ(0, std::memcmp(in_l.data(), out_l.data(), sizeof(float) * 40));
	EXPECT_EQ(0, std::memcmp(in_r.data(), out_r.data(), sizeof(float) * 40));
	EXPECT_EQ((std::vector<long>{32, 8}), _made.dsp->_block_list);
	EXPECT_EQ(40, co[0].fNumFrames);
	EXPECT_EQ(0, ci[0].fNumFrames);

	// Without the right input record: that channel reads silence, in pieces.
	ci[0].fNumFrames = 100;
	std::vector<float> big_l(100, 0.5f), big_o(100), big_o2(100);
	ci[0].fBuffer = big_l.data();
	co[0].fBuffer = big_o.data();
	co[1].fBuffer = big_o2.data();
	_proc->SetInputConnection(1, nullptr);
	_made.dsp->_block_list.clear();
	EXPECT_EQ(100, _proc->ProcessAudio(false));
	EXPECT_EQ((std::vector<long>{32, 32, 32, 4}), _made.dsp->_block_list);
	EXPECT_EQ(0.0f, big_o2[99]);
	_proc->SetInputConnection(0, nullptr);
	_proc->SetOutputConnection(0, nullptr);
	_proc->SetOutputConnection(1, nullptr);
}

TEST_F(AdapterAudio, ABankReportedOnTheAudioThreadReachesTheEditorAndTheBufferAtTheNextTick)
{
	create();
	render();
	rizi::BankManager bank(3);
	_made.dsp->_in_block = [&]() { _made.dsp->get_host()->update_bank(bank); };
	render();
	_made.dsp->_in_block = nullptr;
	EXPECT_EQ(0, _made.gui->_nbr_bank_updates);
	EXPECT_FALSE(_proc->use_shared_bank().has_new());
	_proc->fx_idle();
	EXPECT_EQ(1, _made.gui->_nbr_bank_updates);
	EXPECT_TRUE(_proc->use_shared_bank().has_new());
	const int takes = _made.dsp->get_nbr_bank_takes();
	render();
	EXPECT_EQ(takes + 1, _made.dsp->get_nbr_bank_takes());

	// Empty banks are refused from both sides.
	rizi::BankManager empty(1);
	empty.set_nbr_prog(0);
	_made.dsp->get_host()->update_bank(empty);
	_made.gui->get_host()->update_dsp_bank(empty);
	EXPECT_EQ(1, _made.gui->_nbr_bank_updates);
	EXPECT_FALSE(_proc->use_shared_bank().has_new());
	// The editor's bank goes to the audio object only.
	_made.gui->get_host()->update_dsp_bank(bank);
	EXPECT_EQ(1, _made.gui->_nbr_bank_updates);
	EXPECT_TRUE(_proc->use_shared_bank().has_new());
}

// A host that looks at the instance when its MIDI node leaves.
class WatchingHost : public rizihost::BundleHost {
public:
	void NodeRemoved(IProcess2& process, IMidiNode& node) override
	{
		const auto* inst = dynamic_cast<const rizi::RtasMacProcess*>(&process);
		_comp_alive_flag = (inst != nullptr && inst->get_midi_dev_sel_rtas_comp_ptr() != nullptr);
		++_nbr_removed;
		rizihost::BundleHost::NodeRemoved(process, node);
	}
	bool _comp_alive_flag = false;
	int _nbr_removed = 0;
};

TEST_F(AdapterAudio, TheNodeLeavesTheHostBeforeTheMidiComponentGoes)
{
	WatchingHost host;
	ASSERT_TRUE(host.start(&start_inproc_plugin));
	rizihost::HostInstance* inst = host.create_instance(host.find_effect_type(make_plugin_fcc("ssRT")), 44100);
	ASSERT_NE(nullptr, inst);
	EXPECT_EQ(1, inst->get_nbr_midi_nodes());
	host.release_instance(inst);
	EXPECT_EQ(1, host._nbr_removed);
	EXPECT_TRUE(host._comp_alive_flag);
}

}  // namespace

namespace {

using namespace adapter_test;

class AdapterChunks : public InProcFixture {};

TEST_F(AdapterChunks, WithoutSerializerTheObjectChunkIsTheCurrentProgram)
{
	create();
	rizi::ProgramSlot slot;
	_made.dsp->get_program(slot);
	int32_t size = 0;
	ASSERT_EQ(0, _inst->get_chunk_size(make_plugin_fcc("QVOC"), size));
	EXPECT_EQ(56 + slot.get_object_size(), size);
	rizihost::HostChunk saved;
	ASSERT_EQ(0, _inst->save_chunk(make_plugin_fcc("QVOC"), saved));
	const float v = _made.dsp->get_param_ref(4).get_val_norm();
	ASSERT_EQ(0, _inst->set_control(6, 0.9));
	ASSERT_NE(v, _made.dsp->get_param_ref(4).get_val_norm());
	_made.gui->_param_list.clear();
	_host->advance_clock(1.0);
	ASSERT_EQ(0, _inst->restore_chunk(make_plugin_fcc("QVOC"), saved));
	EXPECT_EQ(v, _made.dsp->get_param_ref(4).get_val_norm());
	ASSERT_EQ(size_t(_made.dsp->get_nbr_param()), _made.gui->_param_list.size());
	EXPECT_EQ(140, _made.gui->_param_list[0].prio);
	// A preset (QVPS) reaches the editor with the preset priority too, every parameter.
	std::vector<unsigned char> image(size_t(slot.get_object_size()));
	slot.write_to_memory(image.data());
	_made.gui->_param_list.clear();
	_host->advance_clock(1.0);
	ASSERT_EQ(0, _inst->restore_chunk(make_plugin_fcc("QVPS"),
	                                  rizihost::HostInstance::make_chunk(make_plugin_fcc("QVPS"), image.data(),
	                                                                     int32_t(image.size()), make_plugin_fcc("Kzwt"), 123)));
	ASSERT_EQ(size_t(_made.dsp->get_nbr_param()), _made.gui->_param_list.size());
	for (const auto& e : _made.gui->_param_list) {
		EXPECT_EQ(140, e.prio);
	}
	// A payload that is no program image of its own length is refused.
	rizihost::HostChunk cut = rizihost::HostInstance::make_chunk(make_plugin_fcc("QVOC"), saved.use_payload(),
	                                                             saved.get_payload_size() - 3, make_plugin_fcc("Kzwt"), 123);
	EXPECT_EQ(-1101, _inst->restore_chunk(make_plugin_fcc("QVOC"), cut));
}

// A state whose size moves after the first two asks (the host's measure and the plug-in
// library's), as a state changed by another thread just before the adapter reads it. Writing
// records the call and never goes past the first size, so that a faulty adapter is caught
// without harm.
class MovingState : public basic::SerializableInterface {
public:
	int read_from_memory(const unsigned char*) override { return 0; }
	int write_to_memory(unsigned char* image) const override
	{
		++nbr_writes;
		std::memset(image, 0x5a, size_t(std::min(size(), first_size)));
		return 0;
	}
	long get_object_size() const override
	{
		++nbr_asks;
		return size();
	}
	long size() const { return (nbr_asks > 2) ? first_size + step : first_size; }

	long first_size = 40;
	long step = 0;
	mutable int nbr_asks = 0;
	mutable int nbr_writes = 0;
};

// The object chunk never takes more than the buffer the host measured for it: a state grown
// since is refused whole, one that shrank is read at its new size.
TEST_F(AdapterChunks, AStateGrownSinceTheMeasureIsNotWrittenPastTheHostsBuffer)
{
	create();
	struct Case {
		long step;
		ComponentResult ret;
		int nbr_writes;
		int32_t payload;
	};
	const Case cases[] = {
		{0, 0, 1, 40},
		{16, kPlugInLib_BufferTooSmall, 0, 0},
		{-8, 0, 1, 32},
	};
	for (const Case& c : cases) {
		MovingState state;
		state.step = c.step;
		_made.dsp->_serializer = &state;
		rizihost::HostChunk chunk;
		EXPECT_EQ(c.ret, _inst->save_chunk(make_plugin_fcc("QVOC"), chunk)) << c.step;
		EXPECT_EQ(c.nbr_writes, state.nbr_writes) << c.step;
		EXPECT_EQ(c.payload, chunk.get_payload_size()) << c.step;
		_made.dsp->_serializer = nullptr;
	}
}

// The object chunk's buffer is the one the host allocated from the size GetChunkSize answered:
// asked for the chunk before any such answer, the adapter writes nothing and says so.
TEST_F(AdapterChunks, AnObjectChunkNeverMeasuredIsNotWritten)
{
	create();
	MovingState state;
	_made.dsp->_serializer = &state;
	rizihost::HostChunk chunk(kSFicPlugInChunkHeaderSize + 64);
	chunk.use()->fSize = chunk.get_buf_size();
	EXPECT_EQ(kPlugInLib_BufferTooSmall, _proc->GetChunk(make_plugin_fcc("QVOC"), chunk.use()));
	EXPECT_EQ(0, state.nbr_writes);
	int32_t size = 0;
	ASSERT_EQ(0, _proc->GetChunkSize(make_plugin_fcc("QVOC"), &size));
	EXPECT_EQ(kSFicPlugInChunkHeaderSize + 40, size);
	chunk.use()->fSize = 0;
	EXPECT_EQ(0, _proc->GetChunk(make_plugin_fcc("QVOC"), chunk.use()));
	EXPECT_EQ(1, state.nbr_writes);
	EXPECT_EQ(size, chunk.use()->fSize);
	_made.dsp->_serializer = nullptr;
}

// A preset (QVPS) or a bank (QVPB) chunk whose size field leaves no payload (56 or less) reads
// nothing, hands nothing over and answers 0, whatever its buffer holds; a state (QVOC) without
// a payload is refused. The same chunks with their whole size are applied.
TEST_F(AdapterChunks, PresetAndBankChunksWithoutAPayloadReadNothingAndAnswerZero)
{
	create();
	const int nbr_param = _made.dsp->get_nbr_param();
	const auto values = [&] {
		std::vector<float> v;
		for (int i = 0; i < nbr_param; ++i) {
			v.push_back(_made.dsp->get_param_ref(i).get_val_norm());
		}
		return v;
	};
	const std::vector<float> before = values();
	// A preset and a bank of another sound in every buffer: a reader that went by the buffer
	// rather than the size field would apply them.
	rizi::ProgramSlot slot;
	_made.dsp->get_program(slot);
	for (int k = 0; k < slot.get_nbr_param(); ++k) {
		slot[k] = 1.0f - 0.5f * before[size_t(k)];
	}
	std::vector<unsigned char> preset(size_t(slot.get_object_size()));
	slot.write_to_memory(preset.data());
	rizi::BankManager bank(2);
	bank.store(0, slot);
	bank.store(1, slot);
	std::vector<unsigned char> bank_image(size_t(bank.get_object_size()));
	bank.write_to_memory(bank_image.data());
	const struct {
		const char* code;
		int32_t field;  // the size field, header included
		ComponentResult ret;
	} case_arr[] = {
		{"QVPS", 0, 0},
		{"QVPS", 40, 0},
		{"QVPS", kSFicPlugInChunkHeaderSize, 0},
		{"QVPB", 0, 0},
		{"QVPB", 40, 0},
		{"QVPB", kSFicPlugInChunkHeaderSize, 0},
		{"QVOC", 40, -1101},
		{"QVOC", kSFicPlugInChunkHeaderSize, -1101},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.field));
		const std::vector<unsigned char>& payload = (std::string(c.code) == "QVPB") ? bank_image : preset;
		rizihost::HostChunk chunk = rizihost::HostInstance::make_chunk(
			make_plugin_fcc(c.code), payload.data(), int32_t(payload.size()), make_plugin_fcc("Kzwt"), 123);
		chunk.use()->fSize = c.field;
		_made.gui->_param_list.clear();
		const int nbr_banks = _made.gui->_nbr_bank_updates;
		EXPECT_EQ(c.ret, _proc->SetChunk(make_plugin_fcc(c.code), chunk.use()));
		EXPECT_EQ(before, values());
		EXPECT_TRUE(_made.gui->_param_list.empty());
		EXPECT_EQ(nbr_banks, _made.gui->_nbr_bank_updates);
	}
	const int nbr_banks = _made.gui->_nbr_bank_updates;
	rizihost::HostChunk whole_bank = rizihost::HostInstance::make_chunk(
		make_plugin_fcc("QVPB"), bank_image.data(), int32_t(bank_image.size()), make_plugin_fcc("Kzwt"), 123);
	EXPECT_EQ(0, _proc->SetChunk(make_plugin_fcc("QVPB"), whole_bank.use()));
	EXPECT_EQ(nbr_banks + 1, _made.gui->_nbr_bank_updates);
	rizihost::HostChunk whole_preset = rizihost::HostInstance::make_chunk(
		make_plugin_fcc("QVPS"), preset.data(), int32_t(preset.size()), make_plugin_fcc("Kzwt"), 123);
	_host->advance_clock(1.0);
	EXPECT_EQ(0, _proc->SetChunk(make_plugin_fcc("QVPS"), whole_preset.use()));
	for (int k = 0; k < nbr_param; ++k) {
		EXPECT_EQ(slot[k], _made.dsp->get_param_ref(k).get_val_norm()) << k;
	}
	EXPECT_EQ(size_t(nbr_param), _made.gui->_param_list.size());
}

// A state of the size a test sets. Writing records the call and writes nothing, so that an
// adapter that would write past the host's buffer is caught without harm.
class StateOfSize : public basic::SerializableInterface {
public:
	int read_from_memory(const unsigned char*) override { return 0; }
	int write_to_memory(unsigned char*) const override
	{
		++nbr_writes;
		return 0;
	}
	long get_object_size() const override { return size; }

	long size = 0;
	mutable int nbr_writes = 0;
};

// The room GetChunk has for the object chunk is what GetChunkSize last answered for that chunk:
// the size asked for another chunk in between (a preset, a bank size, the library's own
// chunks), larger or smaller, neither makes room for a state grown since nor takes room away
// from one that still fits.
TEST_F(AdapterChunks, TheObjectChunksRoomIsItsOwnAnswerNotAnotherChunks)
{
	create();
	const struct {
		const char* other;
		bool grown;  // the state grows to the other chunk's payload size after the measure
	} case_arr[] = {
		{"QVPS", true},
		{"QVPS", false},
		{"QVBK", true},
		{"QVBK", false},
		{"Ctls", true},
		{"Ctls", false},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(std::string(c.other) + (c.grown ? " grown" : " fits"));
		int32_t other_size = 0;
		ASSERT_EQ(0, _proc->GetChunkSize(make_plugin_fcc(c.other), &other_size));
		const long other_room = long(other_size) - kSFicPlugInChunkHeaderSize;
		ASSERT_GT(other_room, 8);
		StateOfSize state;
		state.size = c.grown ? 8 : other_room + 100;
		_made.dsp->_serializer = &state;
		int32_t size = 0;
		ASSERT_EQ(0, _proc->GetChunkSize(make_plugin_fcc("QVOC"), &size));
		ASSERT_EQ(kSFicPlugInChunkHeaderSize + state.size, size);
		int32_t again = 0;
		ASSERT_EQ(0, _proc->GetChunkSize(make_plugin_fcc(c.other), &again));
		ASSERT_EQ(other_size, again);
		if (c.grown) {
			state.size = other_room;
		}
		// A buffer larger than any answer: only the adapter's own check keeps it from writing.
		rizihost::HostChunk chunk(kSFicPlugInChunkHeaderSize + 65536);
		chunk.use()->fSize = 0;
		EXPECT_EQ(c.grown ? kPlugInLib_BufferTooSmall : 0, _proc->GetChunk(make_plugin_fcc("QVOC"), chunk.use()));
		EXPECT_EQ(c.grown ? 0 : 1, state.nbr_writes);
		EXPECT_EQ(c.grown ? 0 : size, chunk.use()->fSize);
		_made.dsp->_serializer = nullptr;
	}
}

}  // namespace
