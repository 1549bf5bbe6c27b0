# Cases of the layer rule (cmake/LayerRule.cmake), each run on a small tree of its own:
#   cmake -DRULE=<LayerRule.cmake> -DWORK_DIR=<scratch folder> -P LayerRuleTest.cmake
# A case is one source file with one include, and the report the rule must give for it, or
# nothing when the tree keeps the rule.
cmake_minimum_required(VERSION 3.25)

if(NOT RULE OR NOT WORK_DIR)
  message(FATAL_ERROR "LayerRuleTest.cmake needs -DRULE=<LayerRule.cmake> -DWORK_DIR=<folder>")
endif()

# The headers every tree holds: internal ones open namespace Platform::Inr.
function(write_tree dir)
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/Platform/win/WindowInternal.h" "namespace Platform::Inr {\n}\n")
  file(WRITE "${dir}/Platform/win/WinWindow.h" "struct HWND__;\n")
  file(WRITE "${dir}/Platform/input/KeyboardInternal.h" "namespace Platform::Inr {\n}\n")
  file(WRITE "${dir}/Platform/input/PadBackend.h" "namespace Platform::Inr {\n}\n")
  file(WRITE "${dir}/Common/cdreader/CdReader3.h" "class CCdReader3;\n")
endfunction()

set(failures "")
# check_case(<name> <file> <include> <report>): an empty <report> means the rule must pass.
function(check_case name file include report)
  set(dir "${WORK_DIR}/${name}")
  write_tree("${dir}")
  file(WRITE "${dir}/${file}" "#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -P ${RULE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake indents the report; runs of white space count as one.
  string(REGEX REPLACE "[ \t\n]+" " " out "${out}")
  set(wrong "")
  if(report STREQUAL "")
    if(NOT result EQUAL 0)
      set(wrong "the rule failed a tree that keeps it: ${out}")
    endif()
  elseif(result EQUAL 0)
    set(wrong "the rule passed; expected \"${report}\"")
  else()
    string(FIND "${out}" "${file}: #include \"${include}\": ${report}" at)
    if(at EQUAL -1)
      set(wrong "expected \"${file}: #include \"${include}\": ${report}\" in: ${out}")
    endif()
  endif()
  if(wrong)
    set(failures "${failures}\n  ${name}: ${wrong}" PARENT_SCOPE)
  endif()
endfunction()

set(across "Platform/input and Platform/win include none of each other's internal headers but Platform/input/KeyboardInternal.h")
check_case(InputReadsTheWindowsInternals Platform/input/Keyboard.cpp Platform/win/WindowInternal.h "${across}")
check_case(WindowReadsThePadsInternals Platform/win/WindowEvents.cpp Platform/input/PadBackend.h "${across}")
check_case(WindowReportsKeys Platform/win/WindowEvents.cpp Platform/input/KeyboardInternal.h "")
check_case(InputUsesAPublicWindowHeader Platform/input/DInput.cpp Platform/win/WinWindow.h "")
check_case(InputUsesItsOwnInternals Platform/input/XInput.cpp Platform/input/PadBackend.h "")
# The script reader, scenes and animations are plain common folders: Game/ is above them.
check_case(CommonIncludesFromGame Common/eso/EsoPlayer.cpp Game/cdreader/CdReader3.h
           "the common layer includes from the game layer")
check_case(GameIncludesTheScriptReader Game/LogoPart/LogoPart.cpp Common/cdreader/CdReader3.h "")

# Common/'s folders stand on floors: includes run down them, never up nor across a floor, but on
# the start-up's floor and for the named arrows; a folder without a floor is named.
check_case(CommonRunsUpTheFloors Common/TaskSystem/TaskController.cpp Common/WindowControl/PolyWindow.h
           "Common/TaskSystem includes from Common/WindowControl, a higher floor")
check_case(RecordsIncludeNoScreen Common/SystemOption/SystemInf.cpp Common/SettingScreen/SettingDialog.h
           "Common/SystemOption includes from Common/SettingScreen, a higher floor")
check_case(CommonReachesAcrossItsFloor Common/DirectGraphics/Texture.cpp Common/UserInterface/InputObjects.h
           "Common/DirectGraphics includes from Common/UserInterface, beside it on its floor")
check_case(CommonFolderOnNoFloor Common/Battle/Turn.cpp Common/TaskSystem/TaskInfo.h
           "Common/Battle stands on no floor, give it one in common_floors")
check_case(ScreenIncludesItsRecord Common/SaveScreen/SaveDataWindow.cpp Common/SaveRecord/SaveSync.h "")
check_case(StartUpFloorSharesItsFloor Common/main/GameMain.cpp Common/MainWindow.h "")
check_case(NamedUpwardArrow Common/SaveControl/GlobalSave.cpp Common/ScenarioControl/ScenarioVariable.h "")
check_case(NamedArrowIsOneFile Common/SaveControl/SaveThumbnail.cpp Common/ScenarioControl/ScenarioVariable.h
           "Common/SaveControl includes from Common/ScenarioControl, a higher floor")
# The save primitives stand on the ground floor: the settings record reads them, they read no slot.
check_case(SettingsRecordUsesTheRecordWalk Common/SystemOption/SystemInfFile.cpp Common/SaveRecord/SaveSync.h "")
check_case(RecordWalkIncludesNoSlot Common/SaveRecord/SaveSync.cpp Common/SaveControl/LocalSave.h
           "Common/SaveRecord includes from Common/SaveControl, a higher floor")

if(failures)
  message(FATAL_ERROR "Layer rule cases failed:${failures}\n")
endif()
message(STATUS "Layer rule cases kept")
