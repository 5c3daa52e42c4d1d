// MPEG audio frames found by their headers, as its decoder finds them: where the first frame lies
// after the bytes before it, and a map of the frames that tells where their headers break off
// (damage) and go on, how the bit reservoir goes on from frame to frame, what an encoder's info
// frame says of them, and where the tags after them begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// The most bytes that are no MPEG frame which its decoder skips before the first frame it takes.
constexpr int64_t MPEG_SEARCH = int64_t(64) << 10;

// The longest span written twice that is told from other damage by its bytes.
constexpr int64_t LONGEST_MPEG_COPY = int64_t(1) << 15;

// The samples by which an MPEG decoder's output lags its frames: gapless decoding leaves them out
// with the encoder's delay.
constexpr int64_t MPEG_DECODER_DELAY = 529;

// Where the first MPEG audio frame lies in the file at fd of `size` bytes, after the ID3 tags before
// it and within MPEG_SEARCH bytes of them: a frame header whose frame is followed by another of the
// same version, layer and rate, as mpg123 takes it; -1 when none is. from: where to look from, when
// not after the tags (a WAV file's data chunk).
int64_t find_mpeg_frames(int fd, int64_t size, int64_t from = -1);

// Where the tags after an MPEG file's audio begin, known by their footers, in any order they
// stand: ID3v1, APE (version 1, or 2 with its footer), Lyrics3 (version 1 or 2), and an ID3v2
// tag with a footer; `size` when none ends the file.
int64_t mpeg_tags_start(int fd, int64_t size);

// Whether frame headers of one kind (version, layer, rate, channels) lie at a and at b.
bool same_mpeg_kind(int fd, int64_t a, int64_t b, int64_t size);

// Where the first frame header of the kind of the one at kind_at lies from `from` on before `to`;
// -1 when none does. free_bytes: the length of a frame of a free bit rate without its padding (0:
// not known, and no such header is found).
int64_t mpeg_header_between(int fd, int64_t from, int64_t to, int64_t kind_at, int64_t size, int64_t free_bytes = 0);

// Whether an encoder's info frame (lame's "Info" or "Xing") lies at pos, whatever follows it.
bool is_mpeg_info_frame(int fd, int64_t pos, int64_t size);
// Whether the first frame's header at pos differs from those of the frames after it in its channel
// mode alone (damage changed it): header is then the one its decoder must be shown, of their mode.
bool mended_first_header(int fd, int64_t pos, int64_t size, uint8_t header[4]);
// Whether the frame header at pos is of a free bit rate (its frame's length is not in it).
bool is_free_mpeg_frame(int fd, int64_t pos, int64_t size);
// The bytes of the frame of this header (0: none, or of a free bit rate).
int64_t mpeg_frame_bytes(const uint8_t header[4]);

// Whether a Layer III frame's checksum, where it has one, fails on its header and side information
// (its first len bytes): they are damaged. The checksum is CRC-16 (0x8005, from 0xffff) over the
// header's last two bytes and the side information, which follows the checksum.
bool layer3_checksum_fails(const uint8_t* b, size_t len);

