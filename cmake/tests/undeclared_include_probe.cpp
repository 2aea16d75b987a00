// Compiled only by the build test that expects it to fail; see CMakeLists.txt.
#include "zavel-syntax/src/lib.hpp"

#include "green_tree/src/green.hpp"
