#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/basic/DynArray.h"
#include "lib/basic/SharedPtr.h"

// Per-type capability table: whether each distortion type uses the bias and
// the additional parameter. Filled once per process by building every type
// through the factory and asking the built processor, so it always agrees
// with the processors. Read-only afterwards; any thread may query it.
class DistoInfo {
public:
	class DistoInfoElem {
	public:
		DistoInfoElem() = default;
		virtual ~DistoInfoElem() = default;

		// A null processor leaves the answers as they were.
		void init(basic::SharedPtr<DistoDspInterface> disto_sptr);
		void restore();
		bool has_bias() const { return _has_bias_flag; }
		bool has_additional_parameter() const { return _has_add_param_flag; }

	private:
		bool _has_add_param_flag = false;
		bool _has_bias_flag = false;
	};

	DistoInfo();
	virtual ~DistoInfo() = default;

	static const DistoInfo& get_instance();

	// Numbers above 111 answer for type 111; negative numbers for type 0.
	bool dist_has_bias(int type) const;
	bool dist_has_additional_parameter(int type) const;

private:
	const DistoInfoElem& use_elem(int type) const;

	basic::DynArray<DistoInfoElem> _elem_arr;

	static DistoInfo _instance;
};
