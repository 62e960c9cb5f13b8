# SPDX-License-Identifier: Apache-2.0
# A toolchain for another Debian architecture: Debian's cross compiler
# (g++-TRIPLET) and its sysroot /usr/TRIPLET, with qemu-user running what it
# builds, so that ctest runs the tests through it.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/DebianCross.cmake -DLOOSETYPE_ARCH=arm64 ...
# LOOSETYPE_ARCH is Debian's name for the architecture. Libraries are looked
# for in the sysroot alone; headers and CMake packages in it and on the host.
set(LOOSETYPE_ARCH "" CACHE STRING "Debian's name for the architecture to build for")
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOOSETYPE_ARCH)

# Each architecture: its GNU triplet, and its qemu-user program.
set(_arm64 aarch64-linux-gnu qemu-aarch64)
set(_armhf arm-linux-gnueabihf qemu-arm)
set(_i386 i686-linux-gnu qemu-i386)
set(_ppc64el powerpc64le-linux-gnu qemu-ppc64le)
set(_s390x s390x-linux-gnu qemu-s390x)
set(_riscv64 riscv64-linux-gnu qemu-riscv64)
if(NOT DEFINED _${LOOSETYPE_ARCH})
  message(FATAL_ERROR
          "LOOSETYPE_ARCH is '${LOOSETYPE_ARCH}': arm64, armhf, i386, ppc64el, s390x or riscv64")
endif()
list(GET _${LOOSETYPE_ARCH} 0 _triplet)
list(GET _${LOOSETYPE_ARCH} 1 _qemu)
string(REGEX REPLACE "-.*" "" _processor ${_triplet})
# Run as a script (cmake -DLOOSETYPE_ARCH=ARCH -P), it prints the qemu-user
# program, for other programs of the architecture.
if(CMAKE_SCRIPT_MODE_FILE)
  message(NOTICE ${_qemu})
  return()
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_processor})
set(CMAKE_CXX_COMPILER ${_triplet}-g++)
set(CMAKE_C_COMPILER ${_triplet}-gcc)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)

# The host's ld.so.cache names its own 32-bit x86 libraries, which the i386
# loader would take beside the sysroot's libc (threads then hang): the
# sysroot's are named first.
set(_environment)
if(LOOSETYPE_ARCH STREQUAL "i386")
  set(_environment -E LD_LIBRARY_PATH=/usr/${_triplet}/lib)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${_qemu} -L /usr/${_triplet} ${_environment})
