#include "guitools/animated/AnimatedGuiBase.h"

#include "sdk3/composited/TimerRegistry.h"

#include <climits>
#include <cmath>

namespace guitools {

AnimatedGuiBase::AnimatedGuiBase(mp::IMpUnknown* hostObject) : SeGuiCompositedGfxBase(hostObject) {
    ratePin_.Initialise(this, PIN_RATE, &AnimatedGuiBase::onRate);
    arcStartPin_.Initialise(this, PIN_ARC_START, &AnimatedGuiBase::onArcStart);
    arcLengthPin_.Initialise(this, PIN_ARC_LENGTH, &AnimatedGuiBase::onArcLength);
    penWidthPin_.Initialise(this, PIN_PEN_WIDTH, nullptr);
    redPin_.Initialise(this, PIN_RED, nullptr);
    greenPin_.Initialise(this, PIN_GREEN, nullptr);
    bluePin_.Initialise(this, PIN_BLUE, nullptr);
}

int32_t AnimatedGuiBase::periodForRate(float rate) {
    const float exact = 1000.0f / rate;
    // Truncation toward zero as the 32-bit target converts: a quotient with no int32 value
    // (infinity from a rate of 0, NaN, or too large) becomes INT_MIN, which ends at the shortest
    // period like any other result below it.
    int32_t period = INT_MIN;
    if (exact > -2147483648.0f && exact < 2147483648.0f) {
        period = static_cast<int32_t>(exact);
    }
    if (period < 10) {
        return 10;
    }
    if (period > 1000) {
        return 1000;
    }
    return period;
}

void AnimatedGuiBase::onRate() {
    mp::TimerRegistry::instance().SetPeriod(periodForRate(ratePin_.Value()));
}

void AnimatedGuiBase::onArcStart() {
    arcStart = arcStartPin_.Value() * 280.0;
}

// Keeps the arc's end within 0..280 degrees of the scale. The start itself is not clamped.
void AnimatedGuiBase::onArcLength() {
    arcSweep = (arcLengthPin_.Value() - 0.5) * 560.0;
    if (arcStart + arcSweep < 0) {
        arcSweep = -arcStart;
    }
    if (arcStart + arcSweep > 280.0) {
        arcSweep = 280.0 - arcStart;
    }
}

int32_t AnimatedGuiBase::OnAttach() {
    mp::TimerRegistry::instance().Add(this);
    return mp::STATUS_OK;
}

int32_t AnimatedGuiBase::OnDetach() {
    mp::TimerRegistry::instance().Remove(this);
    return mp::STATUS_OK;
}

bool AnimatedGuiBase::OnTimer() {
    getGraphicsHost()->RequestRedraw(nullptr);
    return true;
}

uint32_t AnimatedGuiBase::penColour() const {
    const auto low = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFu; };
    return 0xFF000000u | low(redPin_.Value()) << 16 | low(greenPin_.Value()) << 8 |
           low(bluePin_.Value());
}

} // namespace guitools
