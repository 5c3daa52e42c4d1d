#!/usr/bin/env bash
# Makes the seeds of fuzz_audio_pipe (tests/fuzz/corpus/audio_pipe/): small files of real
# writers (sox, ffmpeg, lame, flac, opusenc, oggenc, mpg123), written to a file and to a pipe
# (where a writer that cannot go back leaves sizes open or as placeholders), and a few damaged
# by hand. 30 ms of audio at 8 kHz keeps each a few KB. Not run by CI: the seeds are kept in
# the repository. Rerun by hand: tests/fuzz/make_audio_pipe_corpus.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/audio_pipe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
cd "$work"

# The same bytes on every run: sox's dither and noise repeatable, ffmpeg's and the Ogg encoders'
# serial numbers and version tags fixed. Warnings of a length that a pipe leaves open are expected.
sox() { command sox -R -V1 "$@"; }
# Piped: the writer's output goes through a pipe, so it cannot seek back to its header.
piped() { "$@" | cat; }
# The source's length unknown to sox too: raw samples from a pipe.
sox_raw() { cat "$1" | sox -t raw -r 8000 -e signed -b 16 -c "$2" - "${@:3}"; }
ff() { ffmpeg -nostdin -v error -y "${@:1:$#-1}" -fflags +bitexact -flags:a +bitexact "${@: -1}"; }

sox -n -r 8000 -c 1 -b 16 m.wav synth 0.03 sine 300-3000 gain -3
sox -n -r 8000 -c 2 -b 16 s.wav synth 0.03 sine 300-3000 sine 700 gain -3
sox m.wav -t raw m.raw
sox s.wav -t raw s.raw
# MPEG encoders need a little more than 30 ms for a frame or two of audio.
sox -n -r 8000 -c 2 -b 16 s50.wav synth 0.05 sine 300-3000 sine 700 gain -3

# sox: WAV of every sample kind, AIFF, AIFC, AU, W64, CAF, FLAC; by name and through a pipe.
sox m.wav -b 8 "$out/sox_m_u8.wav"
sox s.wav "$out/sox_s_16.wav"
sox m.wav -b 24 "$out/sox_m_24_wavex.wav"
sox s.wav -b 32 "$out/sox_s_32_wavex.wav"
sox m.wav -e floating-point -b 32 "$out/sox_m_float.wav"
sox m.wav -e floating-point -b 64 "$out/sox_m_double.wav"
sox m.wav -e u-law "$out/sox_m_ulaw.wav"
sox s.wav -e a-law "$out/sox_s_alaw.wav"
sox m.wav -e ima-adpcm "$out/sox_m_ima_adpcm.wav"
sox s.wav -e ms-adpcm "$out/sox_s_ms_adpcm.wav"
sox m.wav -e gsm-full-rate "$out/sox_m_gsm.wav"
sox s.wav "$out/sox_s_16.aiff"
sox m.wav -b 24 "$out/sox_m_24.aiff"
sox m.wav -t aifc "$out/sox_m_16.aifc"
sox s.wav -t au "$out/sox_s_16.au"
sox m.wav -t au -e u-law "$out/sox_m_ulaw.au"
sox s.wav -t w64 "$out/sox_s_16.w64"
sox m.wav -t caf "$out/sox_m_16.caf"
sox s.wav -b 24 -t flac "$out/sox_s_24.flac"
sox_raw m.raw 1 -t wav - | cat > "$out/sox_pipe_m_16.wav"
sox_raw s.raw 2 -b 24 -t wav - | cat > "$out/sox_pipe_s_24_wavex.wav"
sox_raw m.raw 1 -e floating-point -b 32 -t wav - | cat > "$out/sox_pipe_m_float.wav"
sox_raw s.raw 2 -t aiff - | cat > "$out/sox_pipe_s_16.aiff"
sox_raw m.raw 1 -t aifc - | cat > "$out/sox_pipe_m_16.aifc"
sox_raw m.raw 1 -t au - | cat > "$out/sox_pipe_m_16.au"
sox_raw s.raw 2 -t w64 - | cat > "$out/sox_pipe_s_16.w64"
sox_raw m.raw 1 -t caf - | cat > "$out/sox_pipe_m_16.caf"
sox_raw s.raw 2 -t flac - | cat > "$out/sox_pipe_s_16.flac"

