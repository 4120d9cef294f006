# End-to-end walks of the real installer from folders its code page may not spell, as built
# and as a copy whose manifest asks for UTF-8: under 1252, as on a Western Windows, and
# under 936, where a Korean or emoji folder is just as foreign.
foreach(row "1252;C.UTF-8" "936;zh_CN.UTF-8")
  list(GET row 0 code_page)
  list(GET row 1 locale)
  add_test(NAME e2e.code_pages_${code_page} COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/code_pages_test.py)
  set_tests_properties(e2e.code_pages_${code_page} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
    ENVIRONMENT "${E2E_ENV};QUORVEX_WINE_LOCALE=${locale};QUORVEX_SETUP_EXE=$<TARGET_FILE:QuorvexSetup>"
    RESOURCE_LOCK quorvex-prefix)
endforeach()
