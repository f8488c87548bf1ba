# The Windows package (cpack -G ZIP): lapscope.exe, the README, the Windows
# notes and the manual as plain text, with the copyright, in one folder
# lapscope-<version>-win64. Text files are UTF-8 (no byte order mark) with
# CR LF line ends, as Notepad and `type` show them.
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "The zip's manual is made by groff (scripts/install-packages windows)")
endif()
set(text_dir ${PROJECT_BINARY_DIR}/package-text)
file(MAKE_DIRECTORY ${text_dir})
# The manual as plain UTF-8 text with CR LF (cmake/manual_text.sh); the
# other files as they are, each line ending in CR LF.
add_custom_command(OUTPUT ${text_dir}/LAPSCOPE.TXT
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/manual_text.sh ${GROFF} ${PROJECT_SOURCE_DIR}/docs/lapscope.1
          ${text_dir}/LAPSCOPE.TXT
  DEPENDS docs/lapscope.1 cmake/manual_text.sh VERBATIM)
set(package_texts ${text_dir}/LAPSCOPE.TXT)
foreach(doc README.md docs/WINDOWS.md docs/package/copyright)
  get_filename_component(name ${doc} NAME_WE)
  string(TOUPPER ${name} name)
  add_custom_command(OUTPUT ${text_dir}/${name}.TXT
    COMMAND sh -c "sed 's/$/\\r/' \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/${doc} ${text_dir}/${name}.TXT
    DEPENDS ${doc} VERBATIM)
  list(APPEND package_texts ${text_dir}/${name}.TXT)
endforeach()
add_custom_target(lapscope_package_texts ALL DEPENDS ${package_texts})
install(FILES ${package_texts} DESTINATION .)

set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_NAME "lapscope")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_SYSTEM_NAME "win64")
set(CPACK_PACKAGE_FILE_NAME "lapscope-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(LAPSCOPE_TESTS)
  add_test(NAME windows_package COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/check_zip.sh ${PROJECT_BINARY_DIR} ${CMAKE_OBJDUMP})
  set_tests_properties(windows_package PROPERTIES TIMEOUT 120 LABELS package)
endif()
