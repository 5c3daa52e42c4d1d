// lame's info frame, the first of an MP3 file's frames: what it counts, and whether it is damaged.
// tag_at is where the frame holds its tag ("Xing" or "Info"): after its header and the room of its
// side information.
#pragma once

#include "tools/render/MpegFrames.h"
#include "tools/render/MpegHeader.h"

#include <cstdint>

namespace render {

// What the info frame at b (of len bytes) says, into m: its count of frames, the encoder's delay and
// padding; info_flag tells whether it is one. Where lame's tag follows, its checksum must hold, with
// the header as it is or as `header` has it: else m.info_damaged_flag, and it counts nothing; so too
// where, without the tag, its fields are none an encoder writes. in_place_flag: the frame's bytes as
// they lie in the file, not moved by a mend: where the writer left zeros past its tag (ffmpeg's
// checksum covers them), damage there leaves the fields whole.
void read_info_frame(const uint8_t* b, int64_t len, int64_t tag_at, MpegFrames& m, bool& info_flag, const uint8_t* header = nullptr, bool in_place_flag = false);
// Whether the encoder's name in lame's tag begins in four letters or digits.
bool names_encoder(const uint8_t* b, int64_t len, int64_t tag_at);
// Whether the tag lies near where the frame holds it, moved by damage.
bool has_info_tag(const uint8_t* b, int64_t len, int64_t tag_at);
// Whether the frame at b (got bytes of its frame_bytes) is an info frame whose tag damage took with
// its side information: that fails its checksum, and after where the info tags end it holds the
// zeros an encoder leaves there to its last byte (which may be padding), as no frame of audio does.
bool info_frame_past_tags(const uint8_t* b, int64_t got, int64_t frame_bytes);
// Whether the frame at b (got bytes of its frame_bytes) ends as an info frame does, whatever took its
// tag at tag_at: in the zeros its writer leaves after the tags, to its last byte (which may be
// padding), more of them than a frame of silence leaves unused; or with the encoder's name where
// lame's tag begins after the Xing fields that lame and ffmpeg write.
bool ends_as_info_frame(const uint8_t* b, int64_t got, int64_t frame_bytes, int64_t tag_at);
// An info frame without lame's tag, whose count no checksum holds, cut short: the first frame after
// it begins inside it, and the count may have been among the bytes lost. Then it counts nothing (m
// is read as a file whose info frame is damaged), and the audio starts at that frame.
void drop_cut_info_count(MpegFrames& m);
// An info frame whose tag's checksum holds, cut short past it: the first frame after it begins
// inside it. Its count holds, and the audio starts at that frame; its decoder, which steps over the
// frame's whole length, read it damaged (m.info_mended_flag).
void end_cut_info_frame(MpegFrames& m);
// The info frame at b, of len bytes before put_in bytes were put in it (b holds len + put_in), read
// as it was where taking them out at one place makes lame's tag's checksum hold, into m (its count,
// delay and padding; m.info_mended_flag). False where it holds nowhere.
bool read_info_put_in(const uint8_t* b, int64_t len, int64_t put_in, int64_t tag_at, MpegFrames& m, const uint8_t* header = nullptr);
// An info frame at info_at (of len bytes; b holds got from it) whose checksum fails, after which the
// frames go on unbroken to their end only bytes past its end, none of them dropped: those were put
// in it, and it is read as it was where taking them out makes the checksum hold; its audio starts
// at the run. (Where the frames break off elsewhere too, the frames its count misses would be shared
// among places that may have lost none: it counts nothing.)
bool take_out_put_in(const uint8_t* b, int64_t got, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header = nullptr);
// An info frame at info_at (its bytes b, of len) whose checksum fails, followed by frames that
// nothing broke (m maps them; bytes after the last may be anything): the fields those frames tell
// (their count, their bytes, the seek table, and the tag's word and flags where damage took them)
// are written again as its encoder wrote them, and where the checksum then holds, what it
// guards (the delay and padding) is as written; m then counts as the frame does, read damaged by
// its decoder (m.info_mended_flag). False where it does not hold: the frame counts nothing.
bool rebuild_info_fields(const uint8_t* b, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header = nullptr);
// Where the checksum does not hold so: the count, where the frames bear it out (as many, or all
// there is unbroken), and the delay and padding where they are those lame gives (its own delay, a
// padding under two frames and no less than the half granule it always adds, not in zeros that
// reach the music's length) are taken as written, as above. Without lame's tag, the count and bytes
// where the frames after it bear both out, bytes put in it (b holds got) left out. False where they
// are not.
bool trust_info_in_bounds(const uint8_t* b, int64_t got, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m);

// Where lame's info frame holds its tag ("Xing" or "Info"): after the header and the room of the
// side information.
int64_t info_tag_at(const MpegHeader& h);

// The header of lame's info frame at `at` whose own header is damaged, rebuilt from that of the first
// frame at `first` with the bit rate and padding under which the checksum in lame's tag holds: false
// when none does.
bool rebuilt_info_header(int fd, int64_t at, int64_t first, int64_t size, uint8_t header[4]);

}  // namespace render
