// The shared library is the static library linked whole (SDK/CMakeLists.txt);
// CMake wants a source of its own for the target, and this is it.
