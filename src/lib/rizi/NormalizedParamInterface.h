// A parameter seen as a normalised float in 0..1 (host, editor, presets, morpher) and as a
// typed double in its own unit (the audio code). Each class converts between the two, names
// itself, prints a value and reads text back.
//
// Writers change a parameter in this order: set_val_norm, set_val (denormalize_val of it),
// do_set_val, then notify the listener. The two values are atomics (relaxed) because the
// audio thread reads them while other threads write; the notification flag orders them.
#pragma once

#include "lib/rizi/NotifierInterface.h"

#include <atomic>

namespace rizi {

class NotifiedInterface;

class NormalizedParamInterface : public NotifierInterface {
public:
	NormalizedParamInterface() = default;
	NormalizedParamInterface(const NormalizedParamInterface&) = delete;
	NormalizedParamInterface& operator=(const NormalizedParamInterface&) = delete;
	~NormalizedParamInterface() override = default;

	virtual void init(double val, int tag);
	// Text operations write at most size bytes, the terminating zero included.
	virtual void get_name(char* text, long size) const = 0;
	virtual void get_unit(char* text, long size) const = 0;
	// 0: a continuous range; 1: a stepped range (types, switches, modes).
	virtual int get_range_type() const { return 0; }
	virtual bool is_morphable() const { return true; }

	virtual double denormalize_val(float val_norm) const = 0;
	virtual float normalize_val(double val) const = 0;

	void set_val() { do_set_val(); }
	double get_mod_val(int source) const { return do_get_mod_val(source); }
	float get_mod(int source) const { return do_get_mod(source); }
	void print_val(char* text, long size, double val) const { do_print_val(text, size, val); }
	// The caller sets ok to false first and uses the value only when ok became true. A text
	// that reads as no finite value ("nan", "inf") leaves ok false.
	double scan_val(const char* text, bool& ok) const;

	double get_val() const { return _val.load(std::memory_order_relaxed); }
	void set_val(double val) { _val.store(val, std::memory_order_relaxed); }
	float get_val_norm() const { return _val_norm.load(std::memory_order_relaxed); }
	void set_val_norm(float val_norm) { _val_norm.store(val_norm, std::memory_order_relaxed); }
	float get_val_norm_init() const { return _val_norm_init; }
	int get_tag() const { return _tag; }
	float get_mod_field() const { return _mod; }
	void set_mod_field(float mod) { _mod = mod; }

	NotifiedInterface* get_notified() const { return _notified_ptr; }
	void set_notified(NotifiedInterface* notified_ptr) { _notified_ptr = notified_ptr; }
	// Tells the listener, when there is one, that the value changed.
	void notify_listener();

	// The writers' full sequence: normalised value, typed value, do_set_val, listener.
	void write_val_norm(float val_norm);

protected:
	// Called after every change of value, to apply it.
	virtual void do_set_val() {}
	virtual double do_get_mod_val(int /*source*/) const { return get_val(); }
	virtual float do_get_mod(int /*source*/) const { return _mod; }
	virtual void do_print_val(char* text, long size, double val) const = 0;
	virtual double do_scan_val(const char* text, bool& ok) const = 0;

private:
	NotifiedInterface* _notified_ptr = nullptr;
	std::atomic<double> _val{0.0};
	std::atomic<float> _val_norm{0.0f};
	int _tag = -1;
	float _mod = 0.0f;
	float _val_norm_init = 0.0f;
};

}  // namespace rizi
