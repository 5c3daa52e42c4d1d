/*
 * Renders brush strokes through a small window, _buf, that all drawing calls share. A set_pattern
 * call prepares one dot image per sub-pixel phase, draw_start chooses a colour or level target and
 * empties the window, and draw merges the image for the pen's fraction into it. Before each merge
 * check_buf_move writes out what the window is about to lose; draw_end writes the rest. The order
 * is size, pattern, draw_start, draws, draw_end, and a new size needs a new pattern.
 */
#include "lib/reviru/Bullet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace reviru {

void Bullet::set_max_size(int w, int h)
{
	// Negative sizes count as 0, so the window has at least one pixel. The extra column and row
	// hold the part of a dot pushed over by a fractional position: w = 4 gives 5 columns.
	w = std::max(w, 0);
	h = std::max(h, 0);
	_max_size = Coord2D(w, h);
	_buf_size = Coord2D(w + 1, h + 1);
	_buf.assign(size_t(_buf_size.x) * size_t(_buf_size.y), 0);
}

void Bullet::resize_patterns(int nbr)
{
	// Every byte starts at 0, also the row and column that some patterns leave alone.
	const size_t len = size_t(std::max(_buf_size.x, 0)) * size_t(std::max(_buf_size.y, 0));
	_patterns.assign(size_t(nbr), std::vector<uint8_t>(len, 0));
}

void Bullet::set_pattern_round(float radius, int steps)
{
	// _max_size is negative only until set_max_size has run.
	if (_max_size.x < 0 || steps < 1) {
		return;
	}
	const int n = steps;
	_nbr_steps = n;
	resize_patterns(n * n);
	const int grid_w = 4 * _buf_size.x;
	const int grid_h = 4 * _buf_size.y;
	std::vector<uint8_t> grid(size_t(grid_w) * size_t(grid_h));
	// The squared radius in grid units, four to a pixel: radius 1.5 gives 36, the square of 6 grid
	// steps.
	const float threshold = radius * radius * 4 * 4;
	const float step = 1.0f / float(n);
	for (int a = 0; a < n; ++a) {
		for (int b = 0; b < n; ++b) {
			// b moves the centre in x and a in y, by 1/n pixel each. With width 4, n = 4 and b = 1
			// the centre is at (2 + 0.25) * 4 = 9 on the grid.
			const float cx = (float(_max_size.x) * 0.5f + float(b) * step) * 4;
			const float cy = (float(_max_size.y) * 0.5f + float(a) * step) * 4;
			for (int sy = 0; sy < grid_h; ++sy) {
				for (int sx = 0; sx < grid_w; ++sx) {
					const float ddx = cx - float(sx);
					const float ddy = cy - float(sy);
					grid[size_t(sy) * grid_w + sx] = (threshold > ddx * ddx + ddy * ddy) ? 255 : 0;
				}
			}
			std::vector<uint8_t>& pat = _patterns[size_t(a * n + b)];
			for (int y = 0; y < _buf_size.y; ++y) {
				for (int x = 0; x < _buf_size.x; ++x) {
					int sum = 0;
					for (int sy = 4 * y; sy < 4 * y + 4; ++sy) {
						for (int sx = 4 * x; sx < 4 * x + 4; ++sx) {
							sum += grid[size_t(sy) * grid_w + sx];
						}
					}
					// Averages 16 samples: all set gives 4080 >> 4 = 255, half of them 2040 >> 4 =
					// 127.
					pat[size_t(y) * _buf_size.x + x] = uint8_t(sum >> 4);
				}
			}
		}
	}
}

void Bullet::set_pattern_gaussian(float radius)
{
	if (_max_size.x < 0) {
		return;
	}
	// One image serves every fraction, so draw places this brush on whole pixels.
	_nbr_steps = 1;
	resize_patterns(1);
	const float cx = float(_max_size.x) * 0.5f;
	const float cy = float(_max_size.y) * 0.5f;
	// At a distance of radius the factor is exp(-3), which gives level 12.
	const float k = 3 / (radius * radius);
	std::vector<uint8_t>& pat = _patterns[0];
	for (int y = 0; y < _max_size.y; ++y) {
		for (int x = 0; x < _max_size.x; ++x) {
			const float ddx = cx - float(x);
			const float ddy = cy - float(y);
			const float v = std::floor(255 * std::exp(-(ddx * ddx + ddy * ddy) * k));
			pat[size_t(y) * _buf_size.x + x] = uint8_t(v);
		}
	}
}

