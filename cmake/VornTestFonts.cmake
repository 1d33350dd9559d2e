# The fonts the tests see. scripts/setup installs the programs' fonts: a face
# metric-compatible with Arial (Debian's fonts-liberation), which the windows
# name, and DejaVu, the desktop's face. Every test runs with a fontconfig of
# its own (FONTCONFIG_FILE) that offers these and no other font of the
# machine, so that a window test sees on a developer's machine and in CI what
# a fresh machine shows the user. The windows' texts must also stand whole
# where Arial resolves to a wider face: the window tests that measure texts
# run once more with DejaVu alone (vorn_test_with_dejavu_only).
#
# Sets VORN_TEST_FONTS_ENVIRONMENT, for the ENVIRONMENT of every test.

find_path(VORN_LIBERATION_FONTS_DIR LiberationSans-Regular.ttf
          PATHS /usr/share/fonts/truetype/liberation NO_DEFAULT_PATH
          DOC "The folder of the Liberation fonts (Debian's fonts-liberation)")
find_path(VORN_DEJAVU_FONTS_DIR DejaVuSans.ttf
          PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH
          DOC "The folder of the DejaVu fonts (Debian's fonts-dejavu-core)")
foreach(vorn_fonts IN ITEMS VORN_LIBERATION_FONTS_DIR VORN_DEJAVU_FONTS_DIR)
    if(NOT ${vorn_fonts})
        message(WARNING "${vorn_fonts}: not found; scripts/setup installs the fonts the window tests are drawn with")
    endif()
endforeach()

# The font files of the packages scripts/setup installs, as file name
# patterns; a folder not found offers none.
set(VORN_LIBERATION_FONTS "")
if(VORN_LIBERATION_FONTS_DIR)
    set(VORN_LIBERATION_FONTS "${VORN_LIBERATION_FONTS_DIR}/Liberation*.ttf")
endif()
set(VORN_DEJAVU_FONTS "")
if(VORN_DEJAVU_FONTS_DIR)
    foreach(face IN ITEMS DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold DejaVuSerif DejaVuSerif-Bold)
        list(APPEND VORN_DEJAVU_FONTS "${VORN_DEJAVU_FONTS_DIR}/${face}.ttf")
    endforeach()
endif()

# Makes one fontconfig file of the tests under build/test-fonts that offers
# the font files given (file name patterns) and no others.
function(vorn_test_fonts_file file what)
    set(VORN_TEST_FONTS_WHAT "${what}")
    set(VORN_TEST_FONTS_DIRS "")
    set(VORN_TEST_FONTS_FILES "")
    set(folders "")
    foreach(font IN LISTS ARGN)
        get_filename_component(folder "${font}" DIRECTORY)
        if(NOT folder IN_LIST folders)
            list(APPEND folders "${folder}")
            string(APPEND VORN_TEST_FONTS_DIRS "  <dir>${folder}</dir>\n")
        endif()
        string(APPEND VORN_TEST_FONTS_FILES "      <glob>${font}</glob>\n")
    endforeach()
    set(VORN_TEST_FONTS_CACHE "${CMAKE_BINARY_DIR}/test-fonts/cache")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/TestFonts.conf.in" "${CMAKE_BINARY_DIR}/test-fonts/${file}" @ONLY)
endfunction()

vorn_test_fonts_file(fonts.conf "the fonts scripts/setup installs (Liberation, DejaVu)"
                     ${VORN_LIBERATION_FONTS} ${VORN_DEJAVU_FONTS})
vorn_test_fonts_file(dejavu-only.conf "DejaVu alone, the face a machine without the Arial stand-in gives"
                     ${VORN_DEJAVU_FONTS})
set(VORN_TEST_FONTS_ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test-fonts/fonts.conf")

# vorn_test_with_dejavu_only(<test name> <test binary target> <gtest filter>)
# Runs the window tests the filter names with DejaVu as the only font.
function(vorn_test_with_dejavu_only name target filter)
    add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
                         "FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test-fonts/dejavu-only.conf")
endfunction()
