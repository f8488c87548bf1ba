# Debian's cross tool chain for the triplet a toolchain file beside this one
# names (g++-<triplet>), with the target's libraries from Debian's multiarch
# packages (dpkg --add-architecture), and its programs run by
# qemu-user-static: scripts/install-packages cross puts all of it on the
# machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${LAPSCOPE_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${LAPSCOPE_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${LAPSCOPE_CROSS_TRIPLET})
# Without a library prefix (-L), which would move every absolute path a
# program opens, "/" too: every program of the build is linked statically.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${LAPSCOPE_CROSS_QEMU}-static)
