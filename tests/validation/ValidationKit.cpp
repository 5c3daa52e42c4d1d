/*
 * Gives the plug-in tests their shared tools: repeatable random input, a host that delivers MIDI
 * under count, guarded audio buffers, edits of saved state and a render thread. A render arms the
 * guards, calls the plug-in inside an RtScope, adds up the counts and then checks the guards; an
 * empty string means that the block passed. The random helpers draw from the Rng they are handed,
 * so a seed repeats a run only while the draws keep their order.
 */
#include "ValidationKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace validation {

const char* const TYPE_ARR[3] = {"mmRT", "msRT", "ssRT"};

// SplitMix64: the state moves on by a fixed odd step, wrapping at 64 bits, and the output is a
// scrambled copy of it. Equal seeds give equal sequences, and a seed of 0 works like any other.
uint64_t Rng::next_u64()
{
	uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	return z ^ (z >> 31);
}

std::string Repro::str() const
{
	std::ostringstream s;
	s << "[type " << _type << ", rate " << _rate << " Hz, block " << _block << ", seed " << _seed;
	// Controls are numbered from 1, so 0 means that the failure concerns no particular control.
	if (_control > 0) {
		s << ", control " << _control;
		if (!_control_name.empty()) {
			s << " \"" << _control_name << "\"";
		}
	}
	if (!_what.empty()) {
		s << ", " << _what;
	}
	s << "]";
	return s.str();
}

// TestHome ------------------------------------------------------------------------------

// ValidationHost ------------------------------------------------------------------------

void ValidationHost::NodeAdded(IProcess2& process, IMidiNode& node)
{
	BundleHost::NodeAdded(process, node);
	std::lock_guard<std::mutex> lock(_mutex);
	_nodes.emplace(&process, &node);
}

void ValidationHost::NodeRemoved(IProcess2& process, IMidiNode& node)
{
	BundleHost::NodeRemoved(process, node);
	std::lock_guard<std::mutex> lock(_mutex);
	// One process can have several nodes, so the node has to match as well as the key. The erase
	// returns the next iterator, which keeps the loop valid after a removal.
	auto range = _nodes.equal_range(&process);
	for (auto it = range.first; it != range.second;) {
		it = (it->second == &node) ? _nodes.erase(it) : std::next(it);
	}
}

// Returns how many nodes were served, 0 when the instance has none. One call passes on at most 64
// packets: of 100, the first 64 are delivered.
int ValidationHost::deliver_counted(rizihost::HostInstance& inst, const DirectMidiPacket* packet_arr, int32_t count,
                                    RtCounts& counts)
{
	// The plug-in may keep nothing of the host's array: it gets a copy it may write into.
	DirectMidiPacket copy[64];
	const int32_t len = std::min<int32_t>(count, 64);
	std::copy(packet_arr, packet_arr + len, copy);
	// Taken outside the RtScope, so the host's own lock is not counted against the plug-in. It is
	// held through the deliveries, so NodeRemoved cannot change the map during the loop.
	std::lock_guard<std::mutex> lock(_mutex);
	int n = 0;
	auto range = _nodes.equal_range(&inst.use_process());
	for (auto it = range.first; it != range.second; ++it) {
		RtScope scope;
		it->second->HostDeliver(kDirectMidi_Packet, copy, len);
		counts.add(scope.get());
		++n;
	}
	return n;
}

// AudioIo -------------------------------------------------------------------------------

namespace {

// A value no plug-in writes by chance.
const float GUARD_VAL = -12345.678f;

}  // namespace

AudioIo::AudioIo(int nbr_in, int nbr_out, int max_block)
: _nbr_in(nbr_in)
, _nbr_out(nbr_out)
, _max_block(max_block)
, _in(size_t(nbr_in), std::vector<float>(size_t(max_block + GUARD), 0.0f))
, _in_copy(size_t(nbr_in), std::vector<float>(size_t(max_block + GUARD), 0.0f))
, _out(size_t(std::max(nbr_in, nbr_out)), std::vector<float>(size_t(max_block + GUARD), 0.0f))
{
}

