# Fails if the core itself needs a library of the image or conversion roads:
# those belong to the plugins, loaded only when a preview has images or a
# document is converted.
execute_process(COMMAND objdump -p ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIB}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${out}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "cairo|rsvg|pango|glib|gobject|freetype|harfbuzz|fontconfig|xml2|qpdf|zip|brotli|crypto")
    message(FATAL_ERROR "the core needs a heavy library: ${entry}")
  endif()
endforeach()
