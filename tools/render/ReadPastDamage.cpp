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
#include "tools/render/MpegPlacement.h"
#include "tools/render/MpegSilencedGranules.h"
#include "tools/render/OggStreams.h"
#include "tools/render/ReadRefusals.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

namespace {

// The first frame of an MPEG file that its frames follow, from `first` on (where its decoder takes
// its first frame): a lone header of a free bit rate that no other of its kind follows at one
// length, as a few bytes cut can leave, is none, and its decoder reads noise of another rate and
// channels from it. -1 when no frame is; tried_out_flag: not known, for the many lone headers.
int64_t first_real_mpeg_frame(int fd, int64_t size, int64_t first, bool& tried_out_flag)
{
	for (int tries = 0; first >= 0 && tries < 16; ++tries) {
		if (!is_free_mpeg_frame(fd, first, size) || !map_mpeg_frames(fd, first, size, 1).runs.empty()) {
			return first;
		}
		first = find_mpeg_frames(fd, size, first + 1);
	}
	tried_out_flag = first >= 0;
	return -1;
}

}  // namespace

std::string AudioReader::read_mpeg_frames(const SF_INFO& info)
{
	// The MPEG decoder gives the length an encoder's tag announces, or else guesses it from the
	// file's size and the first frame's rate, and reads no further than it. A guess is no length:
	// the file is then read as a stream whose end is not known, to its end. Every way it comes,
	// the decoder is shown the file from the frame its decoder finds first, as it is by its name:
	// after the ID3 tags (libsndfile steps through tags in front of tags slowly) and other bytes.
	const int64_t size = (source_fd() >= 0) ? file_size(_src_fd) : -1;
	const int64_t taken = (size > 0) ? find_mpeg_frames(_src_fd, size) : -1;
	bool tried_out_flag = false;
	const int64_t first = (taken >= 0) ? first_real_mpeg_frame(_src_fd, size, taken, tried_out_flag) : -1;
	// Where no frame found ends where another begins (a first frame cut by noise to the end), nothing
	// of the file can be decoded: so too below, where the frames' map holds no run.
	const std::string no_frame = "cannot read audio file \"" + _path + "\": " + NO_MPEG_FRAME;
	if (taken >= 0 && first < 0 && !tried_out_flag) {
		return no_frame;
	}
	// Frames of a free bit rate whose first are damaged may leave its decoder no length for them,
	// and it takes a false header too.
	const bool free_flag = first >= 0 && is_free_mpeg_frame(_src_fd, first, size);
	const MpegFrames real = (first > taken || free_flag) ? map_mpeg_frames(_src_fd, first, size, 1) : MpegFrames();
	if ((first > taken || free_flag) && (real.rate != info.samplerate || real.nbr_chn != info.channels)) {
		read_mpeg_frames_of_their_kind(real, first, size);
		return std::string();
	}
	if (free_flag) {
		// Frames of a free bit rate, whose length mpg123 finds only in a stream it can seek: read as
		// libsndfile opened the file. Its length there is a guess from the file's size, but where an
		// info frame counts the frames.
		if (!is_mpeg_info_frame(_src_fd, first, size)) {
			_length_known_flag = false;
			_nbr_frames = SF_COUNT_MAX;
		}
		MpegFrames whole;
		_reading = MpegPastDamage::open(_src_fd, size, first, info.samplerate, info.channels, true, _nbr_frames, _length_known_flag, -1, -1, &whole);
		if (!_reading) {
			read_free_mpeg_before_tags(info, first, size);
			show_free_mpeg_mode_mended(info, first, size, whole);
		}
		watch_mpeg_output(std::move(whole));
		return std::string();
	}
	// Nor is it shown the tags after the frames, which it takes for damage where it does not know
	// them (an APE tag without its header), losing with the error the audio it read last.
	const int64_t tags = (size > 0) ? mpeg_tags_start(_src_fd, size) : -1;
	const int64_t view_end = (tags > first && tags < size) ? tags : -1;
	// A first frame whose channel mode alone damage changed is shown it with the frames' mode.
	uint8_t header[4] = {};
	const bool mended_flag = first >= 0 && mended_first_header(_src_fd, first, size, header);
	std::unique_ptr<FileView> view(mended_flag ? new FileView(_src_fd, first + 4, FileView::UNSIZED, view_end, std::vector<uint8_t>(header, header + 4))
	                                           : new FileView(_src_fd, std::max<int64_t>(0, first), FileView::UNSIZED, view_end));
	SF_INFO unsized_info{};
	std::string unsized_err;
	SNDFILE* const unsized = (size > 0) ? view->open(_path, unsized_info, unsized_err) : nullptr;
	// A file libsndfile takes only by its name, which no view shows it, has a length that is the
	// decoder's guess: no length. Read so, a damaged file may show its decoder another first frame,
	// of other channels or another rate: it is then read as it was opened. Shown the first frame
	// mended, it is read as of the frames' channels.
	const bool opened_flag = unsized != nullptr && ((unsized_info.channels == info.channels && unsized_info.samplerate == info.samplerate) || mended_flag);
	if (unsized != nullptr && !opened_flag) {
		sf_close(unsized);
		// But where the decoder shown the frames takes them, of their kind, the one shown the file
		// took a false header before them (in bytes put in there): they are read at their kind.
		const MpegFrames shown = map_mpeg_frames(_src_fd, first, size, 1);
		if (!shown.runs.empty() && shown.rate == unsized_info.samplerate && shown.nbr_chn == unsized_info.channels) {
			read_mpeg_frames_of_their_kind(shown, first, size);
		}
		return std::string();
	}
	_length_known_flag = _length_known_flag && opened_flag;
	if (opened_flag) {
		sf_close(_file);
		_file = unsized;
		_sample_rate = unsized_info.samplerate;
		_nbr_chn = unsized_info.channels;
		_view = std::move(view);
		_length_known_flag = (unsized_info.frames != SF_COUNT_MAX);
		_nbr_frames = _length_known_flag ? std::max<int64_t>(0, unsized_info.frames) : SF_COUNT_MAX;
	}
	MpegFrames whole;
	_reading = MpegPastDamage::open(_src_fd, size, first, opened_flag ? unsized_info.samplerate : info.samplerate, opened_flag ? unsized_info.channels : info.channels, opened_flag,
	                                _nbr_frames, _length_known_flag, -1, -1, &whole);
	if (!_reading && whole.rate > 0 && whole.runs.empty() && whole.info_frames != 0) {
		return no_frame;  // but an info frame that counts none: an empty song, whole
	}
	watch_mpeg_output(std::move(whole));
	return std::string();
}

