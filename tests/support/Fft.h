// An in-place radix-2 FFT (the size a power of two) for the tests that measure spectra.
// Compiled in its own library at the build's optimisation: the tests' own files may be built
// without any, and the spectra of the golden tests are most of their time.
#pragma once

#include <complex>
#include <vector>

namespace testsupport {

void fft(std::vector<std::complex<double>>& a);

}  // namespace testsupport
