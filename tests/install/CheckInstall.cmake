# Installs the build into a fresh prefix and checks that every file a desktop user and the
# package rely on is there, and nothing lands outside bin/ and share/.
#   cmake -DBUILD=<build dir> -DPREFIX=<scratch dir> -DWITH_WINDOW=ON|OFF -DAPP_ID=<id> -DVERSION=<v> -DRELEASE_DATE=<YYYY-MM-DD> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
  bin/knotenwerk-cli
  share/applications/${APP_ID}.desktop
  share/icons/hicolor/scalable/apps/${APP_ID}.svg
  share/icons/hicolor/48x48/apps/${APP_ID}.png
  share/icons/hicolor/128x128/apps/${APP_ID}.png
  share/icons/hicolor/256x256/apps/${APP_ID}.png
  share/metainfo/${APP_ID}.metainfo.xml
  share/man/man1/knotenwerk.1.gz
  share/man/man1/knotenwerk-cli.1.gz
  share/doc/knotenwerk/copyright
  share/doc/knotenwerk/changelog.gz
  share/doc/knotenwerk/THIRD-PARTY-NOTICES.txt
  share/doc/knotenwerk/examples/README.md
  share/doc/knotenwerk/examples/fuenf-arme.ini
  share/doc/knotenwerk/examples/sechs-arme.ini
  share/doc/knotenwerk/examples/t-kreuzung.ini
  share/doc/knotenwerk/examples/x-kreuzung.ini
  share/doc/knotenwerk/examples/y-gabelung.ini
  share/lintian/overrides/knotenwerk)
if(WITH_WINDOW)
  list(APPEND expected bin/knotenwerk)
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " got "${installed}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "installed:\n  ${got}\nexpected:\n  ${want}")
endif()
# The PNGs are the sizes their folders say.
foreach(size 48 128 256)
  file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 wh)
  math(EXPR want_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${want_hex}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  math(EXPR pad "8 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT wh STREQUAL "${zeros}${digits}${zeros}${digits}")
    message(FATAL_ERROR "PNG ${size}: width and height are ${wh}")
  endif()
endforeach()
# The installed batch tool runs and names the version and the licence.
execute_process(COMMAND "${PREFIX}/bin/knotenwerk-cli" --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
string(FIND "${version}" "knotenwerk-cli ${VERSION}\n" at)
string(FIND "${version}" "\nLizenz GPLv3+: GNU GPL Version 3 oder " licence)
if(NOT rc EQUAL 0 OR NOT at EQUAL 0 OR licence EQUAL -1)
  message(FATAL_ERROR "knotenwerk-cli --version: ${rc} '${version}'")
endif()
# The changelog is signed on the release day, in the form Debian's tools read
# ("Sun, 15 Jun 2014 00:00:00 +0000"; lintian checks the weekday).
file(READ "${BUILD}/packaging/changelog" changelog)
string(REGEX MATCH "\n -- [^\n]+>  (Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) 00:00:00 \\+0000\n$"
       signed "${changelog}")
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" released "${RELEASE_DATE}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR month_index "1${CMAKE_MATCH_2} - 101")
list(GET months ${month_index} month)
if(NOT signed OR NOT changelog MATCHES ", ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00")
  message(FATAL_ERROR "changelog not signed on ${RELEASE_DATE}:\n${changelog}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install tree complete")
