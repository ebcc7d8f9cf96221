// A small model of how one layer plays, written from the player's arithmetic (24-bit phase
// steps, the increment 2^((pitch - refPitch) * scale) * rateRatio * 2^24 truncated, the loop rule
// that keeps the overshoot) with plain indices instead of addresses: the 24-bit phase, the carry
// into the read position, the loop and end decision, the four interpolations and the pan. Samples
// outside the data read as 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace playermodel {

enum class Kind { None, Linear, Cubic, Sinc8 };

// The sinc coefficients, computed here from the kernel's definition (not the player's table).
struct Sinc {
    double rows[33][8];
    Sinc() {
        const long double pi = 3.1415927f;
        auto kernel = [&](int x) -> float {
            if (x == 0)
                return 1.0f;
            const long double w = std::cos(pi * x / 256.0L);
            const long double a = pi * x / 32.0L;
            return float(w * w * std::sin(a) / a);
        };
        float t[33][8];
        for (int i = 0; i < 32; ++i)
            for (int k = 0; k < 8; ++k)
                t[i][k] = kernel(i + 96 - 32 * k);
        for (int k = 0; k < 8; ++k)
            t[32][k] = k == 0 ? 0.0f : t[0][k - 1];
        for (int i = 0; i < 33; ++i) {
            float sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += t[i][k];
            for (int k = 0; k < 8; ++k)
                rows[i][k] = t[i][k] / sum;
        }
    }
};

struct Layer {
    const std::vector<int16_t>* data = nullptr;
    int64_t pos = 0;
    uint32_t phase = 0;
    uint32_t increment = 0;
    int64_t loopStart = 0, loopEnd = 0, end = 0, limit = 0;
    int mode = 0;
    int64_t offset = 0; // second channel
    bool stereo = false;
    float leftGain = 0, rightGain = 0;
    bool ended = false;

    float s(int64_t i) const {
        return (i >= 0 && i < int64_t(data->size())) ? float((*data)[size_t(i)]) : 0.0f;
    }
};

inline float interpolate(const Layer& l, int64_t at, Kind kind, const Sinc& sinc) {
    const uint32_t f = l.phase;
    switch (kind) {
    case Kind::None:
        return l.s(at) * float(1.0 / 65536);
    case Kind::Linear:
        return (float(16777216u - f) * l.s(at) + float(f) * l.s(at + 1)) *
               float(1.0 / 1099511627776.0);
    case Kind::Cubic: {
        const float x = float(f) / 16777216.0f;
        const float a = l.s(at + 2) - l.s(at + 1) - l.s(at - 1) + l.s(at);
        return ((l.s(at - 1) - l.s(at) - a + a * x) * (x * x) + (l.s(at + 1) - l.s(at - 1)) * x +
                l.s(at)) /
               65536.0f;
    }
    case Kind::Sinc8: {
        const uint32_t r = f >> 19, w = f & 0x7FFFF;
        float a = 0, b = 0;
        for (int k = 0; k < 8; ++k) {
            a += float(sinc.rows[r][k]) * l.s(at + k - 3);
            b += float(sinc.rows[r + 1][k]) * l.s(at + k - 3);
        }
        return (float(524288u - w) * a + float(w) * b) / 34359738368.0f;
    }
    }
    return 0;
}

// One output sample: step, then read. Returns false once the layer has ended (outputs 0).
inline bool step(Layer& l, bool gateHigh, Kind kind, const Sinc& sinc, float& left, float& right) {
    left = right = 0;
    if (l.ended)
        return false;
    l.phase += l.increment;
    if (l.phase >= 16777216u) {
        l.pos += l.phase >> 24;
        l.phase &= 0xFFFFFF;
        if (l.pos >= l.limit) {
            const bool loops = l.mode == 1 || (l.mode == 3 && gateHigh);
            if (!loops) {
                l.limit = l.end;
                if (l.pos >= l.end) {
                    l.ended = true;
                    return false;
                }
            } else {
                l.pos = l.loopStart + (l.pos - l.loopEnd) % (l.loopEnd - l.loopStart);
            }
        }
    }
    const float v = interpolate(l, l.pos, kind, sinc);
    if (l.stereo) {
        left = interpolate(l, l.pos + l.offset, kind, sinc);
        right = v;
    } else {
        left = l.leftGain * v;
        right = l.rightGain * v;
    }
    return true;
}

// 2^(semitones/12) samples per output sample, in 2^-24 units.
inline double incrementForSemitones(double semitones) {
    return std::pow(2.0, semitones / 12.0) * 16777216.0;
}

} // namespace playermodel
