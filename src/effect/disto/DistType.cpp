// Names of the distortion types, as the type menu and the "Disto Type"
// parameter show them. Family 1 (tube amplifier) prefixes "3x ", family 2
// (frequency shifters) "Odd ".

#include "effect/disto/DistType.h"

// Looks up the display name of a distortion type by its number: "None" at 0, then three runs of
// the same 37 names in the same order. The number is 1 + 37 * family + algorithm index, with
// family 0 for the plain names: "Cubic", algorithm 15, is at 16, "3x Cubic" at 53 and "Odd Cubic"
// at 90. A name that moves must move in all three runs. The explicit bound rejects surplus names,
// but a list that is too short still compiles and ends in null pointers; a missing comma joins two
// names and shifts the rest.
const char* const DistType::_type_name_0_arr[DistType::NBR_TYPES] = {
	"None",  // 0
	"Porridge",  // 1
	"Soft Clip",  // 2
	"Harder",  // 3
	"Stronger",  // 4
	"Crest",  // 5
	"Hollowed",  // 6
	"Lopsided",  // 7
	"Attractor",  // 8
	"SmartE",  // 9
	"Sastrugi",  // 10
	"Puncher",  // 11
	"NoizE",  // 12
	"Antipole",  // 13
	"Rotten Luck",  // 14
	"Vacuum",  // 15
	"Cubic",  // 16
	"Rectifier",  // 17
	"Squared",  // 18
	"Slew 1",  // 19
	"Slew 2",  // 20
	"Random Walk",  // 21
	"Angry Mouse",  // 22
	"Decimator",  // 23
	"Bitcrush",  // 24
	"Jellyfish",  // 25
	"Fractal",  // 26
	"Accumulator",  // 27
	"Freezer",  // 28
	"Clicks",  // 29
	"Chastity Belt",  // 30
	"Suspender Belt",  // 31
	"Hole",  // 32
	"Hip",  // 33
	"Hop",  // 34
	"Bounce",  // 35
	"Zippy",  // 36
	"Valve",  // 37
	"3x Porridge",  // 38
	"3x Soft Clip",  // 39
	"3x Harder",  // 40
	"3x Stronger",  // 41
	"3x Crest",  // 42
	"3x Hollowed",  // 43
	"3x Lopsided",  // 44
	"3x Attractor",  // 45
	"3x SmartE",  // 46
	"3x Sastrugi",  // 47
	"3x Puncher",  // 48
	"3x NoizE",  // 49
	"3x Antipole",  // 50
	"3x Rotten Luck",  // 51
	"3x Vacuum",  // 52
	"3x Cubic",  // 53
	"3x Rectifier",  // 54
	"3x Squared",  // 55
	"3x Slew 1",  // 56
	"3x Slew 2",  // 57
	"3x Random Walk",  // 58
	"3x Angry Mouse",  // 59
	"3x Decimator",  // 60
	"3x Bitcrush",  // 61
	"3x Jellyfish",  // 62
	"3x Fractal",  // 63
	"3x Accumulator",  // 64
	"3x Freezer",  // 65
	"3x Clicks",  // 66
	"3x Chastity Belt",  // 67
	"3x Suspender Belt",  // 68
	"3x Hole",  // 69
	"3x Hip",  // 70
	"3x Hop",  // 71
	"3x Bounce",  // 72
	"3x Zippy",  // 73
	"3x Valve",  // 74
	"Odd Porridge",  // 75
	"Odd Soft Clip",  // 76
	"Odd Harder",  // 77
	"Odd Stronger",  // 78
	"Odd Crest",  // 79
	"Odd Hollowed",  // 80
	"Odd Lopsided",  // 81
	"Odd Attractor",  // 82
	"Odd SmartE",  // 83
	"Odd Sastrugi",  // 84
	"Odd Puncher",  // 85
	"Odd NoizE",  // 86
	"Odd Antipole",  // 87
	"Odd Rotten Luck",  // 88
	"Odd Vacuum",  // 89
	"Odd Cubic",  // 90
	"Odd Rectifier",  // 91
	"Odd Squared",  // 92
	"Odd Slew 1",  // 93
	"Odd Slew 2",  // 94
	"Odd Random Walk",  // 95
	"Odd Angry Mouse",  // 96
	"Odd Decimator",  // 97
	"Odd Bitcrush",  // 98
	"Odd Jellyfish",  // 99
	"Odd Fractal",  // 100
	"Odd Accumulator",  // 101
	"Odd Freezer",  // 102
	"Odd Clicks",  // 103
	"Odd Chastity Belt",  // 104
	"Odd Suspender Belt",  // 105
	"Odd Hole",  // 106
	"Odd Hip",  // 107
	"Odd Hop",  // 108
	"Odd Bounce",  // 109
	"Odd Zippy",  // 110
	"Odd Valve",  // 111
};
