# s390x, big-endian: Debian's cross tool chain.
set(LAPSCOPE_CROSS_TRIPLET s390x-linux-gnu)
set(LAPSCOPE_CROSS_PROCESSOR s390x)
set(LAPSCOPE_CROSS_QEMU s390x)
# The Debian architecture of its package (cpack -G DEB).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
