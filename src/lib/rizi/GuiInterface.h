// The editor object as the host adapter and the audio object see it. Every operation runs on
// the host's main thread: changes made on the audio thread reach the editor through the host
// adapter's deferred updates, never by a direct call.
#pragma once

namespace rizi {

class BankManager;
class DspInterface;
class HostGuiInterface;

class GuiInterface {
public:
	virtual ~GuiInterface() = default;

	virtual void init() = 0;
	// The editor builds its controls here.
	virtual void set_default_state() = 0;
	virtual void restore() = 0;
	virtual HostGuiInterface* get_host() const = 0;
	virtual void set_host(HostGuiInterface& host) = 0;
	virtual DspInterface* get_dsp() const = 0;
	virtual void set_dsp(DspInterface& dsp) = 0;
	// The toolkit window the editor draws into.
	virtual void set_msg_mgr_ptr(void* msg_mgr_ptr) = 0;
	virtual void* get_msg_mgr_ptr() const = 0;
	virtual void get_max_window_size(int& width, int& height) const = 0;
	virtual void get_window_size(int& width, int& height) const = 0;
	virtual void open(void* host_window_ptr) = 0;
	virtual void close() = 0;
	// Shows a value that changed elsewhere.
	virtual void set_param(int index, float val_norm, int priority) = 0;
	virtual void set_hidden_param(int index, float val_norm) = 0;
	virtual void update_bank(const BankManager& bank) = 0;
	virtual void set_tempo(float bpm) = 0;
	// state 0: no highlight; 1 and 2: the host's two highlight kinds.
	virtual void set_control_top_layer_pic(int index, int state) = 0;
};

}  // namespace rizi
