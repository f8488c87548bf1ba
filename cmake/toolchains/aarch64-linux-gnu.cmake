# Debian's cross tool chain for
# aarch64-linux-gnu (g++-aarch64-linux-gnu), with the target's
# libraries from Debian's multiarch packages (dpkg --add-architecture), and
# its programs run by qemu-user-static: scripts/install-packages cross puts
# all of it on the machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Without a library prefix (-L), which would move every absolute path a
# program opens, "/" too: every program of the build is linked statically.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
