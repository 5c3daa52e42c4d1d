// A background job: one step of work run by the host adapter on its main thread at each idle
// tick, while the audio object has its background work started.
#pragma once

namespace rizi {

class DspInterface;

class BkgInterface {
public:
	virtual ~BkgInterface() = default;

	void process() { do_process(); }
	DspInterface* get_dsp() const { return do_get_dsp(); }
	void set_dsp(DspInterface& dsp) { do_set_dsp(dsp); }

protected:
	virtual void do_process() = 0;
	virtual DspInterface* do_get_dsp() const = 0;
	virtual void do_set_dsp(DspInterface& dsp) = 0;
};

}  // namespace rizi
