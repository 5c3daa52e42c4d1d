// Audio formats and their names: what an input's name gives libsndfile to read it as, what an
// output's name or --format asks for and which formats are refused for it, the format word an
// output is written in, and how a format is told to the user. What a format holds at the most
// is OutputSize.h's.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace render {

// What libsndfile takes bytes to be by the ending of their file's name, when it knows no header in
// them: it does so only when it opens a file by its name, so the reader does it for the files it
// opens otherwise (through a descriptor of their own, a named pipe copied into a file).
struct NamedFormat {
	enum Kind {
		NONE,  // the name gives no format
		RAW,  // headerless samples of `raw`: .au and .snd (u-law, 8 kHz mono), .vox and .vox8 (VOX ADPCM,
		// 8 kHz mono), .vox6 (6 kHz), .gsm (GSM 6.10, 8 kHz mono)
		MPEG  // .mp3: MPEG audio that its decoder finds after bytes that are none
	};
	Kind kind = NONE;
	SF_INFO raw{};
};

// The format the name's ending gives, in any case.
NamedFormat named_format(const std::string& path);

// Bytes per frame of a sample format of fixed size; 0 for the others (whose samples are then not
// read without the sizes a header gives).
int64_t bytes_per_frame(int32_t format, int nbr_chn);

// Bits of the integers the writer gives libsndfile for a format's samples, clipped to that depth:
// linear PCM's own; a codec's 16 (8 for 8-bit DPCM, 24 for 24-bit DWVW), since from floats
// libsndfile's codecs give a sample beyond full scale the other sign, and from integers clipped so
// their loudest code of the right one. 0: written as floats (floats, and the lossy codecs of
// floats: Vorbis, Opus, MPEG).
int integer_bits(int32_t format);

// Format word for a name ("wav", "aiff", "flac") with a sample format that keeps the source's
// resolution where the container allows it; 0 for an unknown name.
int32_t format_from_name(const std::string& name, int32_t source_format);

// The format a word names, in any case, as a file name's ending names it: "wav" (wav), "aiff"
// (aif, aiff), "flac" (flac); empty for any other word.
std::string format_name_of_word(const std::string& word);

// The format a file name asks for by its ending, in any case: "wav" (.wav), "aiff" (.aif,
// .aiff), "flac" (.flac); empty for any other name.
std::string format_name_of_path(const std::string& path);

// The format, with its article ("an MP3"), of an audio file's name that is not written by its
// name (not .wav, .aif, .aiff, .flac); empty for those and for names of no audio format.
std::string other_audio_format_of_path(const std::string& path);

// Empty when an output of this name may hold audio of the source's format, else why not: a name
// of an audio format that is not written by its name is refused, unless the source is of that
// format, which a name of no format of its own keeps.
std::string output_name_refusal(const std::string& path, int32_t source_format);
// Empty when an output that keeps the source's format (a name of no format of its own) can be
// written so, else why not: libsndfile writes MPEG audio of Layer III alone, in an MP3 file.
std::string unwritten_source_refusal(const std::string& path, int32_t format);
// The same before the source is known: only a name of a format never written is refused.
std::string output_name_refusal(const std::string& path);

// The output's format word: that of --format (fmt_name) when given, else the one the output's
// name asks for, else the source's. A name of the source's own container keeps its container
// and byte order, with the encoding the name gives (AIFF's 8-bit samples signed); an encoding
// libsndfile does not write right (ALAC, G.721, G.723, 12-bit DWVW) is written as linear PCM of
// its depth.
int32_t format_for_output(const std::string& path, const std::string& fmt_name, int32_t source_format);

// The container of a format word in the user's words ("WAV", "AIFF", "FLAC").
std::string format_label(int32_t format);

// The encoding and container of a format word, in the user's words: "16-bit WAV", "float AIFF",
// "24-bit FLAC", "u-law WAV", "IMA ADPCM WAV", "Ogg Vorbis", "MP3".
std::string format_description(int32_t format);

}  // namespace render
