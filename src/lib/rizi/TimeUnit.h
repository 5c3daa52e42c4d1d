// Shows and reads times in the unit the user chose: seconds, milliseconds or beats at a tempo.
// Times are held in seconds everywhere else.
#pragma once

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

	UnitType get_unit() const { return _unit; }
	void set_unit(UnitType unit) { _unit = unit; }
	double get_tempo() const { return _tempo; }
	void set_tempo(double tempo) { _tempo = tempo; }
	const char* get_unit_txt_0() const;

	double convert_time_to_beats(double t) const { return t * _tempo / 60; }
	double convert_beats_to_time(double beats) const { return 60 * beats / _tempo; }
	double convert_time(double t) const;

	// text must hold size + 1 bytes.
	void print_time(char* text, double t, int size) const;
	static void print_beat_fraction(char* text, double beats, int size);

	double scan_time(const char* text, bool& ok) const;
	double scan_time_ms(const char* text, bool& ok) const;
	double scan_time_s(const char* text, bool& ok) const;
	double scan_time_beats(const char* text, bool& ok) const;

private:
	UnitType _unit = UnitType_MS;
	double _tempo = 120;
};

}  // namespace rizi
