// The reader's hand-over to a format's reading that goes on past damage (see AudioReader.h): an MPEG
// file read run of frames by run as its frames' headers map it (MpegPastDamage.h), a FLAC file whose
// decoder is opened anew where it lost its place (FlacPastDamage.h), an Ogg file's streams decoded
// page by page and placed by their granule positions (OggStreams.h); and what the reader could not
// read as the header says, told.
#include "tools/render/AudioReader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/FlacPastDamage.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPastDamage.h"
#include "tools/render/OggStreams.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

void AudioReader::read_mpeg_frames(const SF_INFO& info)
{
	// The MPEG decoder gives the length an encoder's tag announces, or else guesses it from the
	// file's size and the first frame's rate, and reads no further than it. A guess is no length:
	// the file is then read as a stream whose end is not known, to its end. Every way it comes,
	// the decoder is shown the file from the frame its decoder finds first, as it is by its name:
	// after the ID3 tags (libsndfile steps through tags in front of tags slowly) and other bytes.
	const int64_t size = (source_fd() >= 0) ? file_size(_src_fd) : -1;
	const int64_t first = (size > 0) ? find_mpeg_frames(_src_fd, size) : -1;
	std::unique_ptr<FileView> view(new FileView(_src_fd, std::max<int64_t>(0, first), FileView::UNSIZED));
	SF_INFO unsized_info{};
	std::string unsized_err;
	SNDFILE* const unsized = (size > 0) ? view->open(_path, unsized_info, unsized_err) : nullptr;
	// A file libsndfile takes only by its name, which no view shows it, has a length that is the
	// decoder's guess: no length. Read so, a damaged file may show its decoder another first frame,
	// of other channels or another rate: it is then read as it was opened.
	const bool opened_flag = unsized != nullptr && unsized_info.channels == info.channels && unsized_info.samplerate == info.samplerate;
	if (unsized != nullptr && !opened_flag) {
		sf_close(unsized);
		return;
	}
	_length_known_flag = _length_known_flag && opened_flag;
	if (opened_flag) {
		sf_close(_file);
		_file = unsized;
		_view = std::move(view);
		_length_known_flag = (unsized_info.frames != SF_COUNT_MAX);
		_nbr_frames = _length_known_flag ? std::max<int64_t>(0, unsized_info.frames) : SF_COUNT_MAX;
	}
	_reading = MpegPastDamage::open(_src_fd, size, first, info.samplerate, info.channels, opened_flag, _nbr_frames, _length_known_flag);
}

void AudioReader::hand_over()
{
	const int32_t container = _format & SF_FORMAT_TYPEMASK;
	if (container == SF_FORMAT_FLAC && source_fd() >= 0 && _length_known_flag) {
		// Opened anew past frames its decoder cannot read, through a descriptor of the file's own.
		_reading.reset(new FlacPastDamage(_src_fd, _path, _nbr_chn, _nbr_frames, _file, std::move(_view)));
		_file = nullptr;
	}
	if (container == SF_FORMAT_OGG) {
		open_ogg();
	}
}

void AudioReader::open_ogg()
{
	// Decoded here, every stream of a chained file and past damage in place; libsndfile has judged
	// the header. Where the file's first stream is none decoded here, libsndfile reads it.
	const int32_t codec = _format & SF_FORMAT_SUBMASK;
	if ((codec != SF_FORMAT_VORBIS && codec != SF_FORMAT_OPUS) || source_fd() < 0) {
		return;
	}
	const int64_t size = std::max<int64_t>(0, file_size(_src_fd));
	std::unique_ptr<OggStreams> ogg(new OggStreams(_src_fd, size, _sample_rate, _nbr_chn, most_restarts(size)));
	if (!ogg->open()) {
		return;
	}
	_nbr_frames = ogg->get_length();
	_length_known_flag = true;
	_reading = std::move(ogg);
}

AudioReader::DamageMet AudioReader::get_damage_met() const
{
	DamageMet met;
	if (_reading) {
		met.places = _reading->get_places();
		met.ended_at = _reading->get_ended_at();
		met.ended_tail = _reading->get_ended_tail();
		met.stopped_at = _reading->get_stopped_at();
		met.restarts = _reading->get_restarts();
		met.other = _reading->get_other();
	}
	return met;
}

