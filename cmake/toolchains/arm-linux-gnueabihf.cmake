# Debian's cross tool chain for
# arm-linux-gnueabihf (g++-arm-linux-gnueabihf), with the target's
# libraries from Debian's multiarch packages (dpkg --add-architecture), and
# its programs run by qemu-user-static: scripts/install-packages cross puts
# all of it on the machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# Without a library prefix (-L), which would move every absolute path a
# program opens, "/" too: every program of the build is linked statically.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
