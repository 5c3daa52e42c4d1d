// The off-screen tile of 32-bit pixels every drawing writes into. Pixels are AlphaRGB,
// row-major, the width as the row stride. Drawing code never keeps the data pointer beyond
// one drawing operation.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Coord2D.h"

namespace reviru {

class RenderingBufferInterface {
public:
	explicit RenderingBufferInterface(const Coord2D& size)
	: _size(size)
	{}
	virtual ~RenderingBufferInterface() = default;

	// Address of pixel (0, 0).
	virtual AlphaRGB* get_data_ptr() = 0;
	// Shows the buffer on the window with its pixel (0, 0) at window position pos, limited to
	// its top-left size.x by size.y pixels.
	virtual void blit(const Coord2D& pos, const Coord2D& size) = 0;

	const Coord2D& get_size() const { return _size; }

private:
	RenderingBufferInterface(const RenderingBufferInterface&) = delete;
	RenderingBufferInterface& operator=(const RenderingBufferInterface&) = delete;

	Coord2D _size;
};

}  // namespace reviru
