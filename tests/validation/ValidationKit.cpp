#include "ValidationKit.h"

#include <algorithm>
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

namespace {

void make_dirs(const std::string& path)
{
	for (size_t pos = 1; pos <= path.size(); ++pos) {
		if (pos == path.size() || path[pos] == '/') {
			::mkdir(path.substr(0, pos).c_str(), 0755);
		}
	}
}

}  // namespace

TestHome::TestHome()
{
	char tmpl[] = "/tmp/vortigan-validate-XXXXXX";
	if (::mkdtemp(tmpl) == nullptr) {
		throw std::runtime_error("mkdtemp failed");
	}
	_path = tmpl;
	if (const char* old = std::getenv("VORTIGAN_HOME")) {
		_had_home = true;
		_old_home = old;
	}
	::setenv("VORTIGAN_HOME", _path.c_str(), 1);
	make_dirs(_path + "/.local/state");
	make_dirs(_path + "/local/Library/Audio/Plug-Ins/Components");
}

TestHome::~TestHome()
{
	if (_had_home) {
		::setenv("VORTIGAN_HOME", _old_home.c_str(), 1);
	} else {
		::unsetenv("VORTIGAN_HOME");
	}
	if (_path.size() > 8 && _path.compare(0, 5, "/tmp/") == 0) {
		const std::string cmd = "rm -rf '" + _path + "'";
		if (std::system(cmd.c_str()) != 0) {
			// Left for the system's temporary-file cleaning.
		}
	}
}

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
	auto range = _nodes.equal_range(&process);
	for (auto it = range.first; it != range.second; ) {
		it = (it->second == &node) ? _nodes.erase(it) : std::next(it);
	}
}

int ValidationHost::deliver_counted(rizihost::HostInstance& inst, const DirectMidiPacket* packet_arr, int32_t count,
                                    RtCounts& counts)
{
	// The plug-in may keep nothing of the host's array: it gets a copy it may write into.
	DirectMidiPacket copy[64];
	const int32_t len = std::min<int32_t>(count, 64);
	std::copy(packet_arr, packet_arr + len, copy);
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
		const std::vector<float>& v = in_place && c < _nbr_in ? _in[size_t(c)] : _out[size_t(c)];
		for (size_t i = size_t(n); i < v.size(); ++i) {
			if (std::memcmp(&v[i], &GUARD_VAL, sizeof(float)) != 0) {
				s << "output " << c << " written past the block's end (frame " << i << " of a block of " << n << ")";
				return s.str();
			}
		}
	}
	if (!in_place) {
		for (int c = 0; c < _nbr_in; ++c) {
			if (std::memcmp(_in[size_t(c)].data(), _in_copy[size_t(c)].data(), sizeof(float) * _in[size_t(c)].size()) != 0) {
				s << "input " << c << " changed by the plug-in";
				return s.str();
			}
		}
	}
	return std::string();
}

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
		std::copy(out_ptr[c], out_ptr[c] + n, _out[size_t(c)].begin());
	}
	return check_guards(n, true);
}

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
	ASSERT_TRUE(rt_probe_self_test(why)) << "the audio-thread counters do not work: " << why;
	_home.reset(new TestHome);
	ASSERT_TRUE(_host.load(VORTIGAN_BUNDLE)) << _host.get_error();
}

void PluginTest::TearDown()
{
	_host.unload();
	_home.reset();
}

int type_index(ValidationHost& host, const char* type)
{
	return host.find_effect_type(make_plugin_fcc(type));
}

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
	for (int i = 0; i < 50 && _host.run_event_loop(0.05) == 0; ++i) {
	}
}

std::string PluginTest::control_name(rizihost::HostInstance& inst, int control)
{
	const PlugInControlInfo info = inst.get_control_info(control);
	return std::string(info.fName, strnlen(info.fName, sizeof(info.fName)));
}

void PluginTest::expect_rt_clean(const RtCounts& counts, const Repro& repro)
{
	EXPECT_TRUE(counts.is_clean()) << "the audio thread did " << counts.describe() << " " << repro.str();
}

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
