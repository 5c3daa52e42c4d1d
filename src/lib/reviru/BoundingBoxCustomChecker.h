// A hook that replaces the box test of a BoundingBoxDefaultChecker (round or odd-shaped hit
// zones). It receives points in its owner's own coordinates and can read the owner's box
// through get_def().
#pragma once

#include "lib/reviru/Coord2D.h"

namespace reviru {

class BoundingBoxDefaultChecker;

class BoundingBoxCustomChecker {
public:
	virtual ~BoundingBoxCustomChecker() = default;

	virtual bool check_point(const Coord2D& p) = 0;

	void set_def(BoundingBoxDefaultChecker& def) { _def_ptr = &def; }
	BoundingBoxDefaultChecker* get_def() const { return _def_ptr; }

private:
	BoundingBoxDefaultChecker* _def_ptr = nullptr;
};

// Answers no everywhere: a control given it never takes a point-addressed message.
class BoundingBoxNullChecker : public BoundingBoxCustomChecker {
public:
	bool check_point(const Coord2D& /*p*/) override { return false; }
};

}  // namespace reviru
