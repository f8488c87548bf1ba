# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE).
#
# A Depends that the build set empty on purpose (the static program's) is
# what the package should have: CPack's status note that it is "not set, the
# package will have no dependencies" would only read like a fault. Its
# status notes are left out then; its warnings and errors still show.
if(DEFINED CPACK_DEBIAN_PACKAGE_DEPENDS AND CPACK_DEBIAN_PACKAGE_DEPENDS STREQUAL "")
  set(CMAKE_MESSAGE_LOG_LEVEL NOTICE)
endif()