void AudioReader::read_mpeg_frames_of_their_kind(const MpegFrames& real, int64_t first, int64_t size)
{
	// Its decoder took a false header for the first frame: the file's frames are read past it,
	// of their own rate and channels, the length theirs. Read as it was opened where they are
	// whole (no damage shows but the false header).
	int64_t nbr_frames = SF_COUNT_MAX;
	bool length_known_flag = false;
	_reading = MpegPastDamage::open(_src_fd, size, first, int32_t(real.rate), real.nbr_chn, false, nbr_frames, length_known_flag);
	if (_reading) {
		_sample_rate = int32_t(real.rate);
		_nbr_chn = real.nbr_chn;
		_nbr_frames = nbr_frames;
		_length_known_flag = length_known_flag;
	} else {
		read_joined_late_from_first_frame(real, first, size);
	}
}

void AudioReader::read_joined_late_from_first_frame(const MpegFrames& real, int64_t first, int64_t size)
{
	// But a stream joined late, whole past what was left of the frame it was cut in: the false
	// header lay in those bytes, and its decoder read noise of another kind from it, the song lost.
	// It is shown the frames from the first whole one, as a file that begins there.
	const MpegFilePlacement f = place_mpeg_file(_src_fd, size, first);
	if (!f.whole_flag || !f.joined_late_flag || f.map.runs.empty() || f.map.runs[0].pos != first) {
		return;
	}
	const int64_t tags = mpeg_tags_start(_src_fd, size);
	std::unique_ptr<FileView> view(new FileView(_src_fd, first, FileView::UNSIZED, (tags > first && tags < size) ? tags : -1));
	SF_INFO shown{};
	std::string err;
	SNDFILE* const file = view->open(_path, shown, err);
	if (file == nullptr || shown.samplerate != int32_t(real.rate) || shown.channels != real.nbr_chn) {
		if (file != nullptr) {
			sf_close(file);
		}
		return;
	}
	sf_close(_file);
	_file = file;
	_view = std::move(view);
	_sample_rate = shown.samplerate;
	_nbr_chn = shown.channels;
	_length_known_flag = (shown.frames != SF_COUNT_MAX);
	_nbr_frames = _length_known_flag ? std::max<int64_t>(0, shown.frames) : SF_COUNT_MAX;
}