// The frames of an MPEG file from its first, header by header, as its decoder goes: runs of frames
// of the first one's kind whose headers follow one another, and between them bytes that hold none
// (damage), after which the decoder finds its place again at a frame that another of its kind follows.
struct MpegFrames {
	static constexpr size_t HEAD_BYTES = 16;
	struct Frame {
		int64_t pos;
		uint64_t hash;  // of its bytes: a frame written twice has the same
		uint64_t head_hash;  // of its first HEAD_BYTES: a frame cut where a copy begins keeps them
		int32_t bytes;
		// Layer III: where its data begins before its own (main_data_begin, in bytes), the bits it
		// takes, and the bytes of data it carries after its side information; back -1: not known.
		int32_t back;
		int32_t bits;
		int32_t data;
		// Of the data it takes from the frames before it (0: none): a frame written again after
		// other frames than those it followed takes other data.
		uint64_t reach_hash = 0;
		// Frames were cut out right before it, where the reservoir seems to go on (see
		// mark_stuffed_reaches).
		bool stuffed_reach_flag = false;
	};
	std::vector<Frame> frames;  // every frame of every run, in order
	struct Run {
		int64_t pos;  // where its first frame lies
		int64_t end;  // where its last frame ends
		int64_t frames;
		size_t first;  // its first frame in `frames`
		// Frames before it whose headers are whole but which are dropped into the damage there (cut
		// short, or damaged past their headers), and their bytes.
		int64_t dropped = 0;
		int64_t dropped_bytes = 0;
		bool cut_flag = false;  // one of those was cut short: the file may lack bytes there
		// Of those, the frames whose checksum failed on their side information: damaged inside, as
		// bytes put in there leave them, not cut short.
		int64_t unchecked = 0;
		// A span written twice begins again before it, and nothing was lost there: the frame the
		// copy's seam cut is read from the copy. The copy's length (0: none) and where it ends: the
		// frames before its end that repeat those the length before them are read once.
		int64_t copy_len = 0;
		int64_t copy_end = 0;
		// The bytes before it, fewer than a frame's, begin with the rest of the head (header and side
		// information) of the frame before it, cut this many bytes into it (0: not so): what a cut
		// that took a frame's start leaves of it, where the frames' heads are alike (a pause's).
		int64_t head_cut = 0;
		// The bytes before it are zeros from the end of the frame before but for the rest of a frame
		// whose head they took: written over frames, which keeps the file's length.
		bool zeros_before_flag = false;
		// What lies before `other` taken as lying before it too.
		void add_before(const Run& other);
	};
	std::vector<Run> runs;  // in order; an encoder's info frame, which holds no audio, is in none
	int64_t tail = 0;  // bytes after the last run that hold no frame and are no tag
	// Those bytes are zeros from right where the last frame ends, in a byte that is none: written
	// after a whole frame (zeros over frames begin inside one, or leave its header's rest before them).
	bool tail_zeros_flag = false;
	int64_t tail_end_zeros = 0;  // the zeros those bytes end with
	int64_t tags_start = 0;  // where the tags after the audio begin (the file's size when none)
	bool cut_flag = false;  // the map stops short: a frame cut by the file's end, or too many runs
	// Frames of digital silence cut short inside their stuffing, which no frame reads: read whole,
	// in their runs, though the file is damaged there.
	int64_t unread_cuts = 0;
	int64_t frame_samples = 0;  // a channel's samples in a frame
	int64_t rate = 0;  // of the frames' kind
	int nbr_chn = 0;
	int64_t frame_bytes = 0;  // those of every frame, when all are of one bit rate (but for padding); else 0
	// The bytes of a frame of that one bit rate on average, padding included, as a fraction.
	int64_t mean_num = 0;
	int64_t mean_den = 1;
	// Where the frame after an encoder's info frame lies (-1: no such frame); where the info frame
	// whose count is read lies (-1: none).
	int64_t info_end = -1;
	int64_t info_pos = -1;
	// What lame's info frame at the start says (-1: no such frame, or it does not say): the frames
	// after it, and the samples that gapless decoding leaves out before and after them.
	int64_t info_frames = -1;
	int64_t delay = -1;
	int64_t padding = -1;
	// The bytes it counts, from its own first on, to the last frame's end (-1: it does not count them).
	int64_t info_bytes = -1;
	// The info frame's fields are damaged (its checksum fails, or it counts more frames than the
	// file could hold): it counts nothing, and the file is read as one without it.
	bool info_damaged_flag = false;
	// The info frame was read as it was before bytes were put in it (its checksum holds so), or it
	// was cut short past its tag: its decoder read it damaged.
	bool info_mended_flag = false;
	// Without an info frame seen: the bytes before the first run begin with a frame of one bit
	// rate that ends in bytes other than zeros where an info frame's padding would lie (audio).
	bool lead_audio_flag = false;
	// The bytes a container's size gives the stream past where its bytes end (a WAV file's data
	// chunk, its size not made smaller when bytes before were cut out); 0: none, or no container.
	int64_t chunk_reach = 0;
	int64_t get_frames() const;  // in every run
};

// A Layer III frame of the header b begins with (its first len bytes): where its data begin, the bits
// they take and its data, as its side information tells; false where it does not tell, or tells what
// no encoder writes.
bool read_mpeg_frame_reservoir(const uint8_t* b, size_t len, MpegFrames::Frame& f);

// How the bit reservoir goes on from frame a into frame b fed after it: the bits between where a's
// data ends and b's begins. 0 to 7 between frames that follow each other (b's data begins at the
// next whole byte); less where b's would begin inside a's (frames between them were lost); more
// where bytes are left unused (an encoder does so when its reservoir is full; frames may have
// been lost too). INT64_MIN when either frame does not tell.
int64_t mpeg_reservoir_gap(const MpegFrames::Frame& a, const MpegFrames::Frame& b);

// Where, inside frame a (b: the file's bytes from its start on, len of them), the file's last frame
// begins, a cut having shortened a: its header is a's but for what frames change (bit rate, padding,
// mode extension), it ends before the file does, and its data begin no sooner than a's end. -1: none
// is, of those from its end back.
int64_t mpeg_last_frame_inside(const MpegFrames::Frame& a, const uint8_t* b, size_t len);

// The reach_hash of the last of `frames`, whose run begins with frames[first]: `before` holds the
// file's bytes from before_pos to that frame.
uint64_t mpeg_reach_hash(const std::vector<MpegFrames::Frame>& frames, size_t first, const uint8_t* before, int64_t before_pos);

// Marks each frame of m (not a run's first) after one of digital silence whose data would begin in
// the stuffing such frames hold, alike from frame to frame up to it (where the frames are not counted,
// where its data begin), which no frame's data begin in: frames were cut out right before it (or
// among the frames of silence before it). Read from the file at fd.
void mark_stuffed_reaches(int fd, MpegFrames& m);
// Marks each frame of m (not a run's first) whose data would begin inside the stuffing lame leaves
// after the data of the frame before (named where they end, going on past where its own begin):
// frames were cut out right before it. Only where the info frame counts frames that the runs lack,
// the frames before bear out where their data begin and end, and few such frames are.
void mark_reaches_into_stuffing(int fd, MpegFrames& m);

// The frames of m's one bit rate that `bytes` hold, when they hold a whole number of them (to
// within the padding byte each may have); 0 when they do not, or m's frames are of many bit rates.
int64_t whole_mpeg_frames(const MpegFrames& m, int64_t bytes);

// At most max_runs runs are mapped. info_header: the header of an info frame at `from` whose own
// header is damaged (see rebuilt_info_header). counted_flag: a container counts the frames' samples
// (a WAV file's fact chunk), which writers of such files give instead of an info frame: a first
// frame that holds no data is audio there, not an info frame whose tag was lost.
MpegFrames map_mpeg_frames(int fd, int64_t from, int64_t size, size_t max_runs, const uint8_t* info_header = nullptr, bool counted_flag = false);

}  // namespace render
