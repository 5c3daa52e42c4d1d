// A modulation source: its current value (expected 0..1) and the voice it belongs to
// (0..127, or negative for a value that belongs to no voice).
#pragma once

namespace rizi {

class ModSource {
public:
	virtual ~ModSource() = default;

	float get_val() const { return _val; }
	int get_voice() const { return _voice; }
	void set_val(float val, int voice = -1)
	{
		_val = val;
		_voice = voice;
	}

private:
	float _val = 0;
	int _voice = -1;
};

}  // namespace rizi