// Call this after the input is filled, because the reference copy of the input is taken here. The
// guard starts at n, not at the largest block: with 32 frames in a buffer made for 1024,
// everything from frame 32 on is watched.
void AudioIo::arm_guards(int32_t n)
{
	for (auto& v : _out) {
		std::fill(v.begin() + n, v.end(), GUARD_VAL);
	}
	for (int c = 0; c < _nbr_in; ++c) {
		std::fill(_in[size_t(c)].begin() + n, _in[size_t(c)].end(), GUARD_VAL);
		_in_copy[size_t(c)] = _in[size_t(c)];
	}
}

std::string AudioIo::check_guards(int32_t n, bool in_place) const
{
	std::ostringstream s;
	for (int c = 0; c < _nbr_out; ++c) {
		// This has to make the same choice as the output pointers in render_in_place: a channel
		// that has an input is written there, one beyond the inputs in _out.
		const std::vector<float>& v = in_place && c < _nbr_in ? _in[size_t(c)] : _out[size_t(c)];
		for (size_t i = size_t(n); i < v.size(); ++i) {
			if (std::memcmp(&v[i], &GUARD_VAL, sizeof(float)) != 0) {
				s << "output " << c << " written past the block's end (frame " << i << " of a block of " << n << ")";
				return s.str();
			}
		}
	}
	// Rendering in place overwrites the input by design, so it is compared only in the other case.
	if (!in_place) {
		for (int c = 0; c < _nbr_in; ++c) {
			// Compared as bytes, since the input may hold NaN samples, which are unequal to
			// themselves as floats. The size takes in the guard tail too.
			if (std::memcmp(_in[size_t(c)].data(), _in_copy[size_t(c)].data(), sizeof(float) * _in[size_t(c)].size()) != 0) {
				s << "input " << c << " changed by the plug-in";
				return s.str();
			}
		}
	}
	return std::string();
}

// Needs at least one input and one output, as channel 0 of both is used without a test; no more
// than two of each are passed on.
std::string AudioIo::render(rizihost::HostInstance& inst, int32_t n, RtCounts& counts)
{
	if (n > _max_block) {
		return "block larger than the buffers";
	}
	arm_guards(n);
	float* in_ptr[2] = {_in[0].data(), _nbr_in > 1 ? _in[1].data() : nullptr};
	float* out_ptr[2] = {_out[0].data(), _nbr_out > 1 ? _out[1].data() : nullptr};
	ComponentResult ret = 0;
	{
		// The scope closes before any error text is built, so the allocations of that text are not
		// counted.
		RtScope scope;
		ret = inst.render(in_ptr, out_ptr, n);
		counts.add(scope.get());
	}
	if (ret != 0) {
		return "render returned " + std::to_string(ret);
	}
	return check_guards(n, false);
}

std::string AudioIo::render_in_place(rizihost::HostInstance& inst, int32_t n, RtCounts& counts)
{
	if (n > _max_block) {
		return "block larger than the buffers";
	}
	arm_guards(n);
	// Outputs past the inputs (mono in, stereo out) get their own buffer.
	float* in_ptr[2] = {_in[0].data(), _nbr_in > 1 ? _in[1].data() : nullptr};
	float* out_ptr[2] = {_in[0].data(), _nbr_out > 1 ? (_nbr_in > 1 ? _in[1].data() : _out[1].data()) : nullptr};
	ComponentResult ret = 0;
	{
		RtScope scope;
		ret = inst.render(in_ptr, out_ptr, n);
		counts.add(scope.get());
	}
	if (ret != 0) {
		return "render returned " + std::to_string(ret);
	}
	// The results are where the host reads them: copy them to the output buffers.
	for (int c = 0; c < _nbr_out; ++c) {
		// Only n frames are copied; find_non_finite can then read _out after either kind of
		// render.
		std::copy(out_ptr[c], out_ptr[c] + n, _out[size_t(c)].begin());
	}
	return check_guards(n, true);
}

