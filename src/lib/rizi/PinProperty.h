// One audio pin of the audio object: its name and a name per channel.
#pragma once

#include <string>
#include <vector>

namespace rizi {

class PinProperty {
public:
	PinProperty()
	: PinProperty(1)
	{}
	explicit PinProperty(int nbr_chn)
	: _name()
	, _chn_name_arr(nbr_chn > 0 ? nbr_chn : 0)
	{}

	const std::string& get_name() const { return _name; }
	void set_name(const std::string& name) { _name = name; }
	int get_nbr_chn() const { return int(_chn_name_arr.size()); }
	void set_nbr_chn(int nbr_chn) { _chn_name_arr.resize(nbr_chn > 0 ? nbr_chn : 0); }
	const std::string& get_chn_name(int chn) const { return _chn_name_arr.at(chn); }
	void set_chn_name(int chn, const std::string& name) { _chn_name_arr.at(chn) = name; }

private:
	std::string _name;
	std::vector<std::string> _chn_name_arr;
};

}  // namespace rizi
