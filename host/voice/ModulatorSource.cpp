#include "host/voice/ModulatorSource.h"

#include "sf2/Modulators.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

namespace {

constexpr int kShapes = 16; // 4 curves x 2 polarities x 2 directions

struct Shape {
    uint16_t curve;
    bool bipolar;
    bool maxToMin;
};

Shape shapeOf(uint8_t index) {
    return {uint16_t(index >> 2), (index & 2u) != 0, (index & 1u) != 0};
}

// The concave and convex curves over a position p from 0 (the minimum) to 1 (the maximum):
// concave(p) = -(40/96) log10(1 - p), so that 960 cB of it is -400 log10 of the value's fraction,
// the gain curve (value / 127)^2; convex is concave turned about the diagonal. Both within 0..1.
double bentCurve(uint16_t curve, double p) {
    const auto concave = [](double q) {
        return q >= 1.0 ? 1.0 : std::clamp(-(40.0 / 96.0) * std::log10(1.0 - q), 0.0, 1.0);
    };
    return curve == sf2::MOD_CURVE_CONCAVE ? concave(p) : 1.0 - concave(1.0 - p);
}

// A value v of `steps` steps (128 for 7 bits, 16384 for the wheel) through a shape. Linear keeps
// the scale of the default modulators: unipolar v / steps (max->min: 1 - v / steps), bipolar
// (v - centre) / centre. The others measure from the end the direction starts at (max->min:
// steps - 1 - v), so that the maximum reaches exactly 1; bipolar ones take the curve from the
// centre out to each end, the lower half mirrored (negative), and max->min negates the whole.
double stepped(int32_t v, int32_t steps, Shape shape) {
    const double max = steps - 1;
    const double centre = steps / 2;
    if (shape.curve == sf2::MOD_CURVE_LINEAR) {
        if (!shape.bipolar) {
            const double x = v / double(steps);
            return shape.maxToMin ? 1.0 - x : x;
        }
        const double x = (v - centre) / centre;
        return shape.maxToMin ? -x : x;
    }
    const double from = shape.maxToMin ? max - v : double(v);
    if (shape.curve == sf2::MOD_CURVE_SWITCH) {
        const bool on = from >= centre;
        return on ? 1.0 : shape.bipolar ? -1.0 : 0.0;
    }
    if (!shape.bipolar) {
        return bentCurve(shape.curve, from / max);
    }
    const double y = v >= centre ? bentCurve(shape.curve, (v - centre) / (max - centre))
                                 : -bentCurve(shape.curve, (centre - v) / centre);
    return shape.maxToMin ? -y : y;
}

// A continuous fraction p (0 at the minimum, 1 at the maximum; the wheel's sensitivity in
// semitones / 127) through a shape, as stepped does for a stepped value.
double fraction(double p, Shape shape) {
    if (shape.curve == sf2::MOD_CURVE_LINEAR) {
        const double x = shape.bipolar ? 2.0 * p - 1.0 : p;
        return !shape.maxToMin ? x : shape.bipolar ? -x : 1.0 - x;
    }
    const double from = shape.maxToMin ? 1.0 - p : p;
    if (shape.curve == sf2::MOD_CURVE_SWITCH) {
        return from >= 0.5 ? 1.0 : shape.bipolar ? -1.0 : 0.0;
    }
    if (!shape.bipolar) {
        return bentCurve(shape.curve, std::clamp(from, 0.0, 1.0));
    }
    const double d = std::clamp(2.0 * p - 1.0, -1.0, 1.0);
    const double y = d >= 0.0 ? bentCurve(shape.curve, d) : -bentCurve(shape.curve, -d);
    return shape.maxToMin ? -y : y;
}

// Every shape of every 7-bit value, computed once: the controllers, velocity, key and pressures
// read their value from here when a controller moves.
using SevenBitTable = std::array<std::array<double, 128>, kShapes>;

const SevenBitTable& sevenBitTable() {
    static const SevenBitTable table = [] {
        SevenBitTable t{};
        for (int s = 0; s < kShapes; ++s) {
            for (int32_t v = 0; v < 128; ++v) {
                t[size_t(s)][size_t(v)] = stepped(v, 128, shapeOf(uint8_t(s)));
            }
        }
        return t;
    }();
    return table;
}

} // namespace

bool ModulatorSource::readable(uint16_t enumerator) {
    const sf2::ModulatorSource s = sf2::decodeModulatorSource(enumerator);
    if (s.curve > sf2::MOD_CURVE_SWITCH) {
        return false;
    }
    if (s.controller) {
        return sf2::controllerMayModulate(s.index);
    }
    switch (s.index) {
    case sf2::MOD_SOURCE_NONE:
    case sf2::MOD_SOURCE_VELOCITY:
    case sf2::MOD_SOURCE_KEY:
    case sf2::MOD_SOURCE_POLY_PRESSURE:
    case sf2::MOD_SOURCE_CHANNEL_PRESSURE:
    case sf2::MOD_SOURCE_PITCH_WHEEL:
    case sf2::MOD_SOURCE_PITCH_WHEEL_SENSITIVITY:
        return true;
    default:
        return false; // a link, or a source the format does not define
    }
}

ModulatorSource::ModulatorSource(uint16_t enumerator) {
    if (!readable(enumerator)) {
        return;
    }
    const sf2::ModulatorSource s = sf2::decodeModulatorSource(enumerator);
    shape_ = uint8_t(s.curve << 2 | (s.bipolar ? 2u : 0u) | (s.maxToMin ? 1u : 0u));
    if (s.controller) {
        input_ = Input::Controller;
        controller_ = uint8_t(s.index);
    } else {
        switch (s.index) {
        case sf2::MOD_SOURCE_VELOCITY:
            input_ = Input::Velocity;
            break;
        case sf2::MOD_SOURCE_KEY:
            input_ = Input::Key;
            break;
        case sf2::MOD_SOURCE_POLY_PRESSURE:
            input_ = Input::PolyPressure;
            break;
        case sf2::MOD_SOURCE_CHANNEL_PRESSURE:
            input_ = Input::ChannelPressure;
            break;
        case sf2::MOD_SOURCE_PITCH_WHEEL:
            input_ = Input::PitchWheel;
            break;
        case sf2::MOD_SOURCE_PITCH_WHEEL_SENSITIVITY:
            input_ = Input::WheelSensitivity;
            break;
        default:
            input_ = Input::One;
            break;
        }
    }
    sevenBitTable(); // built here, at merge time, so that value() never builds it
}

double ModulatorSource::value(const ModulatorInputs& in) const {
    const auto seven = [&](int32_t v) {
        return sevenBitTable()[shape_][size_t(std::clamp(v, 0, 127))];
    };
    switch (input_) {
    case Input::One:
        return 1.0;
    case Input::Controller:
        return seven(in.controllers[controller_]);
    case Input::Velocity:
        return seven(in.velocity);
    case Input::Key:
        return seven(in.key);
    case Input::PolyPressure:
        return seven(in.polyPressure);
    case Input::ChannelPressure:
        return seven(in.channelPressure);
    case Input::PitchWheel:
        return stepped(std::clamp(in.pitchWheel, 0, 16383), 16384, shapeOf(shape_));
    case Input::WheelSensitivity:
        return fraction(in.wheelSensitivity / 127.0, shapeOf(shape_));
    }
    return 1.0;
}

} // namespace plughost::voice
