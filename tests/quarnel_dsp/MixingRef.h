// Reference model of the block mixing operations for the tests: a plain loop per
// operation, written from the operation's name, and the way of calling any routine
// of the tables through one context of buffers and arguments.
#pragma once

#include "lib/quarnel/dsp/BasicMixingOps.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mixref {

typedef quarnel::dsp::BasicMixingOps Ops;
typedef quarnel::dsp::StereoLevel Level;

enum { NBR_BUF = 4,
	   BUF_LEN = 640 };

// Buffers and arguments of one call. Buffers are 16-byte aligned.
struct Ctx {
	Ctx();
	Ctx(const Ctx& other);
	Ctx& operator=(const Ctx& other);

	float* d[NBR_BUF];
	float* s[NBR_BUF];
	int32_t n = 0;
	float g[4] = {};
	Level lv[2];
	int i[3] = {};

	bool same_as(const Ctx& other) const;
	std::string diff(const Ctx& other) const;

private:
	void link();
	alignas(16) float _mem[NBR_BUF * 2][BUF_LEN];
};

typedef std::variant<
	Ops::D, Ops::DV, Ops::DVV, Ops::DII, Ops::DD, Ops::DDV, Ops::DDVV, Ops::DS, Ops::DSV,
	Ops::DSVV, Ops::DSI, Ops::DSIII, Ops::DSS, Ops::DSSV, Ops::DSSVV, Ops::DSSSS, Ops::DDS,
	Ops::DDSV, Ops::DDSVV, Ops::DDSVVVV, Ops::DDSS, Ops::DDSSV, Ops::DDSSVV, Ops::DDSSL,
	Ops::DDSSLL, Ops::DDDDS>
	AnyOp;

struct Entry {
	std::string name;
	AnyOp op;
	bool is_null() const;
};

// Calls the routine with the context's buffers and arguments.
void invoke(const AnyOp& op, Ctx& c);

// How the routine under test forms ramps and sums.
enum class Arith {
	PLAIN,  // the plain kernels
	VECT  // the vector kernels: lane ramps in groups of four, then a plain tail
};

// Applies the operation of that name to c as the reference model computes it.
void reference(const std::string& name, Ctx& c, Arith arith);

// Fills buffers with values in [-1, 1] and picks arguments that suit the operation.
void randomise(const std::string& name, Ctx& c, uint32_t seed, int32_t n);

}  // namespace mixref
