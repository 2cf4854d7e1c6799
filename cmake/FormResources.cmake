# Form descriptions as resources, and the test that streams every form of a program.

# add_form_resources(<target> FORMS <TClassName.form> ...)
# Builds the form descriptions into <target> as RCDATA resources, each named after its
# file, which is named after the form's class, in upper case ("TFRMMAIN"), the name a
# form looks its description up by. The resource script is written into the build tree
# and is compiled again whenever one of the form files changes.
function(add_form_resources target)
  cmake_parse_arguments(F "" "" "FORMS" ${ARGN})
  if(NOT F_FORMS)
    message(FATAL_ERROR "add_form_resources(${target}): no FORMS")
  endif()
  set(script "// The form descriptions of ${target}, written by add_form_resources.\n")
  set(paths "")
  set(classes "")
  foreach(form IN LISTS F_FORMS)
    get_filename_component(path ${form} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(class ${form} NAME_WE)
    if(NOT class MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR path MATCHES "[\"\\\\]")
      message(FATAL_ERROR "add_form_resources(${target}): ${form} is not <class name>.form")
    endif()
    get_target_property(known ${target} KESTREL_FORM_CLASSES)
    if(class IN_LIST classes OR (known AND class IN_LIST known))
      message(FATAL_ERROR "add_form_resources(${target}): ${class} is given twice")
    endif()
    string(TOUPPER ${class} resource)
    string(APPEND script "${resource} RCDATA \"${path}\"\n")
    list(APPEND paths ${path})
    list(APPEND classes ${class})
  endforeach()
  # A target may be given forms in more than one call (its own and a library's); each call
  # writes a script of its own.
  get_target_property(calls ${target} KESTREL_FORM_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY KESTREL_FORM_CALLS ${calls})
  if(calls EQUAL 1)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_forms.rc)
  else()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_forms${calls}.rc)
  endif()
  file(GENERATE OUTPUT ${rc} CONTENT "${script}")
  set_source_files_properties(${rc} PROPERTIES GENERATED TRUE OBJECT_DEPENDS "${paths}")
  target_sources(${target} PRIVATE ${rc})
  set_property(TARGET ${target} APPEND PROPERTY KESTREL_FORM_FILES ${paths})
  set_property(TARGET ${target} APPEND PROPERTY KESTREL_FORM_CLASSES ${classes})
endfunction()

# add_form_stream_test(<name> PROGRAM <target> LIBS ...)
# A unit test that streams every form resource of the program <target> into its class
# (constructed, its description read, freed; no event fires), so that a class the
# description names but the form does not use, a missing field or handler, or a wrong
# property fails here. LIBS must hold the program's form units; each form class is
# implemented with IMPLEMENT_FORM_CLASS (framework/Forms.h), through which the test
# finds it by the name of its form file. Call it after add_form_resources(<target> ...).
function(add_form_stream_test name)
  cmake_parse_arguments(T "" "PROGRAM" "LIBS" ${ARGN})
  get_target_property(forms ${T_PROGRAM} KESTREL_FORM_FILES)
  get_target_property(classes ${T_PROGRAM} KESTREL_FORM_CLASSES)
  if(NOT forms)
    message(FATAL_ERROR "add_form_stream_test(${name}): ${T_PROGRAM} has no form resources")
  endif()
  set(declarations "")
  set(entries "")
  foreach(class IN LISTS classes)
    string(APPEND declarations "const TClassInfo& FormClassInfo_${class}();\n")
    string(APPEND entries "      &FormClassInfo_${class}(),\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_classes.cpp)
  file(GENERATE OUTPUT ${source} CONTENT
"// The form classes of ${T_PROGRAM}, written by add_form_stream_test.
#include \"tests/support/FormStream.h\"

${declarations}
std::vector<const TClassInfo*> ProgramFormClasses() {
  return {
${entries}  };
}
")
  add_unit_test(${name}
    SOURCES ${source} ${PROJECT_SOURCE_DIR}/tests/support/FormStream_test.cpp
    LIBS ${T_LIBS})
  add_form_resources(${name} FORMS ${forms})
endfunction()
