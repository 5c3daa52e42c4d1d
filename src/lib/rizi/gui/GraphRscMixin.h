// The pictures and fonts of an editor, loaded once from the bundle's "apic2" resources, then
// reached by table row or by name (pictures) and by list position (fonts). A picture's row is
// its position in the table, so frame sequences named "base00", "base01"... are found by
// looking the first frame up by name and adding to its index.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/reviru/Picture.h"

#include <map>
#include <string>
#include <vector>

namespace reviru {
class FontInterface;
class PicDataInterface;
}  // namespace reviru

namespace rizi {

// One row of a picture table.
struct GraphRscMixinPicRef {
	char const* _name;
	int _hot_x;
	int _hot_y;
};

class GraphRscMixin {
public:
	GraphRscMixin();
	// Out of line, where the picture and font types are complete.
	virtual ~GraphRscMixin();
	GraphRscMixin(const GraphRscMixin&) = delete;
	GraphRscMixin& operator=(const GraphRscMixin&) = delete;

	// 0 when all n pictures loaded, -1 when the factory gave none for a row (the rows before it
	// stay loaded). The factory's exceptions (unreadable or refused resources) pass through.
	int graph_rsc_load_pic(const GraphRscMixinPicRef* ref_arr, int n);
	// 0 when all n fonts loaded, -1 when the factory gave none.
	int graph_rsc_load_font(char const** name_arr, int n);

	// A row outside the table, or a name never loaded, gives an empty picture.
	const reviru::Picture& get_pic(long index) const;
	const reviru::Picture& get_pic(const char* name_0) const;
	// The row of the name in the picture table loaded last with it; -1 when never loaded.
	long get_pic_index(const char* name_0) const;
	// Null outside the font list.
	const reviru::FontInterface* get_font(long index) const;

	long get_nbr_pic() const { return long(_pic_arr.size()); }
	long get_nbr_font() const { return long(_font_arr.size()); }

private:
	typedef std::map<std::string, long> PicRefMap;

	// Shared by every instance of the process: editors load the same table one after the other.
	static PicRefMap& use_pic_ref_map();

	// Destroyed last to first: fonts, pictures, then the picture data they show.
	std::vector<basic::SharedPtr<reviru::PicDataInterface>> _pic_data_arr;
	std::vector<reviru::Picture> _pic_arr;
	std::vector<basic::SharedPtr<const reviru::FontInterface>> _font_arr;
};

}  // namespace rizi