# ffmpeg: WAV, RF64, W64, CAF (ALAC too), AIFF, AIFC, AU, FLAC, Ogg, Opus, MP3; by name and
# through a pipe.
ff -i m.wav -c:a pcm_u8 "$out/ffmpeg_m_u8.wav"
ff -i s.wav -c:a pcm_s24le "$out/ffmpeg_s_24.wav"
ff -i m.wav -c:a pcm_mulaw "$out/ffmpeg_m_ulaw.wav"
ff -i m.wav -c:a adpcm_ima_wav "$out/ffmpeg_m_ima_adpcm.wav"
ff -i s.wav -c:a adpcm_ms "$out/ffmpeg_s_ms_adpcm.wav"
ff -i s.wav -rf64 always -f wav "$out/ffmpeg_s_16.rf64"
ff -i m.wav -c:a pcm_f32le -rf64 always -f wav "$out/ffmpeg_m_float.rf64"
ff -i s.wav -f w64 "$out/ffmpeg_s_16.w64"
ff -i m.wav -f caf "$out/ffmpeg_m_16.caf"
ff -i s.wav -c:a alac -f caf "$out/ffmpeg_s_alac.caf"
ff -i s.wav "$out/ffmpeg_s_16.aiff"
ff -i m.wav -c:a pcm_f32be -f aiff "$out/ffmpeg_m_float.aifc"
ff -i m.wav -c:a pcm_alaw -f aiff "$out/ffmpeg_m_alaw.aifc"
ff -i s.wav -f au "$out/ffmpeg_s_16.au"
ff -i m.wav -c:a flac "$out/ffmpeg_m_16.flac"
ff -i s.wav -c:a libvorbis -q:a 0 "$out/ffmpeg_s_vorbis.ogg"
ff -i m.wav -c:a libopus -b:a 6k "$out/ffmpeg_m.opus"
ff -i s50.wav -c:a libmp3lame -b:a 16k "$out/ffmpeg_s_id3_xing.mp3"
piped ff -i s.wav -f wav - > "$out/ffmpeg_pipe_s_16.wav"
piped ff -i m.wav -c:a pcm_f32le -f wav - > "$out/ffmpeg_pipe_m_float.wav"
piped ff -i s.wav -rf64 always -f wav - > "$out/ffmpeg_pipe_s_16.rf64"
piped ff -i m.wav -f w64 - > "$out/ffmpeg_pipe_m_16.w64"
piped ff -i s.wav -f caf - > "$out/ffmpeg_pipe_s_16.caf"
piped ff -i m.wav -f aiff - > "$out/ffmpeg_pipe_m_16.aiff"
piped ff -i s.wav -f au - > "$out/ffmpeg_pipe_s_16.au"
piped ff -i m.wav -f flac - > "$out/ffmpeg_pipe_m_16.flac"
piped ff -i s50.wav -c:a libmp3lame -b:a 16k -f mp3 - > "$out/ffmpeg_pipe_s_id3.mp3"

# lame: MPEG 2.5 at 8 kHz, with and without its Info frame and ID3 tags; to a pipe its Info frame
# keeps the sizes it could not fill in.
lame --quiet -b 8 m.wav "$out/lame_m_info.mp3"
lame --quiet -b 8 -t m.wav "$out/lame_m_noinfo.mp3"
lame --quiet -V 9 s50.wav "$out/lame_s_vbr_xing.mp3"
lame --quiet -b 16 --add-id3v2 --tt seed --ta vortigan s50.wav "$out/lame_s_id3v2_id3v1.mp3"
lame --quiet -b 8 --id3v2-only --tt seed m.wav "$out/lame_m_id3v2.mp3"
lame --quiet -b 8 m.wav - | cat > "$out/lame_pipe_m.mp3"
# mpg123 decodes to WAV: by name, and through a pipe.
mpg123 -q -w "$out/mpg123_m_16.wav" "$out/lame_m_info.mp3"
mpg123 -q -w - "$out/lame_m_noinfo.mp3" | cat > "$out/mpg123_pipe_m_16.wav"

# flac: 8, 16 and 24 bits; through a pipe with its length unknown (a total of 0).
flac --silent -o "$out/flac_s_16.flac" s.wav
sox m.wav -b 8 m8.wav && flac --silent -o "$out/flac_m_8.flac" m8.wav
sox s.wav -b 24 s24.wav && flac --silent -o "$out/flac_s_24.flac" s24.wav
cat m.raw | flac --silent --force-raw-format --endian=little --sign=signed --channels=1 --bps=16 \
  --sample-rate=8000 -c - | cat > "$out/flac_pipe_m_16.flac"

# opusenc and oggenc.
opusenc --quiet --serial 1 --bitrate 6 m.wav "$out/opusenc_m.opus"
cat s.wav | opusenc --quiet --serial 1 --bitrate 6 - - | cat > "$out/opusenc_pipe_s.opus"
oggenc --quiet -s 1 -q -1 -o "$out/oggenc_m.ogg" m.wav
cat s.wav | oggenc --quiet -s 1 -q -1 -o - - | cat > "$out/oggenc_pipe_s.ogg"

# By hand: files cut short, ID3 tags before a WAV and an AIFF file, an ID3 tag longer than
# the file, an MPEG Info frame followed by no audio.
id3_head() {  # an ID3v2.3 tag's head for a body of $1 bytes, its size in 7-bit bytes
	local n=$1
	printf 'ID3\x03\x00\x00'
	printf "\\x$(printf %02x $(((n >> 21) & 127)))\\x$(printf %02x $(((n >> 14) & 127)))"
	printf "\\x$(printf %02x $(((n >> 7) & 127)))\\x$(printf %02x $((n & 127)))"
}
id3() { id3_head "$1"; head -c "$1" /dev/zero; }  # a tag of $1 bytes of padding
cut_to() { head -c "$2" "$out/$1"; }
cut_to sox_s_16.wav 700 > "$out/hand_cut_s_16.wav"
cut_to sox_s_16.aiff 600 > "$out/hand_cut_s_16.aiff"
cut_to flac_s_16.flac 900 > "$out/hand_cut_s_16.flac"
cut_to lame_m_info.mp3 300 > "$out/hand_cut_m.mp3"
cut_to ffmpeg_s_16.w64 500 > "$out/hand_cut_s_16.w64"
cut_to sox_m_16.caf 4400 > "$out/hand_cut_m_16.caf"
{ id3 64; cat "$out/sox_m_u8.wav"; } > "$out/hand_id3_before.wav"
{ id3 200; cat "$out/sox_s_16.aiff"; } > "$out/hand_id3_before.aiff"
{ id3_head 100000; head -c 64 /dev/zero; cat "$out/lame_m_noinfo.mp3"; } > "$out/hand_id3_longer_than_file.mp3"
{ id3 20; cut_to lame_m_info.mp3 200; sox -n -r 8000 -b 8 -t raw - synth 0.0375 whitenoise; } > "$out/hand_info_then_garbage.mp3"
ls -l "$out" | tail -n +2 | wc -l
du -sb "$out"
