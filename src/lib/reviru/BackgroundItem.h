// A background leaf that draws one picture, whatever its shown flag says.
#pragma once

#include "lib/reviru/Picture.h"
#include "lib/reviru/SPTreeNodeInterface.h"

namespace reviru {

class BackgroundItem : public BackgroundNodeInterface {
public:
	BackgroundItem() = default;
	~BackgroundItem() override = default;

	// The picture is copied; its data stays borrowed.
	void set_picture(const Picture& picture) { _picture = picture; }
	const Picture& get_picture() const { return _picture; }
	// Asks the window to redraw the part of the picture that is drawn.
	void invalidate();

protected:
	int do_send_message(MessageInterface& msg) override;

private:
	Picture _picture;
};

}  // namespace reviru
