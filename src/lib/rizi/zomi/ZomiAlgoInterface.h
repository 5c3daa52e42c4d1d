// A Cordovan key algorithm: turns keys 0 to get_key_range() - 1 into preset morphs.
//
// Audio thread: keys, modifier, reset, tick and activation. Main thread, while the audio
// object is not processing: sample rate, init and restore.
#pragma once

namespace rizi {

class ZomiAlgoInterface {
public:
	virtual ~ZomiAlgoInterface() = default;

	void set_sample_freq(float fs) { do_set_sample_freq(fs); }
	void tick(long nbr_spl) { do_tick(nbr_spl); }
	// velocity: the MIDI velocity divided by 64.
	void send_key_down(int key, float velocity) { do_send_key_down(key, velocity); }
	void send_key_up(int key, float velocity) { do_send_key_up(key, velocity); }
	// val: the modulation wheel divided by 128.
	void send_modifier(float val) { do_send_modifier(val); }
	// Every key is released at once.
	void reset() { do_reset(); }
	bool is_capturing_modifier() const { return do_is_capturing_modifier(); }
	int get_key_range() const { return do_get_key_range(); }
	void activate(bool flag) { do_activate(flag); }

protected:
	virtual void do_set_sample_freq(float fs) = 0;
	virtual void do_tick(long nbr_spl) = 0;
	virtual void do_send_key_down(int key, float velocity) = 0;
	virtual void do_send_key_up(int key, float velocity) = 0;
	virtual void do_send_modifier(float val) = 0;
	virtual void do_reset() = 0;
	virtual bool do_is_capturing_modifier() const { return false; }
	virtual int do_get_key_range() const = 0;
	virtual void do_activate(bool flag) = 0;
};

}  // namespace rizi

// The two settings every key algorithm shares.
class ZomiAlgoCfgInterface {
public:
	virtual ~ZomiAlgoCfgInterface() = default;

	// Seconds.
	void set_max_morph_time(float t) { do_set_max_morph_time(t); }
	float get_max_morph_time() const { return do_get_max_morph_time(); }
	// 0 to 1: how strongly the key velocity shortens a morph.
	void set_sensibility(float s) { do_set_sensibility(s); }
	float get_sensibility() const { return do_get_sensibility(); }

protected:
	virtual void do_set_max_morph_time(float t) = 0;
	virtual float do_get_max_morph_time() const = 0;
	virtual void do_set_sensibility(float s) = 0;
	virtual float do_get_sensibility() const = 0;
};
