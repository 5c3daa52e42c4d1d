// Draws every picture of the editor's picture table and its font into a folder as "apic2"
// resources named <name>.apic, the layout of the plug-in bundle's Contents/Resources/apic2.
//   artgen <output-folder> <dejavu-folder>
#include "ApicWriter.h"
#include "Art.h"
#include "Canvas.h"

#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"

#include <dirent.h>

#include <cstdio>
#include <set>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: artgen output-folder dejavu-folder\n");
		return 2;
	}
	const std::string dir = argv[1];
	if (!artgen::load_faces(argv[2])) {
		std::fprintf(stderr, "artgen: cannot read the DejaVu faces in %s\n", argv[2]);
		return 1;
	}
	try {
		// Pictures left from an older table would be loaded by nobody and mislead whoever looks.
		std::set<std::string> wanted;
		for (const GuiPicRef& r : GuiPicTable::_pic_ref_arr) wanted.insert(std::string(r.name) + ".apic");
		for (const char* f : GuiPicTable::_font_name_arr) wanted.insert(std::string(f) + ".apic");
		if (DIR* d = opendir(dir.c_str())) {
			while (const dirent* e = readdir(d)) {
				const std::string n = e->d_name;
				if (n.size() > 5 && n.compare(n.size() - 5, 5, ".apic") == 0 && wanted.count(n) == 0)
					std::remove((dir + "/" + n).c_str());
			}
			closedir(d);
		}
		for (int s = 0; s < GuiPicTable::NBR_SERIES; ++s) {
			const GuiPicSeries& series = GuiPicTable::_series_arr[s];
			const GuiPicIdentity::Place m = GuiPicIdentity::get_place(s);
			for (int f = 0; f < series.nbr_frames; ++f) {
				const artgen::Picture p = artgen::draw_picture(s, f);
				const std::string path = dir + "/" + GuiPicTable::_pic_ref_arr[series.first + f].name + ".apic";
				if (!artgen::write_file(path, artgen::make_apic(p.img, p.fmt, m.x, m.y))) {
					std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
					return 1;
				}
			}
		}
		const std::string font = dir + "/" + GuiPicTable::_font_name_arr[0] + ".apic";
		if (!artgen::write_file(font, artgen::make_apic_mask(artgen::draw_font()))) {
			std::fprintf(stderr, "artgen: cannot write %s\n", font.c_str());
			return 1;
		}
	} catch (const std::exception& e) {
		std::fprintf(stderr, "%s\n", e.what());
		return 1;
	}
	return 0;
}