void Bullet::set_pattern_square()
{
	if (_max_size.x < 0) {
		return;
	}
	_nbr_steps = 1;
	resize_patterns(1);
	std::vector<uint8_t>& pat = _patterns[0];
	for (int y = 0; y < _max_size.y; ++y) {
		std::fill_n(pat.begin() + long(y) * _buf_size.x, _max_size.x, uint8_t(255));
	}
}

void Bullet::start_pass(int width, int height)
{
	_target_size = Coord2D(width, height);
	_buf_pos = Coord2D(0, 0);
	// draw_end leaves its last levels in the window; without this they would reach the next
	// target.
	clear_buf();
}

void Bullet::draw_start(AlphaRGB* target, int width, int height, const AlphaRGB& colour)
{
	_color_target = target;
	_color = colour;
	_level_target = nullptr;
	start_pass(width, height);
}

void Bullet::draw_start(uint8_t* target, int width, int height, uint8_t level)
{
	_level_target = target;
	_level = level;
	// blit_pixel tests the colour target first, so one left over would take the level pass.
	_color_target = nullptr;
	start_pass(width, height);
}

void Bullet::draw(float x, float y)
{
	// Written as a negated "less than" so that NaN is refused too; the bound keeps the int
	// conversions in range.
	if (_patterns.empty() || !(std::fabs(x) < 1e9f && std::fabs(y) < 1e9f)) {
		return;
	}
	const float fx = std::floor(x);
	const float fy = std::floor(y);
	const int n = _nbr_steps;
	// The fraction picks the phase: x = 2.75 with n = 4 gives 3. For a tiny negative x the
	// subtraction can round to 1, hence the clamp to n - 1.
	const int b = std::min(int(std::floor((x - fx) * float(n))), n - 1);
	const int a = std::min(int(std::floor((y - fy) * float(n))), n - 1);
	check_buf_move(int(fx) - 1, int(fy) - 1);
	const std::vector<uint8_t>& pat = _patterns[size_t(a * n + b)];
	if (pat.size() != _buf.size()) {
		return;  // the size changed after the pattern was made
	}
	for (size_t i = 0; i < _buf.size(); ++i) {
		// The maximum keeps overlapping dots of a stroke from adding up.
		_buf[i] = std::max(_buf[i], pat[i]);
	}
}

void Bullet::draw_line(float x1, float y1, float x2, float y2)
{
	const float dx = x2 - x1;
	const float dy = y2 - y1;
	const float len = std::sqrt(dx * dx + dy * dy);
	// Rounding up keeps the spacing within a pixel: length 2.5 gives 3 intervals of about 0.83, so
	// 4 dots.
	const float m = std::ceil(len);
	if (m == 0) {
		draw(x1, y1);
		return;
	}
	// Also refuses NaN, which compares false.
	if (!(m < 1e7f)) {
		return;
	}
	const int nbr = int(m);
	for (int i = 0; i <= nbr; ++i) {
		const float t = float(i) / m;
		draw((1 - t) * x1 + t * x2, y1 * (1 - t) + y2 * t);
	}
}

void Bullet::draw_end()
{
	blit_buf();
	_color_target = nullptr;
	_level_target = nullptr;
	// With a negative size blit_pixel rejects every pixel until the next draw_start.
	_target_size = Coord2D(-1, -1);
}

