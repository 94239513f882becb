# 64-bit Windows build of the same sources, for the Wine tests.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALVO_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
