# Runs morlan-batch on a document with its figures twice, in the C locale
# and in de_DE.UTF-8, and passes when both runs print the same bytes and
# write the same SVG figures: no number may take a decimal comma.
# usage: cmake -DPROGRAM=morlan-batch -DDOCUMENT=doc.mrl -DWORK=dir -P SameOutputInAGermanLocale.cmake
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales)
if(NOT locales MATCHES "de_DE\\.utf-?8")
  message(FATAL_ERROR "the locale de_DE.UTF-8 is not generated (scripts/install-deps generates it)")
endif()
foreach(locale C de_DE.UTF-8)
  file(REMOVE_RECURSE ${WORK}/${locale})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale} LANG=${locale} ${PROGRAM}
      --run normalize --run decay --run sv --figures ${WORK}/${locale} ${DOCUMENT}
    RESULT_VARIABLE status OUTPUT_VARIABLE out_${locale} ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "LC_ALL=${locale}: exit status ${status}\n${err}")
  endif()
endforeach()
if(NOT out_C STREQUAL out_de_DE.UTF-8)
  message(FATAL_ERROR "the output differs in de_DE.UTF-8:\n${out_de_DE.UTF-8}\nfrom the C locale's:\n${out_C}")
endif()
file(GLOB figures RELATIVE ${WORK}/C ${WORK}/C/*.svg)
if(NOT figures)
  message(FATAL_ERROR "no SVG figure written")
endif()
foreach(figure IN LISTS figures)
  file(READ ${WORK}/C/${figure} c)
  file(READ ${WORK}/de_DE.UTF-8/${figure} de)
  if(NOT c STREQUAL de)
    message(FATAL_ERROR "${figure} differs in de_DE.UTF-8")
  endif()
endforeach()
