/*
 * Keeps a fixed array of buffer pointers, a channel count and an activity tag; the samples
 * themselves are not read or written here. Setters change the pointers or the count, and
 * is_valid() then tells whether the entries below the count are filled. Copies share the same
 * buffers, so the caller keeps those alive while a copy uses them.
 */
#include "lib/quarnel/dsp/AudioDataMultiChn.h"

namespace quarnel {
namespace dsp {

AudioDataMultiChn::AudioDataMultiChn()
: _chn()
, _nbr_chn(0)
, _activity(Activity_UNKNOWN)
{
}

AudioDataMultiChn::AudioDataMultiChn(int nbr_chn)
: _chn()
, _nbr_chn(nbr_chn)
, _activity(Activity_UNKNOWN)
{
}

AudioDataMultiChn::AudioDataMultiChn(const AudioDataMultiChn& other)
: _chn()
, _nbr_chn(other._nbr_chn)
, _activity(other._activity)
{
	// Entries at or past the other's count stay null, as _chn() has cleared the array.
	copy_chn_data(other);
}

AudioDataMultiChn& AudioDataMultiChn::operator=(const AudioDataMultiChn& other)
{
	_nbr_chn = other._nbr_chn;
	_activity = other._activity;
	copy_chn_data(other);

	return *this;
}

void AudioDataMultiChn::set_nbr_chn(int nbr_chn)
{
	// Newly added channels are nulled: going from 2 to 4 clears entries 2 and 3. Shrinking leaves
	// old pointers in place, but growing again clears them.
	for (int chn = _nbr_chn; chn < nbr_chn; ++chn) {
		_chn[chn] = nullptr;
	}
	_nbr_chn = nbr_chn;
}

int AudioDataMultiChn::get_nbr_chn() const
{
	return _nbr_chn;
}

void AudioDataMultiChn::set_all(int nbr_chn, float** chn_arr, int32_t offset)
{
	_nbr_chn = nbr_chn;
	for (int chn = 0; chn < nbr_chn; ++chn) {
		_chn[chn] = chn_arr[chn] + offset;
	}
}

void AudioDataMultiChn::set_chn(int chn, float* data)
{
	_chn[chn] = data;
}

void AudioDataMultiChn::set_chn_ro(int chn, const float* data)
{
	// Stored as writable; use_chn_ro() is the way to read it back.
	_chn[chn] = const_cast<float*>(data);
}

float* AudioDataMultiChn::use_chn(int chn) const
{
	return _chn[chn];
}

const float* AudioDataMultiChn::use_chn_ro(int chn) const
{
	return _chn[chn];
}

float* const* AudioDataMultiChn::use_chn_list() const
{
	return _chn;
}

const float* const* AudioDataMultiChn::use_chn_list_ro() const
{
	return _chn;
}

void AudioDataMultiChn::copy_chn_data(const AudioDataMultiChn& other)
{
	for (int chn = 0; chn < other._nbr_chn; ++chn) {
		_chn[chn] = other._chn[chn];
	}
}

bool AudioDataMultiChn::is_valid() const
{
	// With a count of 0 the answer is true.
	for (int chn = 0; chn < _nbr_chn; ++chn) {
		if (_chn[chn] == nullptr) {
			return false;
		}
	}
	return true;
}

AudioDataMultiChn::Activity AudioDataMultiChn::get_activity() const
{
	return _activity;
}

void AudioDataMultiChn::set_activity(Activity activity) const
{
	_activity = activity;
}

}  // namespace dsp
}  // namespace quarnel