void AudioReader::read_free_mpeg_before_tags(const SF_INFO& info, int64_t first, int64_t size)
{
	// mpg123 takes the tags after the frames for damage where it does not know them (an APE tag
	// without its header), and with the error loses the audio it read last: its decoder is shown
	// the frames without them.
	const int64_t tags = mpeg_tags_start(_src_fd, size);
	if (tags >= size || tags <= first || _view) {
		return;
	}
	show_mpeg_view(info, std::unique_ptr<FileView>(new FileView(_src_fd, first, FileView::SIZED, tags)));
}

void AudioReader::show_free_mpeg_mode_mended(const SF_INFO& info, int64_t first, int64_t size, const MpegFrames& whole)
{
	// mpg123 measures a free bit rate's frames anew where the first audio frame's channel mode is
	// not that of the frames after it, and loses its place in them for good: the frame's header is
	// shown to it with their mode, as damage to the mode alone leaves the frame readable.
	if (whole.runs.empty() || whole.frames.size() < 2 || whole.frames[0].pos < first || _file == nullptr) {
		return;
	}
	const int64_t at = whole.frames[0].pos;
	std::vector<uint8_t> head(size_t(at + 4 - first));
	uint8_t next[4] = {};
	if (!bytes_at(_src_fd, first, head.data(), head.size()) || !bytes_at(_src_fd, whole.frames[1].pos, next, 4) || ((head.back() ^ next[3]) & 0xC0) == 0) {
		return;
	}
	head.back() = uint8_t((head.back() & 0x3F) | (next[3] & 0xC0));
	const int64_t tags = whole.tags_start;
	std::unique_ptr<FileView> view(new FileView(_src_fd, at + 4, FileView::SIZED, (tags > first && tags < size) ? tags : -1, std::move(head)));
	view->tell_length(size - after_id3_tags(_src_fd, size));
	show_mpeg_view(info, std::move(view));
}

void AudioReader::show_mpeg_view(const SF_INFO& info, std::unique_ptr<FileView> view)
{
	SF_INFO shown{};
	std::string err;
	SNDFILE* const f = view->open(_path, shown, err);
	if (f != nullptr && shown.channels == info.channels && shown.samplerate == info.samplerate) {
		sf_close(_file);
		_file = f;
		_view = std::move(view);
	} else if (f != nullptr) {
		sf_close(f);
	}
}

