// What libsndfile tells only in its account of an open (its log): the frames a header announces
// past those it reads, the frames of a codec's blocks, the channels and rate of a header it
// refused, and whether it found a header at all. The words a user is told are the reader's own
// (ReadRefusals.h, AudioReader.h).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace render {

// libsndfile's account of its last open of `file`, or of the last open that failed (nullptr).
std::string sndfile_log(SNDFILE* file);

// The frames a header announces where libsndfile reads fewer (the file holds less), from the sizes
// its log tells; 0 when it announces no more than libsndfile reads, or only a placeholder.
int64_t frames_announced_in_log(SNDFILE* file, int32_t format, int nbr_chn);

// The frames an IMA or MS ADPCM file's data chunk holds in its blocks, as libsndfile counts them
// (every block whole, the last one too), or a GSM 6.10 file's in its whole blocks, told by its log;
// 0 when it does not tell.
int64_t frames_held_in_blocks(SNDFILE* file, int32_t format);

// The channels and the rate libsndfile told in its account of a header it read but refused, as
// it tells them of each container ("Channels : 2", "Channels / frame : 2", "Sample Rate : 44100",
// "Sample rate  : 44100.000"); 0 for what it did not tell.
void format_of_log(const char* log, int& nbr_chn, int& rate);

// Whether libsndfile's account of an open it refused as a format not recognised shows that it
// found no header it knows: only then does it take the format from the name's ending. A header it
// knows but cannot read (an AU header of an unknown encoding) is refused, whatever the name.
bool found_no_header(const char* log);

}  // namespace render
