// Short inputs of fuzz_audio_pipe that stand for long ones: a header that runs on past the most of a
// stream read before it is judged (16 MiB) is fuzzed without 16 MiB of bytes to mutate on each run.
// An input that begins with LONG_MARK is expanded before it is read; any other is read as it is.
// After the mark, every byte is itself but for ESC, which starts a control:
//   ESC ESC                          the byte ESC
//   ESC 'Z' n                        a gap of n zero bytes
//   ESC 'P' p                        zero bytes up to the p-th byte of the expansion (none when past)
//   ESC 'R' n len <len bytes>        those bytes (as they are, no controls) n times
// n and p are 4 bytes, len 2, little-endian. An ESC that starts no control (another byte after it,
// or too few bytes left) is itself. The expansion stops at LONG_MOST bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {

constexpr uint8_t LONG_MARK[4] = {0xF5, 'L', 'N', 'G'};
constexpr uint8_t LONG_ESC = 0xF5;
// The most of a stream read before its header is judged (MAX_STREAM_LOOK of the renderer's
// StreamLook.h, which fuzz_audio_pipe checks): the long seeds' headers end about it.
constexpr size_t LOOK_BOUND = size_t(16) << 20;
// A little past it.
constexpr size_t LONG_MOST = LOOK_BOUND + (size_t(1) << 20);

inline bool is_long_input(const uint8_t* data, size_t size)
{
	return size >= sizeof(LONG_MARK) && std::memcmp(data, LONG_MARK, sizeof(LONG_MARK)) == 0;
}

// The bytes an input stands for, as parts one after the other: bytes of the input (or of repeats made
// from it), and gaps of zeros, which are never made in memory.
class InputBytes {
public:
	struct Part {
		const uint8_t* data;  // nullptr: len zero bytes
		size_t len;
	};

	InputBytes(const uint8_t* data, size_t size)
	{
		if (is_long_input(data, size)) {
			expand(data, size);
		} else if (size > 0) {
			_parts.push_back({data, size});
			_size = size;
		}
	}
	InputBytes(const InputBytes&) = delete;
	InputBytes& operator=(const InputBytes&) = delete;

	size_t size() const { return _size; }
	bool empty() const { return _size == 0; }
	const std::vector<Part>& parts() const { return _parts; }

	// Up to len bytes from `at` (fewer past the end).
	std::vector<uint8_t> get(size_t at, size_t len) const
	{
		std::vector<uint8_t> out;
		size_t pos = 0;
		for (const Part& p : _parts) {
			if (out.size() >= len) {
				break;
			}
			const size_t from = std::max(at + out.size(), pos);
			if (from < pos + p.len) {
				const size_t n = std::min(pos + p.len - from, len - out.size());
				if (p.data == nullptr) {
					out.resize(out.size() + n, 0);
				} else {
					out.insert(out.end(), p.data + (from - pos), p.data + (from - pos) + n);
				}
			}
			pos += p.len;
		}
		return out;
	}

private:
	void put(const uint8_t* data, size_t len)
	{
		len = std::min(len, LONG_MOST - _size);
		if (len > 0) {
			_parts.push_back({data, len});
			_size += len;
		}
	}

	void expand(const uint8_t* data, size_t size)
	{
		const auto word = [&](size_t at, int len) {
			uint32_t x = 0;
			for (int i = 0; i < len; ++i) {
				x |= uint32_t(data[at + size_t(i)]) << (8 * i);
			}
			return size_t(x);
		};
		size_t i = sizeof(LONG_MARK);
		size_t run = i;  // the bytes from here to i are themselves
		const auto end_run = [&] { put(data + run, i - run); };
		while (i < size && _size < LONG_MOST) {
			const size_t left = size - i - 1;  // after this byte
			const uint8_t op = (data[i] == LONG_ESC && left > 0) ? data[i + 1] : 0;
			if (op == LONG_ESC) {
				end_run();
				put(data + i, 1);
				i += 2;
			} else if ((op == 'Z' || op == 'P') && left >= 5) {
				end_run();
				const size_t n = word(i + 2, 4);
				put(nullptr, op == 'Z' ? n : (n > _size ? n - _size : 0));
				i += 6;
			} else if (op == 'R' && left >= 7 && left - 7 >= word(i + 6, 2)) {
				end_run();
				const size_t len = word(i + 6, 2);
				const size_t total = std::min(word(i + 2, 4) * len, LONG_MOST - _size);
				_repeats.emplace_back(new uint8_t[std::max<size_t>(total, 1)]);
				for (size_t k = 0; k < total; k += len) {
					std::memcpy(_repeats.back().get() + k, data + i + 8, std::min(len, total - k));
				}
				put(_repeats.back().get(), total);
				i += 8 + len;
			} else {
				++i;
				continue;
			}
			run = i;
		}
		end_run();
	}

	std::vector<Part> _parts;
	std::vector<std::unique_ptr<uint8_t[]>> _repeats;
	size_t _size = 0;
};

// A long input that stands for the bytes: each run of at least min_gap zero bytes becomes a gap.
inline std::vector<uint8_t> make_long_input(const std::vector<uint8_t>& bytes, size_t min_gap = 64)
{
	std::vector<uint8_t> out(LONG_MARK, LONG_MARK + sizeof(LONG_MARK));
	for (size_t i = 0; i < bytes.size();) {
		size_t run = 0;
		while (i + run < bytes.size() && bytes[i + run] == 0) {
			++run;
		}
		if (run >= min_gap) {
			out.insert(out.end(), {LONG_ESC, 'Z'});
			for (int k = 0; k < 4; ++k) {
				out.push_back(uint8_t(run >> (8 * k)));
			}
			i += run;
			continue;
		}
		const size_t n = std::max<size_t>(run, 1);
		for (size_t k = 0; k < n; ++k, ++i) {
			out.push_back(bytes[i]);
			if (bytes[i] == LONG_ESC) {
				out.push_back(LONG_ESC);
			}
		}
	}
	return out;
}

}  // namespace fuzz
