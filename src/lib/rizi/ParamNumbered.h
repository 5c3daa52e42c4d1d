// Base of numbered parameters (per band or per slot): the name is a prefix, the number
// counted from 1 and the parameter's own name, as in "B1 Volume".
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

class ParamNumbered : public virtual NormalizedParamInterface {
public:
	using NormalizedParamInterface::init;
	virtual void init(double val, int tag, int nbr);
	void get_name(char* text, long size) const override;
	virtual int get_param_nbr() const { return _param_nbr; }

protected:
	virtual void do_get_name_prefix(char* text, long size) const = 0;
	virtual void do_get_name(char* text, long size) const = 0;

public:
	~ParamNumbered() override = default;

private:
	int _param_nbr = 0;
};

}  // namespace rizi
