/*
 * Each function returns one Option that is bound by address to a variable the caller owns, so that
 * variable must outlive the table holding the Option. The entries whose help text mentions a
 * default give one as text ("8", "1", "5"); bank, preset, release and plugins give none.
 */
#include "host/cli/VoiceOptions.h"

#include "host/nodes/PolyphonyControl.h"
#include "host/render/Render.h"

namespace plughost::cli {

Option bankOption(int32_t& bank) {
    return {"--bank",
            "B",
            integer(0, 65535),
            &bank,
            "",
            "force this bank on every channel, {range} (with --preset alone: the file's first "
            "preset's bank)"};
}

Option presetOption(int32_t& preset) {
    return {"--preset",
            "P",
            integer(0, 65535),
            &preset,
            "",
            "force this preset on every channel, {range} (with --bank alone: the file's first "
            "preset's number)"};
}

// The range comes from the polyphony node's limits. The extra-voice count in the help is computed
// when the option is built, from render::hostVoicesFor(0).
Option voicesOption(int32_t& voices) {
    return {"--voices",
            "N",
            integer(nodes::kMinPolyphony, nodes::kMaxPolyphony),
            &voices,
            "8",
            "Max Polyphony per channel, {range} (default {default}); the host adds " +
                std::to_string(render::hostVoicesFor(0)) + " voices"};
}

// The choice lists pair text with value by position, so "--interp 4" stores 4. A value outside the
// four listed texts is not one of the choices.
Option interpOption(int32_t& interp) {
    return {
        "--interp", "K", choice({"0", "1", "4", "8"}, {0, 1, 4, 8}),
        &interp,    "1", "interpolation: 0 none, 1 linear, 4 cubic, 8 sinc (default {default})"};
}

Option releaseOption(double& release) {
    return {"--release",
            "SECONDS",
            number(0.0, 60.0),
            &release,
            "",
            "release every voice over this time, {range} (default: each note's SoundFont "
            "volume envelope)"};
}

Option muteFadeOption(double& muteFade) {
    return {"--mute-fade", "MS", number(0.0, 10000.0),
            &muteFade,     "5",  "the voice mute's fade, {range} (default {default})"};
}

Option pluginsOption(std::string& plugins) {
    return {"--plugins", "DIR", text(),
            &plugins,    "",    "where the plug-ins are (default: ../plugins beside plughost)"};
}

} // namespace plughost::cli
