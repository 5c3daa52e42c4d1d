// Bytes put in between two whole frames of a FLAC file read past damage (see FlacPastDamage.h): a
// frame that ends whole before the next begins, the bytes between told.
#include "tools/render/FileView.h"
#include "tools/render/FlacPastDamage.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

bool FlacPastDamage::frame_whole_to(int64_t pos, int64_t end) const
{
	// A decoder shown the file's metadata and the frame's bytes alone, to `end`: one cut short of
	// its end, or whose checksum fails, tells so. A checksum that holds by chance inside a frame is
	// told apart so.
	FileView* const view = _mended_head.empty() ? new FileView(_fd, pos, FileView::SIZED, end, _head) : new FileView(_fd, pos, FileView::SIZED, end, _mended_head);
	const std::unique_ptr<FileView> kept(view);
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view->open(_path, info, err);
	if (f == nullptr) {
		return false;
	}
	std::vector<float> frame(size_t(std::max<int64_t>(1, _fixed)) * size_t(std::max(1, info.channels)));
	const sf_count_t n = sf_readf_float(f, frame.data(), std::max<int64_t>(1, _fixed));
	const bool whole_flag = info.channels == _nbr_chn && n > 0 && sf_error(f) == SF_ERR_NO_ERROR;
	sf_close(f);
	return whole_flag;
}

const FlacPastDamage::FlacCopy* FlacPastDamage::next_copy(int64_t now)
{
	get_frames();
	for (; _next_copy < _copies.size(); ++_next_copy) {
		// One the decoder read past already (opened anew after it) is no more.
		if (_copies[_next_copy].at >= now && _copies[_next_copy].pos > _opened_at) {
			return &_copies[_next_copy];
		}
	}
	return nullptr;
}

}  // namespace render
