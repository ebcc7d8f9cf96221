/*
 * Filters and pans each voice's stereo audio in a patch node, one Tone per voice. Audio inputs
 * (left, right and an optional cutoff stream) and event inputs (resonance and four pan gains) each
 * mark their voice busy. process then renders only busy voices. Voices with no events due in the
 * block, full-length sound, a cutoff stream and a filter whose sides match are batched four or two
 * at a time. Afterwards the outputs are set and the input spans dropped, and a voice stays busy
 * while it sounded or still has events waiting.
 */
#include "host/voice/ToneBank.h"

#include <algorithm>

namespace plughost::voice {

using patch::blockOffset;
using patch::PatchEvent;
using patch::TimedInput;

ToneBank::ToneBank(int32_t voices, int32_t blockSize, double sampleRate) {
    // A negative voice count gives no voices; each output buffer holds blockSize samples, and
    // soundOf cuts longer blocks to that length.
    const auto count = static_cast<size_t>(std::max(voices, 0));
    const auto block = static_cast<size_t>(std::max(blockSize, 1));
    tones_.reserve(count);
    for (size_t v = 0; v < count; ++v) {
        tones_.emplace_back(sampleRate);
        tones_.back().left.assign(block, 0.0f);
        tones_.back().right.assign(block, 0.0f);
    }
    marked_.assign(count, false);
    busy_.reserve(count);
    alike_.reserve(count);
    declareOutputs(static_cast<int32_t>(count) * OUTPUTS_PER_VOICE);
}

void ToneBank::makeRoom(int32_t events) {
    // The event room is capped at kVoiceEventRoom both for the node and for every voice's queue.
    PatchNode::makeRoom(std::min(events, patch::kVoiceEventRoom));
    for (Tone& t : tones_) {
        t.pending.reserve(std::min(events, patch::kVoiceEventRoom));
    }
}

void ToneBank::mark(int32_t voice) {
    // marked_ keeps a voice from entering busy_ twice in one block however many inputs reach it.
    if (!marked_[static_cast<size_t>(voice)]) {
        marked_[static_cast<size_t>(voice)] = true;
        busy_.push_back(voice);
    }
}

void ToneBank::receive(int32_t input, const PatchEvent& event) {
    const int32_t voice = input / INPUTS_PER_VOICE;
    const int32_t pin = input % INPUTS_PER_VOICE;
    // Only pins from PIN_RESONANCE up carry events; events on lower pins are dropped.
    if (input < 0 || static_cast<size_t>(voice) >= tones_.size() || pin < PIN_RESONANCE) {
        return;
    }
    tones_[static_cast<size_t>(voice)].pending.insert(pin, event);
    mark(voice);
}

void ToneBank::receiveAudio(int32_t input, std::span<const float> samples) {
    const int32_t voice = input / INPUTS_PER_VOICE;
    if (input < 0 || static_cast<size_t>(voice) >= tones_.size()) {
        return;
    }
    Tone& t = tones_[static_cast<size_t>(voice)];
    switch (input % INPUTS_PER_VOICE) {
    case PIN_LEFT:
        // Only the span is stored; its samples must stay readable until process, which clears it.
        t.inLeft = samples;
        break;
    case PIN_RIGHT:
        t.inRight = samples;
        break;
    case PIN_CUTOFF:
        t.cutoff = samples;
        break;
    default:
        return;
    }
    mark(voice);
}

int32_t ToneBank::soundOf(const Tone& t, int32_t frames) const {
    // A voice sounds only as far as both inputs and its buffer reach: e.g. frames 256, buffer 128,
    // inputs 256 gives 128; a missing input gives 0.
    return static_cast<int32_t>(std::min({static_cast<size_t>(std::max(frames, 0)), t.left.size(),
                                          t.inLeft.size(), t.inRight.size()}));
}

LowpassFilter::Stereo ToneBank::streamsOf(Tone& t) {
    return {t.inLeft.data(), t.inRight.data(), t.cutoff.data(),
            t.left.data(),   t.right.data(),   t.pan};
}

void ToneBank::renderAlone(Tone& t, uint64_t blockStart, int32_t frames, int32_t n) {
    // A cutoff stream shorter than the sounding length means no filter; the samples are only mixed
    // through the pan gains.
    const bool filtering = t.cutoff.size() >= static_cast<size_t>(n);
    int32_t done = 0;
    // Up to each change, the stretch is filtered and moved with the values before it.
    const auto finish = [&](int32_t to) {
        to = std::min(to, n);
        if (to <= done) {
            return;
        }
        if (filtering) {
            t.filter.process(streamsOf(t), done, to);
        } else {
            for (int32_t k = done; k < to; ++k) {
                const auto i = static_cast<size_t>(k);
                const float l = t.inLeft[i];
                const float r = t.inRight[i];
                t.left[i] = l * t.pan.leftToLeft + r * t.pan.rightToLeft;
                t.right[i] = l * t.pan.leftToRight + r * t.pan.rightToRight;
            }
        }
        done = to;
    };
    // Each event first renders the stretch before its offset with the old values: an event at
    // offset 40 of 128 leaves samples 0..39 at the old setting and 40..127 at the new one.
    for (const TimedInput& p :
         t.pending.take(blockStart + static_cast<uint64_t>(std::max(frames, 0)))) {
        finish(blockOffset(p.event.time, blockStart));
        const auto value = static_cast<float>(p.event.value);
        switch (p.input) {
        case PIN_RESONANCE:
            t.filter.setResonance(value);
            break;
        case PIN_LEFT_TO_LEFT:
            t.pan.leftToLeft = value;
            break;
        case PIN_RIGHT_TO_LEFT:
            t.pan.rightToLeft = value;
            break;
        case PIN_LEFT_TO_RIGHT:
            t.pan.leftToRight = value;
            break;
        // Any pin not named above sets rightToRight.
        default:
            t.pan.rightToRight = value;
            break;
        }
    }
    finish(n);
}

void ToneBank::process(uint64_t blockStart, int32_t frames) {
    // Outputs are cleared first, so a voice that does not set its outputs in this block leaves
    // them empty.
    clearOutputs();
    // In the order of the voices: each voice's work is its own, the order only keeps runs alike.
    std::sort(busy_.begin(), busy_.end());
    const uint64_t end = blockStart + static_cast<uint64_t>(std::max(frames, 0));
    alike_.clear();
    for (const int32_t voice : busy_) {
        Tone& t = tones_[static_cast<size_t>(voice)];
        const int32_t n = soundOf(t, frames);
        // Partial or silent sound, no cutoff stream, or an event inside the block needs the
        // stretch-by-stretch path; only the rest can share batched filtering.
        if (n < frames || t.cutoff.size() < static_cast<size_t>(n) || t.pending.due(end)) {
            renderAlone(t, blockStart, frames, n); // values inside, or no filter, or no sound
        } else if (t.filter.sidesAlike(streamsOf(t), 0, n)) {
            alike_.push_back(voice); // filtered with the mono voices beside it, below
        } else {
            t.filter.process(streamsOf(t), 0, n);
        }
    }
    // Voices of mono samples four at a time, then two, over the whole block; one left over
    // alone.
    const int32_t n = std::max(frames, 0); // each of them sounds for the whole block
    size_t next = 0;
    // Whole groups of four first, then pairs, so at most one batched voice is filtered alone.
    for (; next + 4 <= alike_.size(); next += 4) {
        LowpassFilter* filters[4];
        LowpassFilter::Stereo streams[4];
        const LowpassFilter::Stereo* io[4];
        for (size_t v = 0; v < 4; ++v) {
            Tone& t = tones_[static_cast<size_t>(alike_[next + v])];
            filters[v] = &t.filter;
            streams[v] = streamsOf(t);
            io[v] = &streams[v];
        }
        LowpassFilter::processFourAlike(filters, io, 0, n);
    }
    for (; next + 2 <= alike_.size(); next += 2) {
        Tone& a = tones_[static_cast<size_t>(alike_[next])];
        Tone& b = tones_[static_cast<size_t>(alike_[next + 1])];
        LowpassFilter::processTwoAlike(a.filter, streamsOf(a), b.filter, streamsOf(b), 0, n);
    }
    if (next < alike_.size()) {
        Tone& t = tones_[static_cast<size_t>(alike_[next])];
        t.filter.process(streamsOf(t), 0, n);
    }
    // The outputs; a voice that sounded is visited in the next block too (a silence there rests
    // its filter), one that waits for a value as well.
    size_t kept = 0;
    for (const int32_t voice : busy_) {
        Tone& t = tones_[static_cast<size_t>(voice)];
        const int32_t n = soundOf(t, frames);
        if (n > 0) {
            setAudio(output(voice, OUT_LEFT),
                     std::span<const float>(t.left.data(), static_cast<size_t>(n)));
            setAudio(output(voice, OUT_RIGHT),
                     std::span<const float>(t.right.data(), static_cast<size_t>(n)));
        } else {
            // A silent voice's filter is rested so the next sound starts from it.
            t.filter.rest();
        }
        // Spans are dropped every block, so a voice sounds next time only if fresh audio arrives.
        t.inLeft = t.inRight = t.cutoff = {};
        // busy_ is compacted in place in voice order; an unmarked voice re-enters through mark on
        // its next input.
        if (n > 0 || !t.pending.empty()) {
            busy_[kept++] = voice;
        } else {
            marked_[static_cast<size_t>(voice)] = false;
        }
    }
    busy_.resize(kept);
}

} // namespace plughost::voice
