// Content of the plug-in identity chunk that opens the audio object's state.
#pragma once

namespace rizi {

class ChunkPluginId {
public:
	static const char _id_plugin_id[5];  // "PIID"

	// Copies exactly the four bytes at code, no terminator.
	void set_name(const unsigned char* code)
	{
		for (int i = 0; i < 4; ++i) {
			_name[i] = code[i];
		}
	}
	const unsigned char* use_name() const { return _name; }

private:
	unsigned char _name[4] = {0, 0, 0, 0};
};

}  // namespace rizi