void Bullet::check_buf_move(int x, int y)
{
	if (std::abs(int64_t(x) - _buf_pos.x) > 1 || std::abs(int64_t(y) - _buf_pos.y) > 1) {
		// A jump: the window cannot scroll there, so it hands over all it holds.
		blit_buf();
		clear_buf();
		_buf_pos = Coord2D(x, y);
		return;
	}
	if (x > _buf_pos.x) {
		// Blit, shift, then move: blit_pixel adds _buf_pos, which must still be the old position
		// here.
		blit_buf_col(0);
		shift_buf_left();
		_buf_pos.x = x;
	} else if (x < _buf_pos.x) {
		blit_buf_col(_buf_size.x - 1);
		shift_buf_right();
		_buf_pos.x = x;
	}
	if (y > _buf_pos.y) {
		// On a diagonal step the column has already gone and its replacement is 0, so the shared
		// corner is not blended twice.
		blit_buf_row(0);
		shift_buf_up();
		_buf_pos.y = y;
	} else if (y < _buf_pos.y) {
		blit_buf_row(_buf_size.y - 1);
		shift_buf_down();
		_buf_pos.y = y;
	}
}

void Bullet::shift_buf_left()
{
	const int w = _buf_size.x;
	for (int y = 0; y < _buf_size.y; ++y) {
		uint8_t* row = _buf.data() + size_t(y) * w;
		std::copy(row + 1, row + w, row);
		row[w - 1] = 0;
	}
}

void Bullet::shift_buf_right()
{
	const int w = _buf_size.x;
	for (int y = 0; y < _buf_size.y; ++y) {
		uint8_t* row = _buf.data() + size_t(y) * w;
		// Copies from the end because the destination overlaps the source one byte further on.
		std::copy_backward(row, row + w - 1, row + w);
		row[0] = 0;
	}
}

void Bullet::shift_buf_up()
{
	// Before set_max_size the width is -1 and would send the iterators out of range.
	if (_buf.empty()) {
		return;
	}
	const size_t w = size_t(_buf_size.x);
	std::copy(_buf.begin() + long(w), _buf.end(), _buf.begin());
	std::fill(_buf.end() - long(w), _buf.end(), uint8_t(0));
}

void Bullet::shift_buf_down()
{
	if (_buf.empty()) {
		return;
	}
	const size_t w = size_t(_buf_size.x);
	std::copy_backward(_buf.begin(), _buf.end() - long(w), _buf.end());
	std::fill(_buf.begin(), _buf.begin() + long(w), uint8_t(0));
}

void Bullet::clear_buf()
{
	std::fill(_buf.begin(), _buf.end(), uint8_t(0));
}

void Bullet::blit_pixel(int x, int y)
{
	const int64_t tx = int64_t(_buf_pos.x) + x;
	const int64_t ty = int64_t(_buf_pos.y) + y;
	// Clips here, so the pen may run outside the target.
	if (tx < 0 || tx >= _target_size.x || ty < 0 || ty >= _target_size.y) {
		return;
	}
	const int v = get_buf(x, y);
	const size_t pos = size_t(ty) * size_t(_target_size.x) + size_t(tx);
	if (_color_target != nullptr) {
		// m reaches 65025, just short of 65536: full colour 255 over 0 gives 253. The target's own
		// alpha is left as it is.
		const int m = _color.a * v;
		AlphaRGB& d = _color_target[pos];
		d.b = uint8_t(d.b + (((_color.b - d.b) * m) >> 16));
		d.g = uint8_t(d.g + (((_color.g - d.g) * m) >> 16));
		d.r = uint8_t(d.r + (((_color.r - d.r) * m) >> 16));
	} else if (_level_target != nullptr) {
		uint8_t& d = _level_target[pos];
		// Keeps the higher level, so a pass never darkens the map; 255 at level 255 gives 254.
		d = std::max(d, uint8_t((v * _level) >> 8));
	}
}

void Bullet::blit_buf_col(int x)
{
	if (x < 0 || x >= _buf_size.x) {
		return;
	}
	for (int y = 0; y < _buf_size.y; ++y) {
		blit_pixel(x, y);
	}
}

void Bullet::blit_buf_row(int y)
{
	if (y < 0 || y >= _buf_size.y) {
		return;
	}
	for (int x = 0; x < _buf_size.x; ++x) {
		blit_pixel(x, y);
	}
}

void Bullet::blit_buf()
{
	for (int y = 0; y < _buf_size.y; ++y) {
		blit_buf_row(y);
	}
}

}  // namespace reviru
