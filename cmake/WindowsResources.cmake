# corvantis_windows_resources(TARGET DESCRIPTION): TARGET.exe carries the program's icon
# (data/corvantis.ico) and a version resource whose description is DESCRIPTION.
function(corvantis_windows_resources target description)
  set(CORVANTIS_RC_DESCRIPTION "${description}")
  set(CORVANTIS_RC_FILE_NAME "${target}.exe")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
  # The resource compiler finds the icon named in the script along the include path.
  set_source_files_properties(${rc} PROPERTIES INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/data
                                              OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/data/corvantis.ico)
  target_sources(${target} PRIVATE ${rc})
endfunction()
