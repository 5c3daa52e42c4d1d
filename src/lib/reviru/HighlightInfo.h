// The four highlight flags of a control, one per highlight index 0 to 3.
#pragma once

namespace reviru {

class HighlightInfo {
public:
	static constexpr int NBR_HIGHLIGHTS = 4;

	bool flag_arr[NBR_HIGHLIGHTS] = {false, false, false, false};
};

}  // namespace reviru
