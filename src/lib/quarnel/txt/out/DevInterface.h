// Output device of the placeholder formatter: receives the text one character at a time.
#pragma once

namespace quarnel {
namespace txt {
namespace out {

class DevInterface {
public:
	virtual ~DevInterface() = default;

	virtual void print_begin() = 0;
	virtual void print_char(char c) = 0;
	virtual void print_end() = 0;
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
