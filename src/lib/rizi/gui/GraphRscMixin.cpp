/*
 * Loads an editor's pictures and fonts through the toolkit's factories and serves them by index.
 * Names go through a map shared by the whole process, which yields a row that is then looked up in
 * this instance's own pictures. Loading must therefore come before any lookup by name.
 */
#include "lib/rizi/gui/GraphRscMixin.h"

#include "lib/reviru/FontFactory.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/PicDataFactory.h"
#include "lib/reviru/PicDataInterface.h"

#include <algorithm>

namespace rizi {

GraphRscMixin::GraphRscMixin() = default;

GraphRscMixin::~GraphRscMixin() = default;

int GraphRscMixin::graph_rsc_load_pic(const GraphRscMixinPicRef* ref_arr, int n)
{
	const size_t len = size_t(std::max(n, 0));
	_pic_data_arr.resize(len);
	_pic_arr.resize(len);
	if (n < 1) {
		return 0;
	}
	PicRefMap& map = use_pic_ref_map();
	reviru::PicDataFactory& factory = reviru::PicDataFactory::get_instance();
	for (int i = 0; i < n; ++i) {
		const GraphRscMixinPicRef& ref = ref_arr[i];
		basic::SharedPtr<reviru::PicDataInterface> data(factory.create(ref._name));
		if (!data.is_valid()) {
			return -1;
		}
		// The shared pointer is kept beside the picture, which is given only a reference to the
		// data.
		_pic_data_arr[size_t(i)] = data;
		reviru::Picture& pic = _pic_arr[size_t(i)];
		pic.set_data(*data);
		pic.set_hot(reviru::Coord2D(ref._hot_x, ref._hot_y));
		// A name that occurs again, in this table or a later one, takes the newest row.
		map[ref._name] = i;
	}
	return 0;
}

int GraphRscMixin::graph_rsc_load_font(char const** name_arr, int n)
{
	_font_arr.resize(size_t(std::max(n, 0)));
	reviru::FontFactory& factory = reviru::FontFactory::get_instance();
	for (int i = 0; i < n; ++i) {
		basic::SharedPtr<const reviru::FontInterface> font(factory.create(name_arr[i]));
		if (!font.is_valid()) {
			return -1;
		}
		_font_arr[size_t(i)] = font;
	}
	return 0;
}

const reviru::Picture& GraphRscMixin::get_pic(long index) const
{
	// Static, so the returned reference stays valid after the call.
	static const reviru::Picture empty_pic;
	if (index < 0 || index >= long(_pic_arr.size())) {
		return empty_pic;
	}
	return _pic_arr[size_t(index)];
}

const reviru::Picture& GraphRscMixin::get_pic(const char* name_0) const
{
	return get_pic(get_pic_index(name_0));
}

long GraphRscMixin::get_pic_index(const char* name_0) const
{
	// Building the map's std::string key from a null pointer would be undefined.
	if (name_0 == nullptr) {
		return -1;
	}
	const PicRefMap& map = use_pic_ref_map();
	const auto it = map.find(name_0);
	return (it != map.end()) ? it->second : -1;
}

const reviru::FontInterface* GraphRscMixin::get_font(long index) const
{
	// The test also covers the -1 that a failed search may hand on.
	if (index < 0 || index >= long(_font_arr.size())) {
		return nullptr;
	}
	return _font_arr[size_t(index)].get();
}

GraphRscMixin::PicRefMap& GraphRscMixin::use_pic_ref_map()
{
	static PicRefMap map;
	return map;
}

}  // namespace rizi
