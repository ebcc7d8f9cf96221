#include "host/effects/Chorus.h"

#include <algorithm>
#include <cmath>

namespace plughost::effects {

namespace {

// A triangle over the phase 0..1: 1 at 0, -1 at a half.
float triangle(double phase) {
    return static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
}

double wrapped(double phase) {
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// The copies' sum is scaled by this over their number, times the level: with it a held piano note
// sent at CC93 127 differs from its dry render by the energy fluidsynth's default chorus adds
// (fluidsynth -10.7 dB against the dry note; this scale -10.9 dB, 1.0 gave -13.8 dB).
constexpr double kReturnScale = 1.4;

} // namespace

Chorus::Chorus(const ChorusSettings& settings, double sampleRate)
    : left_(0), right_(0), increment_(0.0), shortest_(0.0f), depth_(0.0f), gain_(0.0f),
      tailFrames_(0) {
    const double rate = std::max(sampleRate, 1.0);
    const int32_t voices = std::clamp(settings.voices, 0, kMostVoices);
    const double depthMs = std::clamp(settings.depthMs, 0.0, kMostDepthMs);
    shortest_ = static_cast<float>(kShortestDelayMs * rate / 1000.0);
    depth_ = static_cast<float>(depthMs * rate / 1000.0);
    const auto longest = static_cast<size_t>(std::ceil(shortest_ + depth_)) + 2;
    // A chunk is written before it is read: room for it besides the longest delay.
    left_ = DelayLine(longest + kChunk);
    right_ = DelayLine(longest + kChunk);
    sumLeft_.assign(kChunk, 0.0f);
    sumRight_.assign(kChunk, 0.0f);
    increment_ = std::clamp(settings.rateHz, 0.0, kMostRateHz) / rate;
    for (int32_t v = 0; v < voices; ++v) {
        phases_.push_back(static_cast<double>(v) / voices);
    }
    gain_ = voices > 0 ? static_cast<float>(kReturnScale * std::max(settings.level, 0.0) / voices)
                       : 0.0f;
    tailFrames_ = longest;
}

void Chorus::clear() {
    left_.clear();
    right_.clear();
}

void Chorus::addTo(const float* left, const float* right, float* out, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t m = std::min(kChunk, n - done);
        runChunk(left + done, right + done, out + 2 * done, m);
        done += m;
    }
}

void Chorus::runChunk(const float* left, const float* right, float* out, size_t n) {
    left_.write(left, n);
    right_.write(right, n);
    std::fill_n(sumLeft_.begin(), n, 0.0f);
    std::fill_n(sumRight_.begin(), n, 0.0f);
    const double advance = increment_ * static_cast<double>(n);
    const auto delay = [this](double phase) {
        return shortest_ + depth_ * 0.5f * (1.0f + triangle(phase));
    };
    for (double& phase : phases_) {
        const double end = wrapped(phase + advance);
        addVoice(left_, delay(phase), delay(end), sumLeft_.data(), n);
        addVoice(right_, delay(wrapped(phase + 0.25)), delay(wrapped(end + 0.25)), sumRight_.data(),
                 n);
        phase = end;
    }
    for (size_t k = 0; k < n; ++k) {
        out[2 * k] += gain_ * sumLeft_[k];
        out[2 * k + 1] += gain_ * sumRight_[k];
    }
}

void Chorus::addVoice(const DelayLine& line, float from, float to, float* sum, size_t n) const {
    // Frame k of the chunk is write number first + k; its echo is read `delay` samples earlier.
    const size_t first = line.written() - n;
    const float step = (to - from) / static_cast<float>(n);
    for (size_t k = 0; k < n; ++k) {
        const float back = from + step * static_cast<float>(k); // samples before frame k
        // Through a 32-bit integer: one instruction where the conversion to an unsigned 64-bit
        // one takes a branch (the same value: a delay is a few thousand samples at most).
        const auto whole = static_cast<size_t>(static_cast<int32_t>(back));
        const float fraction = back - static_cast<float>(whole);
        const size_t at = first + k - whole;
        const float a = line.at(at);
        const float b = line.at(at - 1);
        sum[k] += a + fraction * (b - a);
    }
}

} // namespace plughost::effects
