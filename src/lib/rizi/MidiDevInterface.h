// MIDI devices: the base of every device, the input device contract and the output device
// contract. A device is connected when selected and disconnected when replaced.
#pragma once

#include "lib/basic/SerializableInterface.h"
#include "lib/basic/SettingMgrInterface.h"
#include "lib/rizi/MidiReceiverInterface.h"

namespace rizi {

class DspInterface;
class MidiMgr;

class MidiDevInterface : public basic::SettingClientInterface {
public:
	static const char _PORT_NAME_KEY_NAME_0[];  // "name"

	~MidiDevInterface() override = default;

	int save_settings(basic::ConfKeyMulti& /*key*/) override { return 0; }
	int load_settings(const basic::ConfKeyMulti& /*key*/) override { return 0; }
	virtual int init() { return 0; }
	virtual void restore() {}
	virtual int connect() = 0;
	virtual int disconnect() = 0;
	virtual int process_pre() = 0;
	virtual int process_post() = 0;

	// Takes the manager, its audio object and its MIDI client.
	void set_midi_mgr(MidiMgr& mgr);
	MidiMgr* use_midi_mgr() const { return _midi_mgr_ptr; }
	DspInterface* use_dsp() const { return _dsp_ptr; }
	MidiReceiverInterface* use_midi_client() const { return _midi_client_ptr; }

private:
	DspInterface* _dsp_ptr = nullptr;
	MidiMgr* _midi_mgr_ptr = nullptr;
	MidiReceiverInterface* _midi_client_ptr = nullptr;
};

class MidiInInterface : public MidiDevInterface, public basic::SerializableInterface {
public:
	~MidiInInterface() override = default;

	void reset_time_stamp(long t) { do_reset_time_stamp(t); }
	void set_pitch_bend_range(float semitones) { do_set_pitch_bend_range(semitones); }
	double get_pitch_bend_range(int chn) const { return do_get_pitch_bend_range(chn); }

protected:
	virtual void do_reset_time_stamp(long t) = 0;
	virtual void do_set_pitch_bend_range(float semitones) = 0;
	virtual double do_get_pitch_bend_range(int chn) const = 0;
};

// An output device: a device with a MIDI receiver side that sends what it receives out.
// No output device exists in this system.
class MidiOutInterface : public MidiDevInterface, public virtual MidiReceiverInterface {
public:
	~MidiOutInterface() override = default;
};

}  // namespace rizi
