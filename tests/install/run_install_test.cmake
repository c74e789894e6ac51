# Installs the build tree into a fresh prefix, checks that the libraries,
# headers and package configurations are in the usual places, then
# configures, builds and runs the host program of this folder against them.
#   BUILD_DIR     the build tree to install
#   WORK_DIR      scratch folder (emptied first)
#   CONSUMER_DIR  this folder
#   CXX, CXX_FLAGS, LIBDIR  compiler, its flags, the library folder below the prefix
#   NM            the symbol lister of the toolchain
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(lib zqpostslv KXUtil KXRoadReader)
  foreach(f ${LIBDIR}/lib${lib}.so ${LIBDIR}/cmake/${lib}/${lib}Config.cmake
            ${LIBDIR}/cmake/${lib}/${lib}Targets.cmake)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
endforeach()
foreach(h zqpostslv/strain_stress.h zqpostslv/zq_export.h KXUtil/KXUnit.h KXUtil/KXExport.h
          KXRoadReader/KXRoadReader.h KXRoadReader/KXRoadExport.h)
  if(NOT EXISTS ${prefix}/include/${h})
    message(FATAL_ERROR "not installed: include/${h}")
  endif()
endforeach()
file(GLOB_RECURSE internal RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(f IN LISTS internal)
  if(NOT f MATCHES "^(zqpostslv|KXUtil|KXRoadReader)/[A-Za-z_0-9]+\\.h$")
    message(FATAL_ERROR "not a public header: include/${f}")
  endif()
endforeach()

# The property classes the library casts are exported: one type identity for
# the host's objects and the library's casts.
execute_process(COMMAND ${NM} -D --defined-only ${prefix}/${LIBDIR}/libzqpostslv.so
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
foreach(sym _ZTIN2zq7CfepropE _ZTIN2zq7CpsolidE)
  if(NOT rc EQUAL 0 OR NOT symbols MATCHES "${sym}")
    message(FATAL_ERROR "libzqpostslv.so does not export ${sym}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/host
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/zq_host)
