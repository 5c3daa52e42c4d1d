// lame's info frame, the first of an MP3 file's frames: what it counts, and whether it is damaged.
// tag_at is where the frame holds its tag ("Xing" or "Info"): after its header and the room of its
// side information.
#pragma once

#include "tools/render/MpegFrames.h"

#include <cstdint>

namespace render {

// What the info frame at b (of len bytes) says, into m: its count of frames, the encoder's delay and
// padding; info_flag tells whether it is one. Where lame's tag follows, its checksum must hold, with
// the header as it is or as `header` has it: else m.info_damaged_flag, and it counts nothing.
void read_info_frame(const uint8_t* b, int64_t len, int64_t tag_at, MpegFrames& m, bool& info_flag, const uint8_t* header = nullptr);
// Whether the encoder's name in lame's tag begins in four letters or digits.
bool names_encoder(const uint8_t* b, int64_t len, int64_t tag_at);
// Whether the tag lies near where the frame holds it, moved by damage.
bool has_info_tag(const uint8_t* b, int64_t len, int64_t tag_at);
// An info frame without lame's tag, whose count no checksum holds, cut short: the first frame after
// it begins inside it, and the count may have been among the bytes lost. Then it counts nothing (m
// is read as a file whose info frame is damaged), and the audio starts at that frame.
void drop_cut_info_count(MpegFrames& m);
// An info frame whose tag's checksum holds, cut short past it: the first frame after it begins
// inside it. Its count holds, and the audio starts at that frame; its decoder, which steps over the
// frame's whole length, read it damaged (m.info_mended_flag).
void end_cut_info_frame(MpegFrames& m);

}  // namespace render
