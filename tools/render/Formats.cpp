// Audio formats and their names (see Formats.h).
#include "tools/render/Formats.h"

#include <cctype>

namespace render {

NamedFormat named_format(const std::string& path)
{
	NamedFormat f;
	const size_t slash = path.rfind('/');
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
		return f;
	}
	std::string ext = path.substr(dot + 1);
	for (char& c : ext) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	f.raw.channels = 1;
	f.raw.samplerate = 8000;
	if (ext == "au" || ext == "snd") {
		f.raw.format = SF_FORMAT_RAW | SF_FORMAT_ULAW;
	} else if (ext == "vox" || ext == "vox8" || ext == "vox6") {
		f.raw.format = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
		f.raw.samplerate = (ext == "vox6") ? 6000 : 8000;
	} else if (ext == "gsm") {
		f.raw.format = SF_FORMAT_RAW | SF_FORMAT_GSM610;
	} else if (ext == "mp3") {
		f.kind = NamedFormat::MPEG;
		f.raw = SF_INFO();
		return f;
	} else {
		f.raw = SF_INFO();
		return f;
	}
	f.kind = NamedFormat::RAW;
	return f;
}

namespace {

// What the reader and the writer need of each encoding: its words in a format's description, a
// sample's bytes when they have a fixed size (else 0), and the bits of the integers the writer
// gives libsndfile for it (see integer_bits; 0: floats).
struct Encoding {
	int32_t sub;
	const char* words;
	int bytes;
	int int_bits;
	bool whole_flag;  // the words name the format whole, container and all
};

const Encoding encoding_arr[] = {
	{SF_FORMAT_PCM_S8, "8-bit", 1, 8, false},
	{SF_FORMAT_PCM_U8, "8-bit", 1, 8, false},
	{SF_FORMAT_PCM_16, "16-bit", 2, 16, false},
	{SF_FORMAT_PCM_24, "24-bit", 3, 24, false},
	{SF_FORMAT_PCM_32, "32-bit", 4, 32, false},
	{SF_FORMAT_FLOAT, "float", 4, 0, false},
	{SF_FORMAT_DOUBLE, "64-bit float", 8, 0, false},
	{SF_FORMAT_ULAW, "u-law", 1, 16, false},
	{SF_FORMAT_ALAW, "A-law", 1, 16, false},
	{SF_FORMAT_IMA_ADPCM, "IMA ADPCM", 0, 16, false},
	{SF_FORMAT_MS_ADPCM, "MS ADPCM", 0, 16, false},
	{SF_FORMAT_GSM610, "GSM 6.10", 0, 16, false},
	{SF_FORMAT_NMS_ADPCM_16, "16 kbit/s NMS ADPCM", 0, 16, false},
	{SF_FORMAT_NMS_ADPCM_24, "24 kbit/s NMS ADPCM", 0, 16, false},
	{SF_FORMAT_NMS_ADPCM_32, "32 kbit/s NMS ADPCM", 0, 16, false},
	{SF_FORMAT_DPCM_8, "8-bit DPCM", 0, 8, false},
	{SF_FORMAT_DPCM_16, "16-bit DPCM", 0, 16, false},
	{SF_FORMAT_DWVW_16, "16-bit DWVW", 0, 16, false},
	{SF_FORMAT_DWVW_24, "24-bit DWVW", 0, 24, false},
	{SF_FORMAT_VORBIS, "Ogg Vorbis", 0, 0, true},
	{SF_FORMAT_OPUS, "Ogg Opus", 0, 0, true},
	{SF_FORMAT_MPEG_LAYER_I, "MP1", 0, 0, true},
	{SF_FORMAT_MPEG_LAYER_II, "MP2", 0, 0, true},
	{SF_FORMAT_MPEG_LAYER_III, "MP3", 0, 0, true},
};

const Encoding* encoding_of(int32_t format)
{
	for (const Encoding& e : encoding_arr) {
		if (e.sub == (format & SF_FORMAT_SUBMASK)) {
			return &e;
		}
	}
	return nullptr;
}

}  // namespace

int64_t bytes_per_frame(int32_t format, int nbr_chn)
{
	const Encoding* e = encoding_of(format);
	return (e != nullptr) ? e->bytes * int64_t(nbr_chn) : 0;
}

int integer_bits(int32_t format)
{
	const Encoding* e = encoding_of(format);
	return (e != nullptr) ? e->int_bits : 0;
}

