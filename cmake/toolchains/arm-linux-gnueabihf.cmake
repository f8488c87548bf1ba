# armhf (32-bit Raspberry Pi OS): Debian's cross tool chain.
set(LAPSCOPE_CROSS_TRIPLET arm-linux-gnueabihf)
set(LAPSCOPE_CROSS_PROCESSOR arm)
set(LAPSCOPE_CROSS_QEMU arm)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
