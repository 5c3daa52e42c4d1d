// A stream's header, judged while the stream is copied into a file: libsndfile reads the header
// from the stream's first bytes as it would from the file, so a mistake is told before the rest of
// an endless stream has filled the disk.
#pragma once

#include "tools/render/ReadRefusals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The most of a stream read before its header is judged: a FLAC picture may take 16 MiB.
constexpr int64_t MAX_STREAM_LOOK = int64_t(16) << 20;

// Copies a stream that cannot seek (a pipe, a socket) into a file of its own that has no name, in
// $TMPDIR (else /tmp), and gives it back at its start: some decoders (FLAC's) must move about in the
// file they read. Its header is judged first (see above), by the rules and in the words its file
// gets; a stream that ends before its header is judged is judged as its file, once it is read.
// Only the disk bounds the copy, and nothing is left behind however the run ends. Returns the
// descriptor, or -1 with a message in err.
int spool_stream(int in_fd, const std::string& path, const HeaderJudge& judge, std::string& err);

// How far a header reaches within a file's first bytes (those after the ID3 tags before it): not
// to its format, to its format, or on to the start of its audio. Told for RIFF, AIFF and Wave64
// files by their chunks; FLAC, CAF, Ogg and MPEG streams begin with their format. A stream whose
// header runs on past MAX_STREAM_LOOK is refused when its format is not within.
enum LookReach { LookReach_NONE = 0,
	             LookReach_FORMAT,
	             LookReach_AUDIO };
LookReach reach_of_look(const std::vector<uint8_t>& bytes);

}  // namespace render
