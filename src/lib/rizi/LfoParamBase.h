// Registries of the plug-in internals accept LFO and tempo parameters. No parameter of this
// system is one; the classes give the operations the registry calls.
#pragma once

namespace rizi {

// An LFO parameter.
class LfoParamBase {
public:
	virtual ~LfoParamBase() = default;
};

// An LFO parameter that follows the tempo.
class FullLfoParamBase {
public:
	virtual ~FullLfoParamBase() = default;
	virtual void set_tempo(double bpm) { (void)bpm; }
	// Brings the LFO up to date with the current tempo.
	virtual void update_from_tempo() = 0;
};

// A parameter expressed relative to the tempo.
class TempoParamBase {
public:
	virtual ~TempoParamBase() = default;
};

}  // namespace rizi
