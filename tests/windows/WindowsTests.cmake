# The Windows tests (`ctest -L windows`) run under Wine, ctest's emulator for the cross-built programs,
# in a Wine prefix of their own that the run's first test makes and its last removes. Without a display
# each Wine program runs under a virtual X server of its own (scripts/wine-run.sh).
set(TARN_TEST_WINEPREFIX ${CMAKE_BINARY_DIR}/tests/windows/work/prefix)
set(TARN_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${TARN_TEST_WINEPREFIX})

add_test(NAME Windows.MakePrefix
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh make ${TARN_TEST_WINEPREFIX})
add_test(NAME Windows.EndPrefix
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh end ${TARN_TEST_WINEPREFIX})
set_tests_properties(Windows.MakePrefix PROPERTIES LABELS windows FIXTURES_SETUP wine_prefix TIMEOUT 300)
set_tests_properties(Windows.EndPrefix PROPERTIES LABELS windows FIXTURES_CLEANUP wine_prefix TIMEOUT 60)

# A test program run whole under Wine. The programs that move the user's folders for a test take turns.
function(tarn_add_windows_test target)
  add_test(NAME Windows.${target} COMMAND ${target} ${ARGN})
  set_tests_properties(Windows.${target} PROPERTIES
    LABELS windows
    FIXTURES_REQUIRED wine_prefix
    RESOURCE_LOCK windows_user_folders
    ENVIRONMENT "TARN_WINEPREFIX=${TARN_TEST_WINEPREFIX}"
    TIMEOUT 900)
endfunction()