std::string AudioReader::get_read_warning() const
{
	const DamageMet met = get_damage_met();
	const std::string file = "the audio file \"" + _path + "\"";
	const auto count = [](int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
	// A place is told by its frame and by its time in the output, which an editor shows: the frame
	// alone would leave the user to know the output's rate.
	const auto time_of = [this](int64_t frame) {
		char secs[48];
		std::snprintf(secs, sizeof(secs), " (%.2f s)", _sample_rate > 0 ? double(frame) / double(_sample_rate) : 0.0);
		return std::string(secs);
	};
	const auto frame_at = [&time_of](int64_t frame) { return "frame " + std::to_string(frame) + time_of(frame); };
	const auto after = [&count, &time_of](int64_t frames) { return count(frames, "frame") + time_of(frames); };
	const auto from_to = [&frame_at](int64_t first, int64_t last) { return " from " + frame_at(first) + " to " + frame_at(last); };
	// The places read past, those kept silent and those left out, in one line: how many, where the
	// first and the last lie, and what was lost; then where the output ends at damage.
	struct Kind {
		int64_t places = 0;
		int64_t first = -1;
		int64_t last = -1;
		int64_t silent = 0;
		int64_t left_frames = 0;
		int64_t left_bytes = 0;
		int64_t twice = 0;
	} kind[2];  // silent, left out
	// A place may be of both kinds: frames silent there, and bytes besides them left out.
	for (const DamagePlace& d : met.places) {
		for (Kind& k : kind) {
			const bool of_kind_flag = (&k == &kind[0]) ? d.silent > 0 : (d.silent == 0 || d.left_frames + d.left_bytes + d.twice > 0);
			if (of_kind_flag) {
				++k.places;
				k.first = (k.first < 0) ? d.at : k.first;
				k.last = d.at;
				k.silent += d.silent;
				k.left_frames += d.left_frames;
				k.left_bytes += d.left_bytes;
				k.twice += d.twice;
			}
		}
	}
	const Kind& silent = kind[0];
	const Kind& left = kind[1];
	const int64_t places = int64_t(met.places.size());
	std::string left_what = (left.left_frames > 0)  ? count(left.left_frames, "frame") + " it could not read there"
	                        : (left.left_bytes > 0) ? count(left.left_bytes, "byte") + " it could not read there"
	                                                : std::string();
	if (left.twice > 0) {
		left_what += (left_what.empty() ? "" : " and ") + count(left.twice, "frame") + " it holds twice";
	}
	const std::string left_words = "its decoder left out " + left_what + ", and the output goes on with what follows";
	std::vector<std::string> lines;
	std::string line;
	if (silent.places > 0 && left.places == 0) {
		line = file + " is damaged"
		       + (places == 1 ? ": " + count(silent.silent, "frame") + " from " + frame_at(silent.first) + " on"
		                      : " in " + std::to_string(places) + " places" + from_to(silent.first, silent.last) + ": " + count(silent.silent, "frame"))
		       + " could not be decoded and " + (silent.silent == 1 ? "is" : "are") + " silent in the output";
	} else if (silent.places == 0 && left.places > 0) {
		line = file + " is damaged" + (places == 1 ? " after " + after(left.first) : " in " + std::to_string(places) + " places" + from_to(left.first, left.last))
		       + ": " + left_words;
	} else if (places > 0) {
		line = file + " is damaged"
		       + (places == 1 ? ": " + count(silent.silent, "frame") + " from " + frame_at(silent.first) + " on"
		                      : " in " + std::to_string(places) + " places" + from_to(std::min(silent.first, left.first), std::max(silent.last, left.last)) + ": "
		                            + count(silent.silent, "frame"))
		       + " could not be decoded and " + (silent.silent == 1 ? "is" : "are") + " silent in the output; "
		       + (left.places == 1 ? "after " + frame_at(left.first) : "at " + std::to_string(left.places) + " of them," + from_to(left.first, left.last) + ",")
		       + " " + left_words;
	}
	if (met.ended_at >= 0) {
		const std::string ended = "no frame that can be decoded follows in its last " + std::to_string(met.ended_tail) + " bytes, and the output ends";
		line += line.empty() ? file + " is damaged after " + after(met.ended_at) + ": " + ended + " there"
		                     : "; " + ended + " after " + after(met.ended_at);
	}
	if (!line.empty()) {
		lines.push_back(line);
	}
	if (met.stopped_at >= 0) {
		lines.push_back(file + " is damaged in more places than are read past in a file of its size (" + std::to_string(met.restarts)
		                + "): the output ends after " + after(met.stopped_at));
	}
	if (_unread_frames > 0) {
		lines.push_back(file + " holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                + std::to_string(_nbr_frames) + time_of(_nbr_frames) + ": the output ends after them");
	}
	if (met.other.at >= 0) {
		const auto audio = [&count](int channels, int32_t rate) { return count(channels, "channel") + " at " + std::to_string(rate) + " Hz"; };
		lines.push_back(file + " holds another stream from " + frame_at(met.other.at) + " on, "
		                + (met.other.rate > 0 ? "of " + audio(met.other.channels, met.other.rate) + " where the audio before it has " + audio(_nbr_chn, _sample_rate)
		                                      : std::string("neither Vorbis nor Opus"))
		                + ": the output ends there");
	}
	std::string text;
	for (const std::string& l : lines) {
		text += (text.empty() ? "" : "\n") + l;
	}
	return text;
}

bool AudioReader::explains_missing_frames() const
{
	const DamageMet met = get_damage_met();
	// Frames kept silent are not missing.
	const bool left_out_flag = std::any_of(met.places.begin(), met.places.end(), [](const DamagePlace& d) { return d.silent == 0; });
	return left_out_flag || met.ended_at >= 0 || met.stopped_at >= 0 || _unread_frames > 0 || met.other.at >= 0;
}

bool AudioReader::left_audio_unread() const
{
	const DamageMet met = get_damage_met();
	return met.stopped_at >= 0 || met.ended_at >= 0 || _unread_frames > 0 || met.other.at >= 0;
}

}  // namespace render
