/*
 * Runs a VortiganDsp directly on a TestHost, so tests can ask it for parameter names, value texts
 * and the values that result from reading a state. The constructor attaches and starts the audio
 * object, and the queries then go straight to its parameter objects. sett_values needs no audio
 * object: it walks the tagged chunks of a payload itself.
 */
#include "AdapterOracle.h"

#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <cstring>

namespace adapter_test {

Oracle::Oracle()
: _host(new rizihost::TestHost)
, _dsp(new VortiganDsp)
, _bkg(new rizi::BkgContainer)
{
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE);
	sys::ResourceManager::use_instance().set_resource_method(
		sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
	_host->attach(*_dsp, nullptr, _bkg.get());
	_host->start(44100.0f);
}

Oracle::~Oracle()
{
	_host->stop();
	_dsp.reset();  // before the host, whose host objects it deletes
}

std::string Oracle::get_name(int index) const
{
	char txt[64] = {0};
	_dsp->get_param_ref(index).get_name(txt, 32);
	return txt;
}

std::string Oracle::get_text(int index, float val_norm) const
{
	const rizi::NormalizedParamInterface& p = _dsp->get_param_ref(index);
	char val[32] = {0};
	char unit[32] = {0};
	// print_val is given the denormalised value, so the normalised one is converted first.
	p.print_val(val, sizeof(val), p.denormalize_val(val_norm));
	p.get_unit(unit, sizeof(unit));
	val[31] = '\0';
	unit[31] = '\0';
	return std::string(val) + " " + unit;
}

std::vector<float> Oracle::read_state(const unsigned char* data, long size, int* ret)
{
	const int r = _dsp->read_from_memory(data, size);
	if (ret != nullptr) {
		*ret = r;
	}
	// The values are collected even when the read failed, so a caller that cares must check ret.
	std::vector<float> v;
	for (int i = 0; i < get_nbr_param(); ++i) {
		v.push_back(_dsp->get_param_ref(i).get_val_norm());
	}
	return v;
}

int Oracle::find_param(const std::string& name) const
{
	for (int i = 0; i < get_nbr_param(); ++i) {
		if (get_name(i) == name) {
			return i;
		}
	}
	return -1;
}

std::vector<float> sett_values(const unsigned char* data, long size)
{
	std::vector<float> v;
	long pos = 0;
	// Each chunk is a 4-byte tag, a big-endian 32-bit length and the data, padded to an even size:
	// a length of 5 advances pos by 8 + 5 + 1 = 14.
	while (pos + 8 <= size) {
		const uint32_t len = (uint32_t(data[pos + 4]) << 24) | (uint32_t(data[pos + 5]) << 16)
		                     | (uint32_t(data[pos + 6]) << 8) | uint32_t(data[pos + 7]);
		if (std::memcmp(data + pos, "Sett", 4) == 0 && pos + 8 + long(len) <= size) {
			const unsigned char* img = data + pos + 8;
			const uint32_t n = (uint32_t(img[6]) << 8) | img[7];
			// The stored count is capped by the chunk's length: with len 84, two values at most
			// are read (76 + 4 * 2 = 84), whatever n says.
			for (uint32_t i = 0; i < n && 76 + 4 * (i + 1) <= len; ++i) {
				const unsigned char* p = img + 76 + 4 * i;
				const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
				float f;
				std::memcpy(&f, &bits, 4);
				v.push_back(f);
			}
			return v;
		}
		pos += 8 + long(len) + long(len & 1);
	}
	return v;
}

}  // namespace adapter_test
