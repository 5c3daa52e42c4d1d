// Formatter device growing a std::string.
//   Print p;
//   p.print("%1% items").arg(n);
//   const std::string& s = p;
#pragma once

#include "lib/quarnel/txt/out/PrintInterface.h"

#include <string>

namespace quarnel {
namespace txt {
namespace out {

class Print : public PrintInterface {
public:
	Print() = default;

	operator const std::string&() const { return _str; }
	const std::string& use_string() const { return _str; }

	void print_begin() override;
	void print_char(char c) override;
	void print_end() override;

protected:
	void do_reset() override;
	bool do_is_truncated() const override;
	long do_get_string_len() const override;

private:
	std::string _str;
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
