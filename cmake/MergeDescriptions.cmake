# Joins per-module description fragments (each one JSON object) into the plug-in's description:
# { "plugin": NAME, "modules": [ fragment, fragment, ... ] }
set(body "")
set(sep "")
foreach(f IN LISTS FRAGMENTS)
    file(READ ${f} text)
    string(STRIP "${text}" text)
    string(APPEND body "${sep}${text}")
    set(sep ",\n")
endforeach()
file(WRITE ${OUT}.tmp "{\n\"plugin\": \"${PLUGIN}\",\n\"modules\": [\n${body}\n]\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
