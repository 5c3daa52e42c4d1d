// The effect's own audio object, in-process on the stand-in host's in-process road: the oracle the
// bundle tests compare with (parameter names, value texts, the state a chunk holds).
#pragma once

#include "effect/dsp/VortiganDsp.h"
#include "host/standin_host/TestHost.h"
#include "lib/rizi/BkgContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace adapter_test {

class Oracle {
public:
	Oracle();
	~Oracle();

	VortiganDsp& use_dsp() { return *_dsp; }
	int get_nbr_param() const { return _dsp->get_nbr_param(); }
	std::string get_name(int index) const;
	// What the adapter shows for a host control of the parameter: value text, " ", unit.
	std::string get_text(int index, float val_norm) const;
	// Reads a state block (a QVOC payload) and returns the normalised values it applied.
	std::vector<float> read_state(const unsigned char* data, long size, int* ret = nullptr);
	// Index of the parameter of that name; -1 when none.
	int find_param(const std::string& name) const;

private:
	std::unique_ptr<rizihost::TestHost> _host;
	std::unique_ptr<VortiganDsp> _dsp;
	std::unique_ptr<rizi::BkgContainer> _bkg;
};

// The normalised values of the current program in a QVOC payload ("Sett" chunk).
std::vector<float> sett_values(const unsigned char* data, long size);

}  // namespace adapter_test
