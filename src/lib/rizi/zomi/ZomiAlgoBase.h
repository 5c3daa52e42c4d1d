// Common base of the key algorithms: the toolkit copy and the two settings.
//
// Order of use: set_toolkit, init, then keys and ticks; restore forgets the toolkit. The
// settings survive restore.
#pragma once

#include "lib/rizi/zomi/ZomiAlgoInterface.h"
#include "lib/rizi/zomi/ZomiToolkit.h"

namespace rizi {

class BankManager;

class ZomiAlgoBase : public virtual ZomiAlgoInterface, public virtual ZomiAlgoCfgInterface {
public:
	ZomiAlgoBase() = default;
	~ZomiAlgoBase() override = default;
	ZomiAlgoBase(const ZomiAlgoBase&) = delete;
	ZomiAlgoBase& operator=(const ZomiAlgoBase&) = delete;

	void set_toolkit(const ZomiToolkit& toolkit);
	void init();
	void restore();

	const ZomiToolkit& use_toolkit() const { return _toolkit; }
	bool is_toolkit_set() const { return _toolkit_set_flag; }

	// The morph time of a key of velocity v (0 to 2): T when s is 0, shortened by the velocity
	// as s grows. Single precision, in this order.
	static float compute_morph_time(float max_time, float sensibility, float velocity);
	float compute_morph_time(float velocity) const;

	// True when the bank holds a program with values at index, so that it can be morphed to.
	static bool is_preset_usable(const BankManager& bank, int index);

protected:
	virtual void do_init() = 0;
	virtual void do_restore() = 0;

	void do_set_max_morph_time(float t) override { _max_morph_time = t; }
	float do_get_max_morph_time() const override { return _max_morph_time; }
	void do_set_sensibility(float s) override { _sensibility = s; }
	float do_get_sensibility() const override { return _sensibility; }

	ZomiToolkit _toolkit;

private:
	bool _toolkit_set_flag = false;
	float _max_morph_time = 1.0f;
	float _sensibility = 1.0f;
};

}  // namespace rizi
