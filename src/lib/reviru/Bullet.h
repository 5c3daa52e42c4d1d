// Anti-aliased brush: stamps round, square or gaussian dots at sub-pixel positions, and lines
// of them, into an 8-bit level map or a 32-bit colour image.
//
// Dots are first merged (by maximum) into a small window that follows the pen; a target
// pixel is written once, when its column or row leaves the window or at draw_end. Within
// one pass, successive dots move the window by at most one pixel per axis (draw_line keeps
// to this); a longer jump flushes the window first.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Coord2D.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reviru {

class Bullet {
public:
	Bullet() = default;
	virtual ~Bullet() = default;

	// Set the size first, then one pattern.
	void set_max_size(int w, int h);
	void set_pattern_round(float radius, int steps);
	void set_pattern_gaussian(float radius);
	void set_pattern_square();

	// The target is borrowed until draw_end; pixels are row-major, width as the stride.
	void draw_start(AlphaRGB* target, int width, int height, const AlphaRGB& colour);
	void draw_start(uint8_t* target, int width, int height, uint8_t level);
	void draw(float x, float y);
	// Both ends included; consecutive dots at most one pixel apart.
	void draw_line(float x1, float y1, float x2, float y2);
	void draw_end();

	// Window handling, used by the above.
	void check_buf_move(int x, int y);
	void shift_buf_left();
	void shift_buf_right();
	void shift_buf_up();
	void shift_buf_down();
	void clear_buf();
	void blit_buf_col(int x);
	void blit_buf_row(int y);
	void blit_buf();

	const Coord2D& get_buf_size() const { return _buf_size; }
	const Coord2D& get_buf_pos() const { return _buf_pos; }
	// Window byte (x, y), and pattern byte (x, y) of pattern index.
	uint8_t get_buf(int x, int y) const { return _buf[size_t(y) * size_t(_buf_size.x) + size_t(x)]; }
	int get_nbr_patterns() const { return int(_patterns.size()); }
	uint8_t get_pattern(int index, int x, int y) const
	{
		return _patterns[size_t(index)][size_t(y) * size_t(_buf_size.x) + size_t(x)];
	}

private:
	Bullet(const Bullet&) = delete;
	Bullet& operator=(const Bullet&) = delete;

	void start_pass(int width, int height);
	void resize_patterns(int nbr);
	void blit_pixel(int x, int y);

	Coord2D _max_size = Coord2D(-1, -1);
	std::vector<std::vector<uint8_t>> _patterns;
	int _nbr_steps = -1;
	std::vector<uint8_t> _buf;
	Coord2D _buf_size = Coord2D(-1, -1);
	Coord2D _buf_pos;
	AlphaRGB* _color_target = nullptr;
	AlphaRGB _color;
	uint8_t* _level_target = nullptr;
	uint8_t _level = 0;
	Coord2D _target_size = Coord2D(-1, -1);
};

}  // namespace reviru
