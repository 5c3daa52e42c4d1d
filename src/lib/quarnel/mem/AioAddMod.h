// The step an atomic ring index takes: value + 1, modulo the ring size.
#pragma once

namespace quarnel {
namespace mem {

template <class T>
class AioAddMod {
public:
	explicit AioAddMod(T mod)
	: _mod(mod)
	{}
	virtual ~AioAddMod() = default;

	T operator()(T val) const { return (val + 1) % _mod; }

private:
	T _mod;
};

}  // namespace mem
}  // namespace quarnel
