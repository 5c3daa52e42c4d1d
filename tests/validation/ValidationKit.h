// The validation suite's host: the built plug-in bundle loaded on the stand-in host's bundle road
// (rizihost::BundleHost: the bundle is loaded by path and driven only through the plug-in
// library's host interface), with what a careful host checks around each call.
//
// - Every audio block runs inside an RtScope (heap and lock calls counted), in buffers with
//   guard samples after the block's end (a write past n frames is seen) and a copy of the input
//   (a plug-in that writes into a separate input buffer is seen).
// - MIDI packets reach the plug-in's nodes straight from this host, counted the same way (a
//   host delivers MIDI on a real-time thread too).
// - Every random choice comes from Rng with a fixed seed; a failure message carries a Repro:
//   effect type, sample rate, block size, seed and, where one is involved, the control.
#pragma once

#include "RtProbe.h"

#include "host/standin_host/BundleHost.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace validation {

// The effect types of the bundle: mono in/out, mono in/stereo out, stereo in/out.
extern const char* const TYPE_ARR[3];

// splitmix64: the same numbers on every compiler and library.
class Rng {
public:
	explicit Rng(uint64_t seed)
	: _state(seed)
	{}
	uint64_t next_u64();
	uint32_t next_u32() { return uint32_t(next_u64() >> 32); }
	// [0, n)
	int below(int n) { return int(next_u64() % uint64_t(n)); }
	// [0, 1)
	double unit() { return double(next_u64() >> 11) * (1.0 / 9007199254740992.0); }
	double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
	bool chance(double p) { return unit() < p; }
private:
	uint64_t _state;
};

// What reproduces a failure.
struct Repro {
	std::string _type;
	int32_t _rate = 0;
	int32_t _block = 0;
	uint64_t _seed = 0;
	int _control = 0;  // 0: none
	std::string _control_name;
	std::string _what;  // the signal or the step
	std::string str() const;
};

// A private home folder (log, key store, Library folders) for the test's life.
using testsupport::TestHome;

// The stand-in host, keeping the MIDI nodes of each process so that it can deliver to them
// itself (counted as an audio-thread call).
class ValidationHost : public rizihost::BundleHost {
public:
	void NodeAdded(IProcess2& process, IMidiNode& node) override;
	void NodeRemoved(IProcess2& process, IMidiNode& node) override;
	// Delivers the packets to every node of the instance; what the nodes did is added to counts.
	int deliver_counted(rizihost::HostInstance& inst, const DirectMidiPacket* packet_arr, int32_t count,
	                    RtCounts& counts);

private:
	std::mutex _mutex;
	std::multimap<IProcess2*, IMidiNode*> _nodes;
};

// Input and output buffers of one instance for blocks of at most max_block frames, with guard
// samples behind every channel.
class AudioIo {
public:
	static constexpr int GUARD = 16;
	AudioIo(int nbr_in, int nbr_out, int max_block);
	int get_nbr_in() const { return _nbr_in; }
	int get_nbr_out() const { return _nbr_out; }
	float* in(int c) { return _in[size_t(c)].data(); }
	float* out(int c) { return _out[size_t(c)].data(); }
	// Renders n frames (the inputs must be filled); the outputs are checked for guard writes,
	// the inputs for changes, the audio thread's calls counted into counts.
	// Returns an empty string, or what went wrong.
	std::string render(rizihost::HostInstance& inst, int32_t n, RtCounts& counts);
	// Renders in place: the output buffers are the input buffers (host buffers shared).
	std::string render_in_place(rizihost::HostInstance& inst, int32_t n, RtCounts& counts);
	// Index of the first non-finite output sample of the last block, -1 when none; also the
	// largest magnitude.
	int find_non_finite(int32_t n, float* peak = nullptr) const;

private:
	void arm_guards(int32_t n);
	std::string check_guards(int32_t n, bool in_place) const;

	int _nbr_in;
	int _nbr_out;
	int _max_block;
	std::vector<std::vector<float>> _in;
	std::vector<std::vector<float>> _in_copy;
	std::vector<std::vector<float>> _out;
};

