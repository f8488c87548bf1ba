# Debian's cross tool chain for
# s390x-linux-gnu (g++-s390x-linux-gnu), with the target's
# libraries from Debian's multiarch packages (dpkg --add-architecture), and
# its programs run by qemu-user-static: scripts/install-packages cross puts
# all of it on the machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
# Without a library prefix (-L), which would move every absolute path a
# program opens, "/" too: every program of the build is linked statically.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