namespace {

// Whether libsndfile writes the encoding in the container, in mono or stereo at some rate. Its
// check takes MPEG in a WAV file, which it then does not write.
bool container_holds(int32_t container, int32_t sub)
{
	if (sub == SF_FORMAT_MPEG_LAYER_I || sub == SF_FORMAT_MPEG_LAYER_II || sub == SF_FORMAT_MPEG_LAYER_III) {
		return false;
	}
	for (const int nbr_chn : {1, 2}) {
		SF_INFO info{};
		info.samplerate = 44100;
		info.channels = nbr_chn;
		info.format = container | sub;
		if (sf_format_check(&info) != 0) {
			return true;
		}
	}
	return false;
}

}  // namespace

int32_t format_from_name(const std::string& name, int32_t source_format)
{
	int32_t sub = source_format & SF_FORMAT_SUBMASK;
	if (name == "wav") {
		// WAV's 8-bit samples are unsigned. An encoding WAV cannot hold (MP3, ALAC, Vorbis,
		// Opus ...) is written as 24-bit samples.
		sub = (sub == SF_FORMAT_PCM_S8) ? SF_FORMAT_PCM_U8 : sub;
		return SF_FORMAT_WAV | (container_holds(SF_FORMAT_WAV, sub) ? sub : SF_FORMAT_PCM_24);
	}
	if (name == "aiff") {
		// AIFF's 8-bit samples are signed: unsigned ones are written as AIFF-C, which some readers
		// (sox) refuse.
		sub = (sub == SF_FORMAT_PCM_U8) ? SF_FORMAT_PCM_S8 : sub;
		return SF_FORMAT_AIFF | (container_holds(SF_FORMAT_AIFF, sub) ? sub : SF_FORMAT_PCM_24);
	}
	if (name == "flac") {
		// FLAC's 8-bit samples are signed.
		if (sub == SF_FORMAT_PCM_U8) {
			sub = SF_FORMAT_PCM_S8;
		}
		if (sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24 && sub != SF_FORMAT_PCM_S8) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_FLAC | sub;
	}
	return 0;
}

std::string format_name_of_word(const std::string& word)
{
	std::string w = word;
	for (char& c : w) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	if (w == "wav") {
		return "wav";
	}
	if (w == "aif" || w == "aiff") {
		return "aiff";
	}
	if (w == "flac") {
		return "flac";
	}
	return std::string();
}

std::string format_name_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return std::string();
	}
	return format_name_of_word(path.substr(dot + 1));
}

namespace {

// Audio formats a name may ask for that are not written by name: libsndfile's container and
// encoding when it has them (written from an input of that format, which a name of no format
// of its own keeps), else 0 (never written).
struct OtherFormat {
	const char* ext;
	const char* label;  // with its article
	int32_t container;
	int32_t encoding;  // 0: any
};

const OtherFormat other_format_arr[] = {
	{"mp3", "an MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
	{"mp2", "an MP2", 0, 0},  // libsndfile's MPEG encoder writes Layer III alone
	{"ogg", "an Ogg", SF_FORMAT_OGG, 0},
	{"oga", "an Ogg", SF_FORMAT_OGG, 0},
	{"opus", "an Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
	{"au", "an AU", SF_FORMAT_AU, 0},
	{"snd", "an AU", SF_FORMAT_AU, 0},
	{"caf", "a CAF", SF_FORMAT_CAF, 0},
	{"w64", "a Wave64", SF_FORMAT_W64, 0},
	{"rf64", "an RF64", SF_FORMAT_RF64, 0},
	{"aifc", "an AIFF-C", SF_FORMAT_AIFF, 0},
	{"m4a", "an M4A", 0, 0},
	{"m4b", "an M4B", 0, 0},
	{"mp4", "an MP4", 0, 0},
	{"aac", "an AAC", 0, 0},
	{"alac", "an ALAC", 0, 0},
	{"wma", "a WMA", 0, 0},
	{"ape", "an APE", 0, 0},
	{"wv", "a WavPack", 0, 0},
	{"tta", "a TTA", 0, 0},
	{"mka", "a Matroska", 0, 0},
	{"webm", "a WebM", 0, 0},
	{"amr", "an AMR", 0, 0},
	{"ac3", "an AC-3", 0, 0},
	{"dts", "a DTS", 0, 0},
	{"spx", "a Speex", 0, 0},
};

const OtherFormat* other_format_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return nullptr;
	}
	std::string ext = path.substr(dot + 1);
	for (char& c : ext) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	for (const OtherFormat& f : other_format_arr) {
		if (ext == f.ext) {
			return &f;
		}
	}
	return nullptr;
}

}  // namespace

std::string other_audio_format_of_path(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr) ? f->label : "";
}

namespace {

std::string refusal_text(const std::string& path, const OtherFormat& f)
{
	return "the output \"" + path + "\" is named as " + f.label + " file, which is "
	       + (f.container != 0 ? std::string("written only from ") + f.label + " input" : std::string("not written"))
	       + ": the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
}

}  // namespace

