// vortigan-render's entry: the standard streams and the signal handlers set up, the command line
// read, then the render (Renderer.cpp); an error nothing else caught is told here.
#include "tools/render/StandardStreams.h"
#include "tools/render/HostSession.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"
#include "lib/sys/SafeFile.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
	// Before any file is opened: none may take the place of a closed standard stream.
	render::open_closed_standard_streams();
	// Before anything is written: a signal must not leave a temporary file behind.
	sys::install_cleanup_handlers();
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
	if (opt._version) {
		std::fputs(render::version_line("vortigan-render").c_str(), stdout);
		return 0;
	}
	try {
		return render::run_render(opt);
	} catch (const std::bad_alloc&) {
		std::fprintf(stderr, "vortigan-render: out of memory\n");
	} catch (const std::exception& e) {
		std::fprintf(stderr, "vortigan-render: unexpected failure (%s)\n", e.what());
	} catch (...) {
		std::fprintf(stderr, "vortigan-render: unexpected failure\n");
	}
	return 1;
}
