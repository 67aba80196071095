# Cross-builds korvale.exe for 64-bit Windows with Debian's MinGW-w64 (the
# posix thread model, for std::thread and std::mutex).
#   cmake --preset windows   (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORVALE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVALE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVALE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVALE_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVALE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# korvale.exe links zlib in (the DLL would have to ship beside it).
set(ZLIB_USE_STATIC_LIBS ON)
# Test programs run under wine when it is there.
find_program(KORVALE_WINE wine)
if(KORVALE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVALE_WINE})
endif()