std::string unwritten_source_refusal(const std::string& path, int32_t format)
{
	// libsndfile writes MPEG audio as MP3 files alone: not MP1 or MP2, nor MPEG audio in a WAV file.
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	const bool mpeg_file_flag = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
	if ((sub != SF_FORMAT_MPEG_LAYER_I && sub != SF_FORMAT_MPEG_LAYER_II && sub != SF_FORMAT_MPEG_LAYER_III)
	    || (mpeg_file_flag && sub == SF_FORMAT_MPEG_LAYER_III)) {
		return std::string();
	}
	return "the output \"" + path + "\" would be written as the input is, as " + format_description(format)
	       + (mpeg_file_flag ? std::string() : " audio in a " + format_label(format) + " file")
	       + ", which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
}

std::string output_name_refusal(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr && f->container == 0) ? refusal_text(path, *f) : std::string();
}

std::string output_name_refusal(const std::string& path, int32_t source_format)
{
	const OtherFormat* f = other_format_of_path(path);
	if (f == nullptr) {
		return std::string();
	}
	const bool same = f->container != 0 && (source_format & SF_FORMAT_TYPEMASK) == f->container
	                  && (f->encoding == 0 || (source_format & SF_FORMAT_SUBMASK) == f->encoding);
	return same ? std::string() : refusal_text(path, *f);
}

namespace {

// Encodings libsndfile's encoder cannot write right, written as linear PCM of their depth in
// their container. Its ALAC encoder overruns its packet table once packets reach 16 KiB (loud
// audio that packs badly, as a distorted render may be) and the program aborts. G.721 and G.723
// reconstruct loud audio, near full scale and even well below it, beyond the 14 bits their
// decoder gives back, which then has the other sign. What it writes as 12-bit DWVW, it does not
// read back.
int32_t writable(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_ALAC_16:
	case SF_FORMAT_G721_32:
	case SF_FORMAT_G723_24:
	case SF_FORMAT_G723_40:
	case SF_FORMAT_DWVW_12:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_16;
	case SF_FORMAT_ALAC_20:
	case SF_FORMAT_ALAC_24:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_24;
	case SF_FORMAT_ALAC_32:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_32;
	default:
		return format;
	}
}

}  // namespace

int32_t format_for_output(const std::string& path, const std::string& fmt_name, int32_t source_format)
{
	if (!fmt_name.empty()) {
		return writable(format_from_name(fmt_name, source_format));
	}
	const std::string by_name = format_name_of_path(path);
	if (by_name.empty()) {
		return writable(source_format);
	}
	// A name of the source's own container keeps its container and byte order, its encoding as the
	// name gives it (AIFF's 8-bit samples signed).
	const int32_t format = format_from_name(by_name, source_format);
	const bool same_flag = (format & SF_FORMAT_TYPEMASK) == (source_format & SF_FORMAT_TYPEMASK);
	return writable(same_flag ? (source_format & ~SF_FORMAT_SUBMASK) | (format & SF_FORMAT_SUBMASK) : format);
}

std::string format_label(int32_t format)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
		return "WAV";
	case SF_FORMAT_AIFF:
		return "AIFF";
	case SF_FORMAT_FLAC:
		return "FLAC";
	case SF_FORMAT_W64:
		return "Wave64";
	case SF_FORMAT_OGG:
		return "Ogg";
	case SF_FORMAT_MPEG:
		return "MPEG";
	case SF_FORMAT_NIST:
		return "NIST SPHERE";
	case SF_FORMAT_IRCAM:
		return "IRCAM";
	case SF_FORMAT_MPC2K:
		return "MPC 2000";
	default:
		break;
	}
	// libsndfile's name, without its long form: "CAF", "AU", "RF64", "VOC", ...
	SF_FORMAT_INFO info{};
	info.format = format & SF_FORMAT_TYPEMASK;
	if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, int(sizeof(info))) == 0 && info.name != nullptr) {
		const std::string name = info.name;
		return name.substr(0, name.find(" ("));
	}
	return "audio";
}

std::string format_description(int32_t format)
{
	const Encoding* e = encoding_of(format);
	if (e != nullptr) {
		return e->whole_flag ? std::string(e->words) : std::string(e->words) + " " + format_label(format);
	}
	// Not written (see writable()), but named all the same.
	SF_FORMAT_INFO info{};
	info.format = format & SF_FORMAT_SUBMASK;
	const bool named = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, int(sizeof(info))) == 0 && info.name != nullptr;
	return (named ? std::string(info.name) + " " : std::string()) + format_label(format);
}

}  // namespace render