// Returns the first bad frame of the lowest channel that has one, or -1: with channel 0 bad at
// frame 50 and channel 1 at frame 10, the result is 50. The peak covers finite samples only, so
// one NaN does not hide the level of the rest.
int AudioIo::find_non_finite(int32_t n, float* peak) const
{
	float p = 0.0f;
	int first = -1;
	for (int c = 0; c < _nbr_out; ++c) {
		for (int32_t i = 0; i < n; ++i) {
			const float x = _out[size_t(c)][size_t(i)];
			if (!std::isfinite(x)) {
				if (first < 0) {
					first = int(i);
				}
			} else {
				p = std::max(p, std::fabs(x));
			}
		}
	}
	if (peak != nullptr) {
		*peak = p;
	}
	return first;
}

// Signals -------------------------------------------------------------------------------

const char* signal_name(Signal s)
{
	switch (s) {
	case Signal::SILENCE: return "silence";
	case Signal::NOISE: return "noise";
	case Signal::FULL_SCALE: return "full-scale square";
	case Signal::SINE: return "full-scale sine";
	case Signal::DC: return "DC";
	case Signal::DENORMAL: return "denormal-range noise";
	case Signal::NAN_BURST: return "noise with NaN samples";
	case Signal::INF_BURST: return "noise with infinite samples";
	case Signal::HUGE: return "samples of 1e30";
	}
	return "?";
}

