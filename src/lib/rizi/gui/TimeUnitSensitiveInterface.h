// Objects that follow the editor's time unit (seconds, milliseconds or beats at a tempo).
#pragma once

namespace reviru {
class TextBox;
}

namespace rizi {

class TimeUnit;

class TimeUnitSensitiveInterface {
public:
	virtual ~TimeUnitSensitiveInterface() = default;
	void change_time_unit(const TimeUnit& time_unit) { do_change_time_unit(time_unit); }

protected:
	virtual void do_change_time_unit(const TimeUnit& time_unit) = 0;
};

// Also shows the unit in a text box of its own (null when it has none).
class TimeUnitUpdatableInterface : public TimeUnitSensitiveInterface {
public:
	reviru::TextBox* use_unit_text_box() { return do_use_unit_text_box(); }

protected:
	virtual reviru::TextBox* do_use_unit_text_box() = 0;
};

}  // namespace rizi
