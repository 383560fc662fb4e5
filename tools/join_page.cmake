# Joins the page's source (page/) into the one document the host serves, dist/app.html:
#   cmake [-DPAGE=<folder>] [-DOUTPUT=<file>] [-DSTAMP=<file>] -P tools/join_page.cmake
#
# page/app.html is the frame: the head, the markup of the seven pages and, in its script element,
# the contents block. The style sheet (page/style.css) goes inside the frame's style element; the
# script parts go inside its script element, after the contents block, in the order that block
# lists them, with a blank line between two parts. The contents block is thus the join's own
# table: a part the block lists that is missing, or a file in page/ the block does not list, stops
# the join.
#
# Why a CMake script: the release build has CMake and nothing else of the web's tools, and the page
# suite, which must not need a compiler, can run it too (tests/page/harness.mjs does); one rule,
# written once, for both. The document is written only when its bytes change, and through a rename,
# so two builds and a test run joining at once never leave a half-written file and an unchanged
# document keeps its time stamp.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED PAGE)
  set(PAGE "${CMAKE_CURRENT_LIST_DIR}/../page")
endif()
if(NOT DEFINED OUTPUT)
  set(OUTPUT "${CMAKE_CURRENT_LIST_DIR}/../dist/app.html")
endif()

function(find_once haystack needle out)
  string(FIND "${haystack}" "${needle}" first)
  string(FIND "${haystack}" "${needle}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "page/app.html: expected exactly one ${needle}")
  endif()
  set(${out} ${first} PARENT_SCOPE)
endfunction()

file(READ "${PAGE}/app.html" frame)
file(READ "${PAGE}/style.css" style)
find_once("${frame}" "</style>" style_end)
find_once("${frame}" "<script>" script_start)
find_once("${frame}" "</script>" script_end)

# The contents block: the frame's script element holds nothing else. A part is a line
# "//   name.js  what it holds".
math(EXPR contents_length "${script_end} - ${script_start}")
string(SUBSTRING "${frame}" ${script_start} ${contents_length} contents)
string(REGEX MATCHALL "\n//   [a-z_-]+\\.js " listed "${contents}")
set(parts "")
foreach(line IN LISTS listed)
  string(REGEX REPLACE "^\n//   ([a-z_-]+\\.js) $" "\\1" name "${line}")
  list(APPEND parts "${name}")
endforeach()
if(NOT parts)
  message(FATAL_ERROR "page/app.html: the contents block lists no parts")
endif()

file(GLOB present RELATIVE "${PAGE}" "${PAGE}/*")
foreach(name IN LISTS present)
  if(NOT name STREQUAL "app.html" AND NOT name STREQUAL "style.css" AND NOT name IN_LIST parts)
    message(FATAL_ERROR "page/${name} is not in the contents block of page/app.html")
  endif()
endforeach()

set(scripts "")
set(separator "")
foreach(name IN LISTS parts)
  if(NOT EXISTS "${PAGE}/${name}")
    message(FATAL_ERROR "the contents block of page/app.html lists ${name}, which page/ does not hold")
  endif()
  file(READ "${PAGE}/${name}" text)
  string(APPEND scripts "${separator}${text}")
  set(separator "\n")
endforeach()

string(SUBSTRING "${frame}" 0 ${style_end} head)
math(EXPR middle_length "${script_end} - ${style_end}")
string(SUBSTRING "${frame}" ${style_end} ${middle_length} middle)
string(SUBSTRING "${frame}" ${script_end} -1 tail)
set(document "${head}${style}${middle}${scripts}${tail}")

set(current "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" current)
endif()
if(NOT current STREQUAL document)
  string(RANDOM LENGTH 8 suffix)
  file(WRITE "${OUTPUT}.${suffix}.part" "${document}")
  file(RENAME "${OUTPUT}.${suffix}.part" "${OUTPUT}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
