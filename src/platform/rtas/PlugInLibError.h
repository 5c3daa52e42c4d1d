// The plug-in library's own error. It is not a std::exception: code that catches only standard
// exceptions lets it pass to the library, whose host entries turn it into an error result.
#pragma once

#include "platform/rtas/PlugInLibTypes.h"

class CPlugInLibError {
public:
	CPlugInLibError(ComponentResult code, const char* reason)
	: _code(code)
	, _reason(reason)
	{}

	ComponentResult GetErrorCode() const { return _code; }
	// A static text; never null.
	const char* GetReason() const { return _reason; }

private:
	ComponentResult _code;
	const char* _reason;
};
