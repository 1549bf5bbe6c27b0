# The layer rule, run as a test: cmake -DSOURCE_DIR=<repository> -P LayerRule.cmake
#
# The program's files include only from their own layer or the layers below it
# (Game -> Common -> Lib -> Platform), never
# from tests/, tools/, bench/ or fuzz/; only Common/main includes the hub of the global objects;
# only the start-up and the main loop (start_up_folders) include from Common/main, Common/Initial
# and Common/MainWindow.h, the rest reading the frame record and the headers named for what it uses;
# and headers of the OS and of the libraries behind the platform layer (SDL, OpenGL and EGL,
# OpenAL, FreeType, fontconfig, POSIX) are included in Platform/ alone.
# Common/'s folders stand on floors (common_floors): a file of Common/ includes from its own
# folder or from a folder on a lower floor, outside the few arrows of floor_exceptions. tests/, tools/, bench/
# and fuzz/ may include anything, so they are not scanned.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "LayerRule.cmake needs -DSOURCE_DIR=<repository>")
endif()

set(layer_names platform lib common game "tests, tools, bench or fuzz")

# The layer index of a repository path: 0 Platform, 1 Lib, 2 Common, 3 Game, 4 the folders no
# layer may include from, -1 none of these.
function(layer_of path out)
  if(path MATCHES "^Platform/")
    set(layer 0)
  elseif(path MATCHES "^Lib/")
    set(layer 1)
  elseif(path MATCHES "^Common/")
    set(layer 2)
  elseif(path MATCHES "^Game/")
    set(layer 3)
  elseif(path MATCHES "^(tests|tools|bench|fuzz)/")
    set(layer 4)
  else()
    set(layer -1)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# The files that may include from the start-up and the main loop. The root task's states that the
# game-start chain enters and hands back to (the adventure part, the title) read the slot it restores,
# the game hook and the command line's cheat word; the logo part's prologue, standing in for a new
# game until the title exists, installs the game's save data through the hook; the script's game
# clear tells the hook; the staff roll holds the main loop's frame interval while it runs; the
# scene recollection resets the game through the hook, as a game start does, before a replay.
set(start_up_folders "^Common/main/" "^Common/Initial/" "^Common/MainWindow\\.cpp$" "^Game/GameMain/"
                     "^Game/AdvPart/AdvPart\\.cpp$" "^Game/AdvPart/AdventureWork\\.cpp$" "^Game/TitlePart/"
                     "^Game/LogoPart/LogoPart\\.cpp$" "^Game/AdvPart/SaveCommands\\.cpp$"
                     "^Game/StaffRole/StaffRoll\\.cpp$" "^Game/AppendixPart/Rm/AppendixRm\\.cpp$")

# Common/'s folders, lowest floor first. What stores or computes stands below what shows; the
# folders of one floor include none of each other, but the start-up and the main loop on the top
# floor, which the start-up rule above keeps to themselves. A new folder takes its floor here.
set(common_floors
  "Utilitys AnimationControl GameRes cdreader SaveRecord"  # helpers, curves, tables, scripts, save primitives
  "SystemOption"                                  # the settings record
  "DirectGraphics UserInterface"                  # drawing, pictures and input
  "TaskSystem"                                    # tasks and frames
  "Menu TextControl"                              # the task menu; text fields
  "SaveControl SoundControl vgs"                  # save slots, thumbnails; sound; picture sets
  "ScenarioControl eso"                           # the script's run; animations
  "AdvObject EffectControl WindowControl"         # scene objects, effects, windows and dialogs
  "BackLogControl SaveScreen SettingScreen"       # the screens over them
  "Tasks"                                         # the system tasks that open the screens
  "Initial main MainWindow")                      # the start-up and the main loop
set(start_up_floor "Initial main MainWindow")

# Arrows that run up the floors, each a file pattern and the header it may include: a save slot
# stores the script's variables and read-text flags, and forgets a deleted slot as the last one saved.
set(floor_exceptions
  "^Common/SaveControl/(GlobalSave|LocalSave)\\.(h|cpp)$" "^Common/ScenarioControl/(ScenarioVariable|ReadTextFlags)\\.h$")