void AudioReader::watch_mpeg_output(MpegFrames whole_map)
{
	_silenced_granules = (!_reading && _file != nullptr) ? MpegSilencedGranules::watch(_src_fd, std::move(whole_map)) : nullptr;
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

DamageMet AudioReader::get_damage_met() const
{
	DamageMet met;
	if (_reading) {
		met.places = _reading->get_places();
		met.ended_at = _reading->get_ended_at();
		met.ended_tail = _reading->get_ended_tail();
		met.ended_lost_flag = _reading->is_ended_lost();
		met.stopped_at = _reading->get_stopped_at();
		met.restarts = _reading->get_restarts();
		met.other = _reading->get_other();
		met.beside_flag = _reading->holds_beside();
	} else if (_silenced_granules) {
		met.places = _silenced_granules->get_places();
	}
	return met;
}

namespace {

// "n frames", "1 frame".
std::string count_of(int64_t n, const char* what)
{
	return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// A place in the output is told by its frame and by its time there, which an editor shows: the
// frame alone would leave the user to know the output's rate.
class PlaceWords {
public:
	explicit PlaceWords(int32_t rate)
	: _rate(rate)
	{}
	std::string time_of(int64_t frame) const
	{
		char secs[48];
		std::snprintf(secs, sizeof(secs), " (%.2f s)", _rate > 0 ? double(frame) / double(_rate) : 0.0);
		return secs;
	}
	// "frame 438272 (9.94 s)"
	std::string frame_at(int64_t frame) const { return "frame " + std::to_string(frame) + time_of(frame); }
	// "438272 frames (9.94 s)"
	std::string after(int64_t frames) const { return count_of(frames, "frame") + time_of(frames); }
	// " from frame A (T s) to frame Z (T s)"
	std::string from_to(int64_t first, int64_t last) const { return " from " + frame_at(first) + " to " + frame_at(last); }

private:
	int32_t _rate;
};

// The places of one kind the words tell, silent ones or those where something was left out: how
// many, where the first and the last lie, and what they hold together.
struct PlacesOfKind {
	int64_t places = 0;
	int64_t first = -1;
	int64_t last = -1;
	int64_t silent_frames = 0;
	int64_t frames_left_out = 0;
	int64_t bytes_left_out = 0;
	int64_t frames_twice = 0;
	bool time_unknown_flag = false;
	int64_t shared = 0;  // places whose loss is a share, a guess, of what the file counts lost
	void add(int64_t at, const DamagePlace& d)
	{
		++places;
		first = (first < 0) ? at : std::min(first, at);
		last = std::max(last, at);
		silent_frames += d.silent;
		frames_left_out += d.left_frames;
		bytes_left_out += d.left_bytes;
		frames_twice += d.twice;
		time_unknown_flag = time_unknown_flag || d.time_unknown_flag;
		shared += d.shared_flag ? 1 : 0;
	}
	// Where two places or more shared by a guess what the file counts lost: the frames told lost, so
	// shared (those between them may lie off by up to so many).
	std::string shared_words() const { return (shared > 1) ? ", shared among the places by a guess" : ""; }
	// What the decoder left out at them: frames it could not read (else bytes), frames the file
	// holds twice, a time the file does not count.
	std::string left_out_words() const
	{
		std::vector<std::string> parts;
		if (frames_left_out > 0) {
			parts.push_back(count_of(frames_left_out, "frame") + " it could not read there" + shared_words());
		} else if (bytes_left_out > 0) {
			parts.push_back(count_of(bytes_left_out, "byte") + " it could not read there");
		}
		if (frames_twice > 0) {
			parts.push_back(count_of(frames_twice, "frame") + " it holds twice");
		}
		if (time_unknown_flag) {
			parts.push_back("an unknown time of audio");
		}
		std::string text;
		for (size_t i = 0; i < parts.size(); ++i) {
			text += (i == 0 ? "" : i + 1 == parts.size() ? " and "
			                                             : ", ")
			        + parts[i];
		}
		return "its decoder left out " + text + ", and the output goes on with what follows";
	}
};

// A line for a part of the file before its audio that is damaged and not read.
std::string part_line(const std::string& file, DamagePlace::Part part)
{
	switch (part) {
	case DamagePlace::Part::TAG_BLOCK:
		return file + " is damaged in its tag block, which is not read: no audio is lost there";
	case DamagePlace::Part::PICTURE_BLOCK:
		return file + " is damaged in its picture block, which is not read: no audio is lost there";
	case DamagePlace::Part::METADATA:
		return file + " is damaged in a metadata block before its audio, which is not read: no audio is lost there";
	case DamagePlace::Part::INFO_FRAME:
		return file + " is damaged in its info frame, which is not read: the file is read as one without it";
	case DamagePlace::Part::AUDIO:
		break;
	}
	return std::string();
}

// The places read past in one line: how many, where the first and the last lie, what was kept
// silent and what was left out; then where the output ends at damage. Empty when none.
std::string places_line(const std::string& file, const PlaceWords& w, const DamageMet& met)
{
	PlacesOfKind silent;
	PlacesOfKind left_out;
	int64_t places = 0;
	int64_t first = -1;
	int64_t last = -1;
	// A place may be of both kinds: frames silent there, and besides them something left out.
	for (const DamagePlace& d : met.places) {
		const int64_t left_at = (d.left_at >= 0) ? d.left_at : d.at;
		if (d.part != DamagePlace::Part::AUDIO || (d.silent <= 0 && !d.left_out())) {
			continue;
		}
		++places;
		first = (first < 0) ? d.at : std::min(first, d.at);
		last = std::max(last, d.left_out() ? left_at : d.at);
		if (d.silent > 0) {
			silent.add(d.at, d);
		}
		if (d.left_out()) {
			left_out.add(left_at, d);
		}
	}
	const std::string where = (places == 1) ? std::string() : " in " + std::to_string(places) + " places" + w.from_to(first, last);
	const std::string silent_words = count_of(silent.silent_frames, "frame") + (places == 1 ? " from " + w.frame_at(silent.first) + " on" : std::string())
	                                 + " could not be decoded and " + (silent.silent_frames == 1 ? "is" : "are") + " silent in the output" + silent.shared_words();
	std::string line;
	if (silent.places > 0 && left_out.places == 0) {
		line = file + " is damaged" + where + ": " + silent_words;
	} else if (silent.places == 0 && left_out.places > 0) {
		line = file + " is damaged" + (places == 1 ? " after " + w.after(left_out.first) : where) + ": " + left_out.left_out_words();
	} else if (places > 0) {
		line = file + " is damaged" + where + ": " + silent_words + "; "
		       + (left_out.places == 1 ? "after " + w.frame_at(left_out.first)
		                               : "at " + std::to_string(left_out.places) + " of them," + w.from_to(left_out.first, left_out.last) + ",")
		       + " " + left_out.left_out_words();
	}
	if (met.ended_at >= 0 && met.ended_lost_flag) {
		const std::string ended = "no frame that can be decoded follows in its last " + std::to_string(met.ended_tail) + " bytes, and the output ends";
		line += line.empty() ? file + " is damaged after " + w.after(met.ended_at) + ": " + ended + " there" : "; " + ended + " after " + w.after(met.ended_at);
	}
	return line;
}

}  // namespace

std::vector<std::string> damage_lines(const std::string& path, int32_t rate, int nbr_chn, const DamageMet& met)
{
	const std::string file = "the audio file \"" + path + "\"";
	const PlaceWords w(rate);
	std::vector<std::string> lines;
	for (const DamagePlace& d : met.places) {
		if (d.part != DamagePlace::Part::AUDIO) {
			lines.push_back(part_line(file, d.part));
		}
	}
	const std::string places = places_line(file, w, met);
	if (!places.empty()) {
		lines.push_back(places);
	}
	if (met.ended_at >= 0 && !met.ended_lost_flag) {
		// Bytes after the last frame of a file that does not count its frames: damage, or bytes a
		// tool left there.
		lines.push_back(file + " ends in " + std::to_string(met.ended_tail) + " bytes that hold no frame that can be decoded, after " + w.after(met.ended_at)
		                + ": the output ends there; the file does not count its frames, so whether those bytes held audio is not known");
	}
	if (met.stopped_at >= 0) {
		lines.push_back(file + " is damaged in more places than are read past in a file of its size (" + std::to_string(met.restarts)
		                + "): the output ends after " + w.after(met.stopped_at));
	}
	if (met.other.at >= 0) {
		const auto audio = [](int channels, int32_t r) { return count_of(channels, "channel") + " at " + std::to_string(r) + " Hz"; };
		lines.push_back(file + " holds another stream from " + w.frame_at(met.other.at) + " on, "
		                + (met.other.rate > 0 ? "of " + audio(met.other.channels, met.other.rate) + " where the audio before it has " + audio(nbr_chn, rate)
		                                      : std::string("neither Vorbis nor Opus"))
		                + ": the output ends there");
	}
	if (met.beside_flag) {
		lines.push_back(file + " holds other streams side by side with the audio read, which are not read");
	}
	return lines;
}

std::string AudioReader::get_read_warning() const
{
	const DamageMet met = get_damage_met();
	std::vector<std::string> lines = damage_lines(_path, _sample_rate, _nbr_chn, met);
	if (_unread_frames > 0) {
		// Before a later stream's line, which tells where the output ends.
		lines.insert(lines.end() - (met.other.at >= 0 ? 1 : 0),
		             "the audio file \"" + _path + "\" holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                 + std::to_string(_nbr_frames) + PlaceWords(_sample_rate).time_of(_nbr_frames) + ": the output ends after them");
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
	// Frames kept silent are not missing. Bytes left out do not explain those a file cut short inside
	// its last frame misses at its end.
	const bool cut_end_flag = _reading && _reading->is_cut_in_last_frame();
	const bool left_out_flag = std::any_of(met.places.begin(), met.places.end(), [cut_end_flag](const DamagePlace& d) {
		return d.left_frames + d.twice > 0 || d.time_unknown_flag || (d.left_bytes > 0 && !cut_end_flag);
	});
	return left_out_flag || met.ended_at >= 0 || met.stopped_at >= 0 || _unread_frames > 0 || met.other.at >= 0;
}

bool AudioReader::left_audio_unread() const
{
	const DamageMet met = get_damage_met();
	// Bytes at the end of a file that does not count its frames may be no audio.
	return met.stopped_at >= 0 || (met.ended_at >= 0 && met.ended_lost_flag) || _unread_frames > 0 || met.other.at >= 0;
}

}  // namespace render
