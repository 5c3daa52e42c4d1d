// One block of multi-channel audio as a list of per-channel buffer pointers.
//
// Owns no sample memory. At most MAX_NBR_CHN channels; nothing checks the count or a
// channel index, the caller keeps them in range.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {

class AudioDataMultiChn {
public:
	enum { MAX_NBR_CHN = 32 };

	// A tag the object keeps for its user.
	enum Activity {
		Activity_UNKNOWN = 0,
		Activity_SILENT,
		Activity_ACTIVE
	};

	AudioDataMultiChn();
	explicit AudioDataMultiChn(int nbr_chn);
	AudioDataMultiChn(const AudioDataMultiChn& other);
	virtual ~AudioDataMultiChn() = default;

	AudioDataMultiChn& operator=(const AudioDataMultiChn& other);

	void set_nbr_chn(int nbr_chn);
	int get_nbr_chn() const;

	// Channel i becomes chn_arr[i] + offset (in samples), for i < nbr_chn.
	void set_all(int nbr_chn, float** chn_arr, int32_t offset);

	void set_chn(int chn, float* data);
	void set_chn_ro(int chn, const float* data);
	float* use_chn(int chn) const;
	const float* use_chn_ro(int chn) const;
	float* const* use_chn_list() const;
	const float* const* use_chn_list_ro() const;

	// Copies the other's channel pointers below its count; count and activity stay.
	void copy_chn_data(const AudioDataMultiChn& other);

	// True when every channel in use has a buffer.
	bool is_valid() const;

	Activity get_activity() const;
	void set_activity(Activity activity) const;

private:
	float* _chn[MAX_NBR_CHN];
	int _nbr_chn;
	mutable Activity _activity;
};

}  // namespace dsp
}  // namespace quarnel