// pos is the stream position of the first frame. A caller that advances it by n for each block
// gets a square and a sine that run on without a jump at block edges.
void fill_signal(Signal s, float* buf, int32_t n, int64_t pos, int c, int32_t rate, Rng& rng)
{
	const double two_pi = 6.283185307179586;
	for (int32_t i = 0; i < n; ++i) {
		const int64_t t = pos + i;
		float x = 0.0f;
		switch (s) {
		case Signal::SILENCE:
			x = 0.0f;
			break;
		case Signal::NOISE:
			x = float(rng.range(-1.0, 1.0));
			break;
		case Signal::FULL_SCALE: {
			// A square at about 100 Hz, the channels in opposite phase.
			const int64_t half = std::max<int64_t>(1, rate / 200);
			// At 48000 Hz half is 240 frames, so a full period is 480 frames, or 100 Hz. The lower
			// limit of 1 avoids a division by zero at rates under 200.
			x = ((t / half) % 2 == 0) == (c == 0) ? 1.0f : -1.0f;
			break;
		}
		case Signal::SINE:
			x = float(std::sin(two_pi * 997.0 * double(t) / double(rate) + 0.5 * c));
			break;
		case Signal::DC:
			x = (c == 0) ? 1.0f : -1.0f;
			break;
		case Signal::DENORMAL: {
			// Subnormal floats, both signs.
			const float tiny = std::numeric_limits<float>::denorm_min() * float(1 + rng.below(1 << 20));
			// The largest factor is 2^20, which gives 2^-129, still below the smallest normal
			// float, 2^-126.
			x = rng.chance(0.5) ? tiny : -tiny;
			break;
		}
		case Signal::NAN_BURST:
			x = rng.chance(0.05) ? std::numeric_limits<float>::quiet_NaN() : float(rng.range(-1.0, 1.0));
			break;
		case Signal::INF_BURST:
			x = rng.chance(0.05) ? (rng.chance(0.5) ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity()
			                     : float(rng.range(-1.0, 1.0));
			break;
		case Signal::HUGE:
			x = (t % 2 == 0) ? 1e30f : -1e30f;
			break;
		}
		buf[i] = x;
	}
}

// PluginTest ----------------------------------------------------------------------------

void PluginTest::SetUp()
{
	std::string why;
	// Comes first because dead counters would read zero and let every real-time check pass.
	ASSERT_TRUE(rt_probe_self_test(why)) << "the audio-thread counters do not work: " << why;
	// Made before the bundle is loaded and released after it is unloaded, so it exists for as long
	// as the plug-in does.
	_home.reset(new TestHome);
	ASSERT_TRUE(_host.load(VORTIGAN_BUNDLE)) << _host.get_error();
}

void PluginTest::TearDown()
{
	// GoogleTest calls TearDown even when an assertion in SetUp failed, so this can run with no
	// bundle loaded.
	_host.unload();
	_home.reset();
}

int type_index(ValidationHost& host, const char* type)
{
	return host.find_effect_type(make_plugin_fcc(type));
}

// Returns null after recording a non-fatal failure, so the caller has to test the pointer before
// using it.
rizihost::HostInstance* PluginTest::open(const char* type, int32_t rate)
{
	const int index = type_index(_host, type);
	EXPECT_GE(index, 0) << "the bundle has no effect type " << type;
	if (index < 0) {
		return nullptr;
	}
	rizihost::HostInstance* inst = _host.create_instance(index, rate);
	EXPECT_NE(inst, nullptr) << "no instance of " << type << " at " << rate << " Hz";
	return inst;
}

void PluginTest::tick(double dt)
{
	_host.advance_clock(dt);
	if (_host.get_nbr_instances() == 0) {
		// No instance, no timer to wait for.
		_host.run_event_loop(0);
		return;
	}
	// Ends at the first pass that reports a nonzero result, or silently after 50 passes; a test
	// that needs the timer's effect has to check for it.
	for (int i = 0; i < 50 && _host.run_event_loop(0.05) == 0; ++i) {
	}
}

std::string PluginTest::control_name(rizihost::HostInstance& inst, int control)
{
	const PlugInControlInfo info = inst.get_control_info(control);
	// The name may fill its array with no terminating NUL, so the length is bounded by the array.
	return std::string(info.fName, strnlen(info.fName, sizeof(info.fName)));
}

void PluginTest::expect_rt_clean(const RtCounts& counts, const Repro& repro)
{
	EXPECT_TRUE(counts.is_clean()) << "the audio thread did " << counts.describe() << " " << repro.str();
}

// About a quarter of the blocks have 1 to 8 frames, a quarter a common size and half any size up
// to max_block, which has to be at least 1. The final limit matters for the common sizes: 256
// drawn with a max_block of 100 gives 100.
int32_t random_block(Rng& rng, int32_t max_block)
{
	static const int32_t common[] = {32, 64, 128, 256, 512, 1024};
	int32_t n = 0;
	switch (rng.below(4)) {
	case 0: n = 1 + rng.below(8); break;
	case 1: n = common[rng.below(6)]; break;
	default: n = 1 + rng.below(max_block); break;
	}
	return std::min(n, max_block);
}

}  // namespace validation

namespace validation {

const int32_t RATE_ARR[12] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};

// State -------------------------------------------------------------------------------

Bytes save_payload(rizihost::HostInstance& inst, const char* code, ComponentResult* ret)
{
	rizihost::HostChunk chunk;
	const ComponentResult r = inst.save_chunk(make_plugin_fcc(code), chunk);
	if (ret != nullptr) {
		*ret = r;
	}
	// A failed save and an empty payload both give empty Bytes; only ret tells them apart.
	if (r != 0 || chunk.get_payload_size() <= 0) {
		return Bytes();
	}
	return Bytes(chunk.use_payload(), chunk.use_payload() + chunk.get_payload_size());
}

ComponentResult restore_payload(rizihost::HostInstance& inst, const char* code, const Bytes& payload, OSType maker)
{
	const rizihost::HostChunk chunk = rizihost::HostInstance::make_chunk(
		make_plugin_fcc(code), payload.data(), int32_t(payload.size()), maker, 1);
	return inst.restore_chunk(make_plugin_fcc(code), chunk);
}

