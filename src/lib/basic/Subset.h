// Bit set over the indexes 0 to n-1 with an iteration over its active members:
//   for (s.start(); s.end(); s.next()) { use(s.get_cur_pos()); }
#pragma once

#include <cstdint>
#include <vector>

namespace basic {

class Subset {
public:
	Subset() = default;
	virtual ~Subset() = default;

	// Sets the element count; every element becomes inactive.
	void set_nbr_elt(long n);
	long get_nbr_elt() const { return _nbr_elt; }

	bool is_active(long i) const { return (_bits[std::size_t(i >> 3)] & (1u << (i & 7))) != 0; }
	void activate_elt(long i) { _bits[std::size_t(i >> 3)] |= uint8_t(1u << (i & 7)); }
	void deactivate_elt(long i) { _bits[std::size_t(i >> 3)] &= uint8_t(~(1u << (i & 7))); }
	void set_elt(long i, bool active) { active ? activate_elt(i) : deactivate_elt(i); }

	// count >= 1 and the range inside 0 .. n-1.
	void activate_range(long first, long count) { set_range(first, count, true); }
	void deactivate_range(long first, long count) { set_range(first, count, false); }
	void set_range(long first, long count, bool active);

	void activate_all() { set_all(true); }
	void deactivate_all() { set_all(false); }
	void set_all(bool active);

	void start();
	void next();
	long get_cur_pos() const { return _pos; }
	// True while the position is an element.
	bool end() const { return _pos >= 0; }

private:
	void find_from(long pos);

	std::vector<uint8_t> _bits;
	long _nbr_elt = 0;
	long _pos = -1;
};

}  // namespace basic
