#pragma once

namespace velmora {

// Whether libmpv could be opened; the first call opens it (slow: it pulls in
// a few hundred libraries).
bool mpvLibraryLoaded();

// For tests only: the library name the loader opens instead of libmpv's, to
// be called before anything touches libmpv. The program never calls it, so
// nothing from outside chooses what the program loads.
void loadMpvLibraryForTests(const char* soname);

} // namespace velmora