// Saves a chunk just to read the maker's code from its header, in the form restore_payload takes.
// 0 means that the save failed.
OSType get_maker(rizihost::HostInstance& inst)
{
	rizihost::HostChunk chunk;
	if (inst.save_chunk(make_plugin_fcc("QVOC"), chunk) != 0) {
		return 0;
	}
	return chunk.use()->fManufacturerID;
}

namespace {

uint32_t read_be32(const unsigned char* p)
{
	// Each byte is widened before the shift, as a byte of 80 or more shifted by 24 would overflow
	// an int. 00 00 01 02 gives 258.
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Offset of the data of a tagged part, or -1.
long find_part_pos(const Bytes& state, const char* tag, uint32_t& len)
{
	size_t pos = 0;
	while (pos + 8 <= state.size()) {
		len = read_be32(&state[pos + 4]);
		if (std::memcmp(&state[pos], tag, 4) == 0) {
			// The first part with the tag decides: if its data runs past the end of the state, the
			// search gives up.
			return (pos + 8 + len <= state.size()) ? long(pos + 8) : -1;
		}
		// A part is a 4-byte tag, a 4-byte length and the data, padded to an even size. A length
		// of 5 moves pos on by 8 + 5 + 1 = 14.
		pos += 8 + size_t(len) + (len & 1);
	}
	return -1;
}

}  // namespace

Bytes find_part(const Bytes& state, const char* tag)
{
	uint32_t len = 0;
	const long pos = find_part_pos(state, tag, len);
	if (pos < 0) {
		return Bytes();
	}
	return Bytes(state.begin() + pos, state.begin() + pos + long(len));
}

std::vector<Bytes> split_bank(const Bytes& bank)
{
	std::vector<Bytes> list;
	if (bank.size() < 8) {
		return list;
	}
	const uint32_t count = read_be32(&bank[0]);
	const uint32_t stride = read_be32(&bank[4]);
	// Stops at the last whole entry, whatever the header claims: 308 bytes with a stride of 100
	// and a count of 5 give three entries. A stride of 0 gives none, where it would otherwise add
	// count empty ones.
	for (uint32_t i = 0; i < count && stride > 0 && 8 + size_t(stride) * (i + 1) <= bank.size(); ++i) {
		const auto b = bank.begin() + 8 + long(stride) * long(i);
		list.emplace_back(b, b + long(stride));
	}
	return list;
}

bool set_cordovan_all_keys(Bytes& state)
{
	uint32_t len = 0;
	const long pos = find_part_pos(state, "Zomi", len);
	// Bytes 8 and 9 of the part are written below, so it has to hold ten. On false the state is
	// unchanged.
	if (pos < 0 || len < 10) {
		return false;
	}
	// The keyboard offset, a big-endian 16-bit value: -2 is "All octaves".
	state[size_t(pos) + 8] = 0xFF;
	state[size_t(pos) + 9] = 0xFE;
	return true;
}

bool set_high_quality(Bytes& state, bool flag)
{
	uint32_t len = 0;
	const long pos = find_part_pos(state, "Misc", len);
	if (pos < 0 || len < 8) {
		return false;
	}
	state[size_t(pos) + 7] = flag ? 1 : 0;
	return true;
}

// MIDI and controls ---------------------------------------------------------------------

void add_random_midi(std::vector<DirectMidiPacket>& list, Rng& rng, int count, int32_t block)
{
	using rizihost::HostInstance;
	std::vector<DirectMidiPacket> add;
	// count is a minimum: an NRPN adds four packets at once, so up to three more can be added.
	while (int(add.size()) < count) {
		const int chn = rng.below(16);
		const int32_t t = rng.below(std::max<int32_t>(block, 1));
		switch (rng.below(10)) {
		case 0:
		case 1:
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, rng.below(128), rng.below(128)}));
			break;
		case 2: {
			// An NRPN: number, then data entry (coarse and fine).
			const int nrpn = rng.below(130);
			// The number is split into 7-bit halves: 129 is sent as 1 and 1.
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, 99, nrpn >> 7}));
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, 98, nrpn & 127}));
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, 6, rng.below(128)}));
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, 38, rng.below(128)}));
			break;
		}
		case 3:
		case 4:
			// The velocity starts at 1, because MIDI reads a note-on of velocity 0 as a note-off.
			add.push_back(HostInstance::make_packet(t, {0x90 | chn, rng.below(128), 1 + rng.below(127)}));
			break;
		case 5:
			add.push_back(HostInstance::make_packet(t, {0x80 | chn, rng.below(128), rng.below(128)}));
			break;
		case 6:
			add.push_back(HostInstance::make_packet(t, {0xE0 | chn, rng.below(128), rng.below(128)}));
			break;
		case 7:
			add.push_back(HostInstance::make_packet(t, {rng.chance(0.5) ? 0xD0 | chn : 0xA0 | chn, rng.below(128), rng.below(128)}));
			break;
		case 8:
			// The modulation wheel: Cordovan's modifier.
			add.push_back(HostInstance::make_packet(t, {0xB0 | chn, 1, rng.below(128)}));
			break;
		default:
			// Short, odd and system messages.
			add.push_back(HostInstance::make_packet(t, {rng.chance(0.5) ? 0xC0 | chn : 0xF0 + rng.below(16), rng.below(128)}));
			break;
		}
	}
	// The sort has to be stable: the four packets of an NRPN share one time and mean something
	// else in another order. Packets already in list are not sorted in.
	std::stable_sort(add.begin(), add.end(), [](const DirectMidiPacket& a, const DirectMidiPacket& b) {
		return a.mTimestamp < b.mTimestamp;
	});
	list.insert(list.end(), add.begin(), add.end());
}