# The folder of a Common/ path (a file directly in Common/ is a folder of its own, by its stem),
# else empty.
function(common_folder path out)
  set(folder "")
  if(path MATCHES "^Common/([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^Common/([^/.]+)\\.[^/]+$")
    set(folder "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The floor index of a Common/ folder, -1 for a folder on no floor.
function(floor_of folder out)
  set(index 0)
  foreach(floor IN LISTS common_floors)
    string(REPLACE " " ";" names "${floor}")
    if(folder IN_LIST names)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# The report for an include between two Common/ folders that breaks the floors, else empty.
function(floor_report file header out)
  set(${out} "" PARENT_SCOPE)
  common_folder("${file}" from)
  common_folder("${header}" to)
  if(from STREQUAL "" OR to STREQUAL "" OR from STREQUAL to)
    return()
  endif()
  list(LENGTH floor_exceptions count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
      math(EXPR next "${index} + 1")
      list(GET floor_exceptions ${index} file_pattern)
      list(GET floor_exceptions ${next} header_pattern)
      if(file MATCHES "${file_pattern}" AND header MATCHES "${header_pattern}")
        return()
      endif()
    endforeach()
  endif()
  floor_of("${from}" from_floor)
  floor_of("${to}" to_floor)
  if(from_floor EQUAL -1)
    set(${out} "Common/${from} stands on no floor, give it one in common_floors" PARENT_SCOPE)
  elseif(to_floor EQUAL -1)
    set(${out} "Common/${to} stands on no floor, give it one in common_floors" PARENT_SCOPE)
  elseif(to_floor GREATER from_floor)
    set(${out} "Common/${from} includes from Common/${to}, a higher floor" PARENT_SCOPE)
  elseif(to_floor EQUAL from_floor)
    string(REPLACE " " ";" start_up "${start_up_floor}")
    if(NOT from IN_LIST start_up)
      set(${out} "Common/${from} includes from Common/${to}, beside it on its floor" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Headers that only the platform layer may include.
set(platform_only_headers
  "^SDL[^/]*\\.h$" "^SDL2/" "^GL/" "^GLES[0-9]*/" "^EGL/" "^KHR/" "^AL/" "^ft2build\\.h$"
  "^freetype2?/" "^fontconfig/" "^unistd\\.h$" "^pthread\\.h$" "^fcntl\\.h$" "^sys/" "^dirent\\.h$"
  "^dlfcn\\.h$" "^poll\\.h$" "^pwd\\.h$" "^grp\\.h$" "^sched\\.h$" "^semaphore\\.h$" "^spawn\\.h$"
  "^termios\\.h$" "^iconv\\.h$" "^langinfo\\.h$" "^strings\\.h$" "^netinet/" "^arpa/" "^netdb\\.h$"
  "^syslog\\.h$" "^glob\\.h$" "^fnmatch\\.h$" "^libgen\\.h$" "^linux/" "^mqueue\\.h$" "^aio\\.h$"
  "^wordexp\\.h$" "^utime\\.h$")

# Platform/input owns the key and button state, Platform/win the windows and their messages:
# neither includes the other's internal headers (those that open namespace Platform::Inr), but
# the window layer reports keys through Platform/input/KeyboardInternal.h.
function(reaches_across file header out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT file MATCHES "^Platform/(input|win)/")
    return()
  endif()
  set(own_folder "${CMAKE_MATCH_1}")
  if(NOT header MATCHES "^Platform/(input|win)/")
    return()
  endif()
  if(CMAKE_MATCH_1 STREQUAL own_folder OR header STREQUAL "Platform/input/KeyboardInternal.h"
     OR NOT EXISTS "${SOURCE_DIR}/${header}")
    return()
  endif()
  file(STRINGS "${SOURCE_DIR}/${header}" internal REGEX "namespace[ \t]+Platform::Inr")
  if(internal)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES false
  "${SOURCE_DIR}/Platform/*" "${SOURCE_DIR}/Lib/*" "${SOURCE_DIR}/Common/*" "${SOURCE_DIR}/Game/*")
list(FILTER files INCLUDE REGEX "\\.(h|hpp|inl|c|cc|cpp)$")
list(SORT files)

set(violations "")
foreach(file IN LISTS files)
  layer_of("${file}" own)
  list(GET layer_names ${own} own_name)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(shown "#include ${delimiter}${header}")
    if(delimiter STREQUAL "<")
      string(APPEND shown ">")
    else()
      string(APPEND shown "\"")
    endif()
    set(target -1)
    if(delimiter STREQUAL "\"")
      layer_of("${header}" target)
    endif()
    if(target GREATER own)
      list(GET layer_names ${target} target_name)
      if(target EQUAL 4)
        list(APPEND violations "${file}: ${shown}: the ${own_name} layer includes from ${target_name}")
      else()
        list(APPEND violations "${file}: ${shown}: the ${own_name} layer includes from the ${target_name} layer")
      endif()
    elseif(header STREQUAL "Common/main/GlobalObjects.h" AND NOT file MATCHES "^Common/main/")
      list(APPEND violations "${file}: ${shown}: only Common/main includes the global objects' hub, include the owner's header")
    elseif(header MATCHES "^Common/(main|Initial)/" OR header STREQUAL "Common/MainWindow.h")
      set(start_up FALSE)
      foreach(pattern IN LISTS start_up_folders)
        if(file MATCHES "${pattern}")
          set(start_up TRUE)
          break()
        endif()
      endforeach()
      if(NOT start_up)
        list(APPEND violations "${file}: ${shown}: only the start-up and the main loop include it, read the frame record or the header named for what you use")
      endif()
    elseif(own EQUAL 2 AND target EQUAL 2)
      floor_report("${file}" "${header}" floor)
      if(floor)
        list(APPEND violations "${file}: ${shown}: ${floor}")
      endif()
    elseif(target EQUAL -1 AND own GREATER 0)
      foreach(pattern IN LISTS platform_only_headers)
        if(header MATCHES "${pattern}")
          list(APPEND violations "${file}: ${shown}: an OS or library header outside Platform/")
          break()
        endif()
      endforeach()
    endif()
    reaches_across("${file}" "${header}" across)
    if(across)
      list(APPEND violations "${file}: ${shown}: Platform/input and Platform/win include none of each other's internal headers but Platform/input/KeyboardInternal.h")
    endif()
  endforeach()
endforeach()

list(LENGTH files scanned)
if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layer rule broken (${count}):\n  ${text}\n")
endif()
message(STATUS "Layer rule kept in ${scanned} files")
