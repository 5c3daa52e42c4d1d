// The four highlight pictures, kept by copy, with a mask of the ones that are set.
#pragma once

#include "lib/reviru/HighlightInfo.h"
#include "lib/reviru/HighlightInterface.h"
#include "lib/reviru/Picture.h"

#include <cstdint>

namespace reviru {

class HighlightMixin : public virtual HighlightInterface {
public:
	HighlightMixin() = default;
	~HighlightMixin() override = default;

protected:
	// An index outside 0 to 3 is ignored (asserted in debug builds); the accessors then
	// answer with an empty picture.
	void do_set_highlight_pic(int index, const Picture& picture) override;
	void do_remove_highlight_pic(int index) override;
	bool do_has_highlight_pic(int index) const override;
	Picture& do_use_highlight_pic(int index) override;
	const Picture& do_use_highlight_pic(int index) const override;

private:
	static bool is_index_valid(int index) { return index >= 0 && index < HighlightInfo::NBR_HIGHLIGHTS; }

	Picture _pic_arr[HighlightInfo::NBR_HIGHLIGHTS];
	uint32_t _pic_mask = 0;
	// Handed out for a wrong index, so that no caller reads past the array.
	Picture _no_pic;
};

}  // namespace reviru
