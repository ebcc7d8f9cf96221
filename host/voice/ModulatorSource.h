// One source of a modulator: which of a note's and its channel's values a source enumerator reads
// and the curve it maps that value through (direction, polarity, linear, concave, convex,
// switch). The scales are the host's own, chosen so that the default modulators give exactly the
// numbers ChannelState gives (ModulatorSource.cpp says each one).
#pragma once

#include <array>
#include <cstdint>

namespace plughost::voice {

// What a note's modulators read: the note and its channel's controllers.
struct ModulatorInputs {
    int32_t velocity = 0;                   // note-on velocity 0..127
    int32_t key = 60;                       // note-on key 0..127
    int32_t polyPressure = 0;               // 0..127
    int32_t channelPressure = 0;            // 0..127
    int32_t pitchWheel = 8192;              // 0..16383, 8192 centred
    double wheelSensitivity = 2.0;          // semitones (RPN 0: semitones + cents / 100)
    std::array<uint8_t, 128> controllers{}; // CC values
};

class ModulatorSource {
public:
    // Whether the host can read this source enumerator: a curve type the format defines (0-3),
    // and a general source it knows (none, velocity, key, poly pressure, channel pressure, pitch
    // wheel, its sensitivity; not a link) or a controller a modulator may read.
    static bool readable(uint16_t enumerator);

    ModulatorSource() = default; // no controller: 1
    // A readable enumerator (anything else reads as no controller).
    explicit ModulatorSource(uint16_t enumerator);

    // The source's value: 0..1 unipolar, -1..1 bipolar; 1 for no controller.
    double value(const ModulatorInputs& in) const;

private:
    enum class Input : uint8_t {
        One, // no controller
        Controller,
        Velocity,
        Key,
        PolyPressure,
        ChannelPressure,
        PitchWheel,
        WheelSensitivity,
    };
    Input input_ = Input::One;
    uint8_t controller_ = 0;
    uint8_t shape_ = 0; // curve << 2 | bipolar << 1 | maxToMin: a row of the 7-bit table
};

} // namespace plughost::voice
