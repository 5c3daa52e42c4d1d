/*
 * Fetches an instance's state chunk and decodes it with sett_values, and pushes a silent stereo
 * block through an instance.
 */
#include "BundleFixture.h"

#include "AdapterOracle.h"

#include <gtest/gtest.h>

#include <limits>

namespace adapter_test {

std::vector<float> BundleFixture::state_values(rizihost::HostInstance& inst)
{
	rizihost::HostChunk chunk;
	const ComponentResult ret = inst.save_chunk(make_plugin_fcc("QVOC"), chunk);
	if (ret != 0) {
		// A failure, not a crash: the callers index the values of the program's 100 parameters.
		ADD_FAILURE() << "the host could not read the state chunk (" << ret << ")";
		// NaN compares unequal to every number, itself included, so equality checks on these
		// values fail instead of passing by chance.
		return std::vector<float>(100, std::numeric_limits<float>::quiet_NaN());
	}
	return sett_values(chunk.use_payload(), chunk.get_payload_size());
}

void BundleFixture::render_silence(rizihost::HostInstance& inst, int32_t n)
{
	const size_t len = static_cast<size_t>(n);
	// Inputs and outputs have separate buffers; what was rendered is dropped on return.
	std::vector<float> in_l(len, 0.0f), in_r(len, 0.0f), out_l(len, 0.0f), out_r(len, 0.0f);
	float* in[2] = {in_l.data(), in_r.data()};
	float* out[2] = {out_l.data(), out_r.data()};
	inst.render(in, out, n);
}

}  // namespace adapter_test
