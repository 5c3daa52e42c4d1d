// Rendering buffer in plain memory. Drawing goes into its pixels; blit copies the shown part
// into a screen image (another buffer the size of the window) when one is attached, so that
// tiles drawn one after the other build the whole window. Any buffer can be written to and
// read from a PNG file.
#pragma once

#include "lib/reviru/RenderingBufferInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace reviru {

class RenderingBufferMem : public RenderingBufferInterface {
public:
	// All pixels 0.
	explicit RenderingBufferMem(const Coord2D& size);

	AlphaRGB* get_data_ptr() override { return _pixels.data(); }
	// Copies the top-left size.x by size.y pixels to screen position pos; the parts outside
	// either buffer are left out. Without a screen it does nothing.
	void blit(const Coord2D& pos, const Coord2D& size) override;

	// Borrowed; null detaches.
	void set_screen(RenderingBufferMem* screen) { _screen = screen; }
	RenderingBufferMem* get_screen() const { return _screen; }

	const AlphaRGB* get_pixels() const { return _pixels.data(); }
	const AlphaRGB& get_pixel(int x, int y) const { return _pixels[index(x, y)]; }
	void set_pixel(int x, int y, const AlphaRGB& c) { _pixels[index(x, y)] = c; }
	void fill(const AlphaRGB& c);

	// 8-bit RGB; the fourth byte, which the screen ignores, is not stored. False on failure,
	// with libpng's reason in *error when given.
	bool save_png(const std::string& path, std::string* error = nullptr) const;
	// A buffer of the file's size; any PNG is converted to 8-bit colour, the fourth byte
	// taking the file's alpha (255 where it has none). Null on failure.
	static std::unique_ptr<RenderingBufferMem> load_png(const std::string& path, std::string* error = nullptr);

private:
	size_t index(int x, int y) const { return size_t(y) * size_t(get_size().x) + size_t(x); }

	std::vector<AlphaRGB> _pixels;
	RenderingBufferMem* _screen = nullptr;
};

}  // namespace reviru