void randomize_controls(rizihost::HostInstance& inst, Rng& rng, bool bypass_too)
{
	const int n = inst.get_nbr_controls();
	for (int c = 1; c <= n; ++c) {
		// A skipped bypass draws no number, so the same seed gives the later controls other values
		// than with bypass_too set.
		if (c == CONTROL_BYPASS && !bypass_too) {
			continue;
		}
		inst.set_control(c, rng.unit());
	}
}

// AudioThread ---------------------------------------------------------------------------

AudioThread::AudioThread(Work work)
: _work(std::move(work))
, _thread(&AudioThread::run, this)
{
}

AudioThread::~AudioThread()
{
	// Destroying a std::thread that is still joinable ends the program, so it is joined here at
	// the latest.
	stop();
}

// May be called more than once, as a joined thread is not joined again. The returned total
// includes a block that failed.
int64_t AudioThread::stop()
{
	_stop.store(true, std::memory_order_release);
	if (_thread.joinable()) {
		_thread.join();
	}
	return _nbr_blocks.load(std::memory_order_acquire);
}

// False means either a failed block or a timeout after 20000 sleeps of at least 1 ms, some 20
// seconds. A failure already seen wins over a sufficient count.
bool AudioThread::wait_blocks(int64_t n)
{
	for (int i = 0; i < 20000; ++i) {
		if (_failed.load(std::memory_order_acquire)) {
			return false;
		}
		if (_nbr_blocks.load(std::memory_order_acquire) >= n) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

// Starts from the constructor's initialiser list, so the members used here have to be declared
// before _thread.
void AudioThread::run()
{
	while (!_stop.load(std::memory_order_acquire) && !_failed.load(std::memory_order_relaxed)) {
		std::string err = _work(_counts);
		if (!err.empty()) {
			// Written before the release store, so a thread that reads _failed as true with
			// acquire also sees the whole text.
			_error = err;
			_failed.store(true, std::memory_order_release);
		}
		_nbr_blocks.fetch_add(1, std::memory_order_acq_rel);
		// A host's audio thread waits for the next period: the main thread gets its turn on
		// a machine of few cores.
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
}

}  // namespace validation
