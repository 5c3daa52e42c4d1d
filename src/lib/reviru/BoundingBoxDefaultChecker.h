// A hit box in its owner's own coordinates, optionally overridden by a custom checker.
#pragma once

#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

#include <cstdint>

namespace reviru {

class BoundingBoxDefaultChecker {
public:
	// A box that contains no point.
	BoundingBoxDefaultChecker()
	: _box(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN)
	{}
	explicit BoundingBoxDefaultChecker(const Coord2D& size)
	: _box(0, 0, size.x, size.y)
	{}
	explicit BoundingBoxDefaultChecker(const Rect& box)
	: _box(box)
	{}
	BoundingBoxDefaultChecker(const BoundingBoxDefaultChecker&) = default;
	BoundingBoxDefaultChecker& operator=(const BoundingBoxDefaultChecker&) = default;
	virtual ~BoundingBoxDefaultChecker() = default;

	// The custom checker alone decides when one is installed.
	virtual bool check_point(const Coord2D& p) const
	{
		if (_custom_ptr != nullptr) {
			return _custom_ptr->check_point(p);
		}
		return _box.contains(p);
	}

	const Rect& get_box() const { return _box; }
	void set_box(const Rect& box) { _box = box; }
	// The checker is not owned and must outlive this object (or be replaced first).
	void set_custom_checker(BoundingBoxCustomChecker& checker)
	{
		_custom_ptr = &checker;
		checker.set_def(*this);
	}
	BoundingBoxCustomChecker* get_custom_checker() const { return _custom_ptr; }

private:
	Rect _box;
	BoundingBoxCustomChecker* _custom_ptr = nullptr;
};

}  // namespace reviru
