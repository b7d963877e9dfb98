# Linux on 32-bit x86 with the host's GCC and Debian's g++-multilib: scripts/windows-test.sh
# builds `bench` with it to check the 32-bit code under qemu-i386 on a machine whose kernel
# starts no 32-bit program, where the 32-bit Windows exes cannot run under wine. Linked
# statically, so that qemu needs no 32-bit C library beside it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
