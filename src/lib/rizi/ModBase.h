// A named modulation object with a process-wide unique id (1 for the first object).
#pragma once

#include <atomic>
#include <string>

namespace rizi {

class ModBase {
public:
	ModBase()
	: _id(generate_id())
	{}
	explicit ModBase(const std::string& name)
	: _name(name)
	, _id(generate_id())
	{}
	virtual ~ModBase() = default;

	static int generate_id() { return ++_next_id; }

	const std::string& get_name() const { return _name; }
	void set_name(const std::string& name) { _name = name; }
	int get_id() const { return _id; }

	static std::atomic<int> _next_id;

private:
	std::string _name;
	int _id;
};

}  // namespace rizi
