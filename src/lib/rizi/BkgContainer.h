// The background jobs of one instance, run in push order, once each per step. Owns neither
// the audio object nor the jobs.
#pragma once

#include "lib/rizi/BkgInterface.h"

#include <vector>

namespace rizi {

class BkgContainer : public BkgInterface {
public:
	BkgContainer() = default;
	~BkgContainer() override = default;

	void push(BkgInterface& job) { _job_list.push_back(&job); }
	// Removes the last job; the list must not be empty.
	void pop();
	int get_nbr_jobs() const { return int(_job_list.size()); }
	// Empties the list and gives its storage back; the jobs are not destroyed.
	void restore();

protected:
	void do_process() override;
	DspInterface* do_get_dsp() const override { return _dsp_ptr; }
	void do_set_dsp(DspInterface& dsp) override { _dsp_ptr = &dsp; }

private:
	DspInterface* _dsp_ptr = nullptr;
	std::vector<BkgInterface*> _job_list;
};

}  // namespace rizi
