#include "polyglide/SharedRandom.h"

#include "platform/TickCount.h"

#include <atomic>
#include <cstdint>

namespace polyglide {

namespace {

struct RandomWords {
    uint32_t a;
    uint32_t b;
};

constexpr uint32_t kStartA = 0x65470132;
constexpr uint32_t kStartB = 0xEF89CDAB;
constexpr uint32_t kNonZeroA = 0xAB89EFCD; // replaces an A of 0, which would stall the sequence

// Both words in one atomic value (A low, B high), so that a draw updates them together.
constexpr uint64_t pack(RandomWords w) {
    return static_cast<uint64_t>(w.b) << 32 | w.a;
}
constexpr RandomWords unpack(uint64_t v) {
    return RandomWords{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
}

std::atomic<uint64_t>& state() {
    static std::atomic<uint64_t> words{pack({kStartA, kStartB})};
    return words;
}

std::atomic<bool> mixed{false};

// Applies step to the shared words atomically and returns the words it stored.
template <typename Step> RandomWords update(Step step) {
    auto& words = state();
    uint64_t seen = words.load(std::memory_order_relaxed);
    RandomWords next{};
    do {
        next = step(unpack(seen));
    } while (!words.compare_exchange_weak(seen, pack(next), std::memory_order_relaxed));
    return next;
}

// One step: B ^= A, then A += B (modulo 2^32).
RandomWords nextRandomWords(RandomWords w) {
    w.b ^= w.a;
    w.a += w.b;
    return w;
}

float fractionOf(uint32_t a) {
    // A as signed times 2^-32 plus 0.5 is (A xor 2^31) / 2^32. Keeping its top 24 bits gives
    // the same fraction cut to float precision, so it can never round up to 1.0.
    const uint32_t unsignedA = a ^ 0x80000000u;
    return static_cast<float>(unsignedA >> 8) * (1.0f / 16777216.0f);
}

} // namespace

void mixRandomWithClockOnce() {
    if (mixed.exchange(true)) {
        return;
    }
    const uint32_t t = plugkit::tickCountMs();
    const uint32_t low = t & 0xFFFFu;
    const uint32_t swapped = ((low & 0xFFu) << 8) | (low >> 8);
    const uint32_t m = t ^ (swapped << 16);
    update([m](RandomWords w) {
        w.a += m;
        w.b += m;
        if (w.a == 0) {
            w.a = kNonZeroA;
        }
        return w;
    });
}

float drawRandomFraction() {
    return fractionOf(update(nextRandomWords).a);
}

} // namespace polyglide