// Input signals.
enum class Signal {
	SILENCE,
	NOISE,
	FULL_SCALE,
	SINE,
	DC,
	DENORMAL,
	NAN_BURST,
	INF_BURST,
	HUGE
};
const char* signal_name(Signal s);
// Fills n frames of channel c at frame position pos of the stream.
void fill_signal(Signal s, float* buf, int32_t n, int64_t pos, int c, int32_t rate, Rng& rng);

// A test with the built bundle loaded.
class PluginTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Null with a failure when the instance cannot be made.
	rizihost::HostInstance* open(const char* type, int32_t rate);
	void close(rizihost::HostInstance* inst) { _host.release_instance(inst); }
	// Runs the event loop until a timer ran (the plug-in's timers are due every 1/60 s); the
	// host clock moves forward by dt first.
	void tick(double dt = 0.02);
	std::string control_name(rizihost::HostInstance& inst, int control);

	// Fails the test (with the repro) when the audio thread did anything it must not.
	static void expect_rt_clean(const RtCounts& counts, const Repro& repro);

	std::unique_ptr<TestHome> _home;
	ValidationHost _host;
};

int type_index(ValidationHost& host, const char* type);

// A random block size of at most max_block frames: mostly ordinary sizes, some tiny and odd ones.
int32_t random_block(Rng& rng, int32_t max_block);

// The host's controls: 1 is the master bypass, 2 the tempo, the effect's parameters follow.
constexpr int CONTROL_BYPASS = 1;

// Every rate the suite plays at, 8 to 384 kHz.
extern const int32_t RATE_ARR[12];

// State as a host keeps it: the payload bytes of a chunk. The maker code of the plug-in's own
// chunks goes with every chunk the suite hands back.
typedef std::vector<unsigned char> Bytes;
Bytes save_payload(rizihost::HostInstance& inst, const char* code, ComponentResult* ret = nullptr);
ComponentResult restore_payload(rizihost::HostInstance& inst, const char* code, const Bytes& payload,
                                OSType maker);
OSType get_maker(rizihost::HostInstance& inst);
// A tagged part ("Sett", "Bank", ...) of a state payload; empty when missing.
Bytes find_part(const Bytes& state, const char* tag);
// The program images of a bank image (count and stride in its first 8 bytes, then the programs).
std::vector<Bytes> split_bank(const Bytes& bank);

// Random MIDI as a host forwards it from a keyboard and a control surface: controllers, NRPN
// sequences, notes over the whole keyboard on every channel (Cordovan's keys among them),
// pitch bend, aftertouch, program changes, resets; time stamps within the next block.
// Appends count messages.
void add_random_midi(std::vector<DirectMidiPacket>& list, Rng& rng, int count, int32_t block);
// A state as a project saves it with Cordovan's keys on over the whole keyboard (every note
// of any channel morphs towards program note % 12 of the bank), and with High Quality on or
// off. False when the state has no such part.
bool set_cordovan_all_keys(Bytes& state);
bool set_high_quality(Bytes& state, bool flag);

// Writes a random value to every control but the bypass (or to the bypass too).
void randomize_controls(rizihost::HostInstance& inst, Rng& rng, bool bypass_too = false);

// The audio thread of a host: calls work() in a loop on its own thread until stop(); work
// counts what the plug-in's calls did (AudioIo::render, deliver_counted) into the thread's
// counts, which the test reads after stop().
class AudioThread {
public:
	typedef std::function<std::string(RtCounts& counts)> Work;
	explicit AudioThread(Work work);
	~AudioThread();
	// Joins the thread; returns the number of blocks the thread played.
	int64_t stop();
	// Waits until the thread played at least n blocks (false on a failure or after 20 s).
	bool wait_blocks(int64_t n);
	const RtCounts& get_counts() const { return _counts; }
	// The first failure work() reported, or empty.
	const std::string& get_error() const { return _error; }

private:
	void run();

	Work _work;
	std::atomic<bool> _stop{false};
	std::atomic<int64_t> _nbr_blocks{0};
	std::atomic<bool> _failed{false};
	RtCounts _counts;
	std::string _error;
	std::thread _thread;
};

}  // namespace validation
