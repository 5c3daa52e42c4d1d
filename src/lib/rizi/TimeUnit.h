// Shows and reads times in the unit the user chose: seconds, milliseconds or beats at a tempo.
// Times are held in seconds everywhere else.
#pragma once

#include <atomic>

namespace rizi {

class TimeUnit {
public:
	enum UnitType : int {
		UnitType_S = 0,
		UnitType_BEATS,
		UnitType_MS,

		UnitType_NBR_ELT
	};

	static const char* const UNIT_TXT_0[UnitType_NBR_ELT];

	TimeUnit() = default;
	TimeUnit(const TimeUnit& other)
	: _unit(other.get_unit())
	, _tempo(other.get_tempo())
	{}
	TimeUnit& operator=(const TimeUnit& other)
	{
		set_unit(other.get_unit());
		set_tempo(other.get_tempo());
		return *this;
	}

	// The main thread sets the tempo and the unit while the audio thread converts with them.
	UnitType get_unit() const { return _unit.load(std::memory_order_relaxed); }
	void set_unit(UnitType unit) { _unit.store(unit, std::memory_order_relaxed); }
	double get_tempo() const { return _tempo.load(std::memory_order_relaxed); }
	void set_tempo(double tempo) { _tempo.store(tempo, std::memory_order_relaxed); }
	const char* get_unit_txt_0() const;

	double convert_time_to_beats(double t) const { return t * get_tempo() / 60; }
	double convert_beats_to_time(double beats) const { return 60 * beats / get_tempo(); }
	double convert_time(double t) const;

	// text must hold size + 1 bytes.
	void print_time(char* text, double t, int size) const;
	static void print_beat_fraction(char* text, double beats, int size);

	double scan_time(const char* text, bool& ok) const;
	double scan_time_ms(const char* text, bool& ok) const;
	double scan_time_s(const char* text, bool& ok) const;
	double scan_time_beats(const char* text, bool& ok) const;

private:
	std::atomic<UnitType> _unit{UnitType_MS};
	std::atomic<double> _tempo{120};
};

}  // namespace rizi
