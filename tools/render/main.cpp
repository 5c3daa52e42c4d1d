#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
	render::RenderOptions opt;
	const std::string err = render::parse_options(opt, argc, argv);
	if (!err.empty()) {
		std::fprintf(stderr, "vortigan-render: %s\n\n%s", err.c_str(), render::usage_text());
		return 2;
	}
	if (opt._help) {
		std::fputs(render::usage_text(), stdout);
		return 0;
	}
	try {
		return render::run_render(opt);
	} catch (const std::exception& e) {
		std::fprintf(stderr, "vortigan-render: %s\n", e.what());
	} catch (...) {
		std::fprintf(stderr, "vortigan-render: unknown failure\n");
	}
	return 1;
}
