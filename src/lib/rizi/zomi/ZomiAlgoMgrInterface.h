// The Cordovan algorithm manager as a synchronous MIDI receiver: it maps MIDI notes on its
// channel and octave to keys of the current key algorithm.
//
// ZomiAlgoMgrMultiInterface adds the choice among several algorithms (modes).
#pragma once

#include "lib/rizi/MidiReceiverSyncInterface.h"

namespace rizi {

class ZomiAlgoMgrInterface : public virtual MidiReceiverSyncInterface {
public:
	~ZomiAlgoMgrInterface() override = default;

	void set_sample_freq(float fs) { do_set_sample_freq(fs); }
	void tick(long nbr_spl) { do_tick(nbr_spl); }
	void set_activity(bool flag) { do_set_activity(flag); }
	bool get_activity() const { return do_get_activity(); }
	void set_base_key(int key) { do_set_base_key(key); }
	int get_base_key() const { return do_get_base_key(); }
	// -1: any channel.
	void set_channel(int chn) { do_set_channel(chn); }
	int get_channel() const { return do_get_channel(); }
	void set_sensitivity(float s) { do_set_sensitivity(s); }
	float get_sensitivity() const { return do_get_sensitivity(); }
	// Seconds.
	void set_max_morph_time(float t) { do_set_max_morph_time(t); }
	float get_max_morph_time() const { return do_get_max_morph_time(); }
	void set_kbd_loop(bool flag) { do_set_kbd_loop(flag); }
	bool get_kbd_loop() const { return do_get_kbd_loop(); }

protected:
	virtual void do_set_sample_freq(float fs) = 0;
	virtual void do_tick(long nbr_spl) = 0;
	virtual void do_set_activity(bool flag) = 0;
	virtual bool do_get_activity() const = 0;
	virtual void do_set_base_key(int key) = 0;
	virtual int do_get_base_key() const = 0;
	virtual void do_set_channel(int chn) = 0;
	virtual int do_get_channel() const = 0;
	virtual void do_set_sensitivity(float s) = 0;
	virtual float do_get_sensitivity() const = 0;
	virtual void do_set_max_morph_time(float t) = 0;
	virtual float do_get_max_morph_time() const = 0;
	virtual void do_set_kbd_loop(bool flag) = 0;
	virtual bool do_get_kbd_loop() const = 0;
};

class ZomiAlgoMgrMultiInterface : public virtual ZomiAlgoMgrInterface {
public:
	~ZomiAlgoMgrMultiInterface() override = default;

	void set_mode(int mode) { do_set_mode(mode); }
	// -1 before a mode was set.
	int get_mode() const { return do_get_mode(); }
	int get_nbr_modes() const { return do_get_nbr_modes(); }
	// Copies at most len - 1 characters and a terminating zero; 0 on success.
	int get_mode_name(int mode, char* name_0, int len) const { return do_get_mode_name(mode, name_0, len); }

protected:
	virtual void do_set_mode(int mode) = 0;
	virtual int do_get_mode() const = 0;
	virtual int do_get_nbr_modes() const = 0;
	virtual int do_get_mode_name(int mode, char* name_0, int len) const = 0;
};

}  // namespace rizi
