// How knob and spin drags read the mouse, a per-user preference shared by every editor of the
// process. Enhanced mode (0) hides the cursor during a drag, reads relative motion and puts
// the cursor back at the end; compatible mode (1) leaves the cursor visible and reads
// absolute positions. Stored as the decimal text of the value "MouseCompatibility" under the
// key path (default "Quarnel") of the per-user key store.
//
// Editor thread only; not locked.
#pragma once

#include <string>

namespace reviru {

class PersistentMouseSettings {
public:
	enum MouseBehaviour : int {
		MouseBehaviour_ENHANCED = 0,
		MouseBehaviour_COMPATIBLE = 1
	};

	static PersistentMouseSettings& get_instance();

	void set_base_path(const char* path);
	const std::string& get_base_path() const { return _base_path; }
	// Reads the store on the first call only.
	int get_mouse_behaviour();
	// Reads the store again.
	int update_mouse_behaviour();
	// Stores it in memory and in the key store (a failed write is not reported).
	void set_mouse_behaviour(MouseBehaviour behaviour);
	// A missing, unreadable or invalid stored value becomes 0 and is written back.
	void fetch_mouse_behavior();

private:
	PersistentMouseSettings() = default;
	PersistentMouseSettings(const PersistentMouseSettings&) = delete;
	PersistentMouseSettings& operator=(const PersistentMouseSettings&) = delete;

	std::string _base_path = "Quarnel";
	// -1 until the store has been read.
	int _mouse_behaviour = -1;
};

}  // namespace reviru
