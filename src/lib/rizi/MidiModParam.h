// A normalised parameter driven by a MIDI modulation source. The source value is mapped
// through one of 26 curves and scaled by a sensitivity; in polyphonic mode one mapped value is
// kept per voice (0..127) plus the latest one. A concrete subclass supplies name, unit,
// conversions and texts.
#pragma once

#include "lib/rizi/MPCInterface.h"
#include "lib/rizi/ModDest.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <memory>

namespace rizi {

class NotifiedInterface;

class MidiModParam : public MPCInterface, public virtual NormalizedParamInterface {
public:
	static constexpr int NBR_CURVES = 26;
	static constexpr int NBR_VOICES = 128;

	MidiModParam() = default;
	~MidiModParam() override = default;

	void set_notified_for_mod_change(NotifiedInterface* notified_ptr) { _mod_notified_ptr = notified_ptr; }
	void init(double val, int tag) override;
	void update_midi_dest_name();
	// Allocates: call on the main thread.
	void set_poly_mode(bool poly_flag);
	bool is_poly() const { return _poly_flag; }

	// MPCInterface
	void set_curve(int curve) override;
	void set_sensibility(float sensitivity) override;
	int get_nbr_curve() const override { return NBR_CURVES; }
	int get_curve() const { return _curve; }
	float get_sensibility() const { return _sensitivity; }

	// ModDestContainerInterface
	int get_nbr_dest() override { return 1; }
	const ModDest& use_dest(int /*index*/) const override { return _dest; }
	ModDest& use_dest(int /*index*/) override { return _dest; }
	void mod_value_changed(ModDest* dest_ptr) override;
	void dest_connection_changed(ModDest* dest_ptr) override;

	float map_mod(float x) const;

protected:
	float do_get_mod(int voice) const override;

private:
	void clear_mapped();

	NotifiedInterface* _mod_notified_ptr = nullptr;
	ModDest _dest;
	int _curve = 0;
	float _sensitivity = 0;
	std::unique_ptr<float[]> _mapped_arr;
	int _nbr_mapped = 0;
	bool _last_voice_flag = false;
	bool _poly_flag = false;
};

}  // namespace rizi
