/* The Ogg Vorbis decoder that compressed SoundFonts need: Debian's stb_vorbis (libstb-dev),
 * compiled into the plug-in so that it stays self-contained on every platform. Only the
 * in-memory pull interface is built; the file and push interfaces are left out. */
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include "stb/stb_vorbis.h"
