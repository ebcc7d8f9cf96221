// What the two animated drawing modules share: their seven pins, the repaint rate (one period for
// the whole library, the last notified rate wins), the arc geometry kept from pins 1 and 2, the
// pen colour, and the repaint ticks between OnAttach and OnDetach.
#pragma once

#include "sdk3/composited/SeGuiCompositedGfxBase.h"
#include "sdk3/composited/TimerClient.h"

#include <cstdint>

namespace guitools {

class AnimatedGuiBase : public mp::SeGuiCompositedGfxBase, public mp::TimerClient {
public:
    enum Pin : int32_t {
        PIN_RATE = 0,        // float: repaints per second
        PIN_ARC_START = 1,   // float: arc start, fraction of the 280-degree scale
        PIN_ARC_LENGTH = 2,  // float: arc length, signed fraction around 0.5 (0.5: none)
        PIN_PEN_WIDTH = 100, // float: pen width in pixels
        PIN_RED = 101,       // int32: low 8 bits used
        PIN_GREEN = 102,     // int32: low 8 bits used
        PIN_BLUE = 103,      // int32: low 8 bits used
    };

    // The scale the arc pins are fractions of, in degrees.
    static constexpr float scaleDegrees = 280.0f;

    explicit AnimatedGuiBase(mp::IMpUnknown* hostObject);

    // Starts / stops this module's repaint ticks.
    int32_t MP_STDCALL OnAttach() override;
    int32_t MP_STDCALL OnDetach() override;
    // One tick: asks the host to repaint the whole module and stays registered.
    bool OnTimer() override;

    // The timer period in milliseconds for a rate in repaints per second: 1000 / rate truncated,
    // within 10..1000.
    static int32_t periodForRate(float rate);

protected:
    // The pen colour 0xAARRGGBB: opaque, from the low bytes of pins 101..103.
    uint32_t penColour() const;
    float penWidth() const { return penWidthPin_.Value(); }
    float arcStartDegrees() const { return arcStart; }
    float arcSweepDegrees() const { return arcSweep; }

private:
    void onRate();
    void onArcStart();
    void onArcLength();

    mp::MpGuiPin<float> ratePin_;      // 0
    mp::MpGuiPin<float> arcStartPin_;  // 1
    mp::MpGuiPin<float> arcLengthPin_; // 2
    mp::MpGuiPin<float> penWidthPin_;  // 100
    mp::MpGuiPin<int32_t> redPin_;     // 101
    mp::MpGuiPin<int32_t> greenPin_;   // 102
    mp::MpGuiPin<int32_t> bluePin_;    // 103

    // Degrees on the scale, set only by the callbacks of pins 1 and 2.
    float arcStart = 0.0f;
    float arcSweep = 0.0f;
};

} // namespace guitools
