# arm64 (64-bit Raspberry Pi OS and others): Debian's cross tool chain.
set(LAPSCOPE_CROSS_TRIPLET aarch64-linux-gnu)
set(LAPSCOPE_CROSS_PROCESSOR aarch64)
set(LAPSCOPE_CROSS_QEMU aarch64)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
