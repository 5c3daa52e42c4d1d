// Formatter device writing into a caller's fixed buffer, without allocating.
// The buffer holds max_len + 1 bytes; longer texts are cut and reported by is_truncated(),
// get_string_len() gives the length the whole text needed.
#pragma once

#include "lib/quarnel/txt/out/PrintInterface.h"

namespace quarnel {
namespace txt {
namespace out {

class PrintNa : public PrintInterface {
public:
	PrintNa(char* buffer, long max_len);

	void print_begin() override;
	void print_char(char c) override;
	void print_end() override;

protected:
	void do_reset() override;
	bool do_is_truncated() const override;
	long do_get_string_len() const override;

private:
	char* _buffer;
	long _max_len;
	long _pos = 0;
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
