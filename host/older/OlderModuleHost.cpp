/*
 * Drives one processing instance of the older interface on a 64-bit sample clock. create builds
 * the instance with this host as its handle. open describes the pins, sizes the per-pin state and
 * buffers, sends sample rate and block size, writes start values, opens the instance and queues
 * one pin-status event per input. setInput, queueMidi and queueEvent put timed events into
 * pending_, and sample-pin values go into each pin's step queue. processBlock fills the input
 * buffers from those steps, then alternates due events with process calls over the stretches
 * between them, and stores history and each buffer's last sample.
 */
#include "host/older/OlderModuleHost.h"

#include "host/midi/SmfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plughost::older {

namespace {

// Pins are never asked beyond this many descriptions: a module that describes pins without end
// cannot hang the host.
constexpr int32_t kMaxDescriptions = 4096;

// Keeps "absent" (null) apart from an empty text.
std::optional<std::string> copyText(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

// Takes the leading number and ignores trailing text, so "0.5 dB" gives 0.5. Text with no leading
// number gives none.
std::optional<double> parseNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

OlderModuleHost::OlderModuleHost(const OlderPlugin& plugin, OlderHostOptions options)
    : plugin_(plugin), options_(options), now_(options.startClock),
      blockStart_(options.startClock) {
    // A block size of at least 1 keeps run moving forward and keeps sample buffers non-empty.
    options_.blockSize = std::max<int32_t>(1, options_.blockSize);
}

std::unique_ptr<OlderModuleHost> OlderModuleHost::create(const OlderPlugin& plugin,
                                                         OlderHostOptions options,
                                                         std::string& error, int32_t index) {
    std::unique_ptr<OlderModuleHost> host(new OlderModuleHost(plugin, options));
    // The handle is the host pointer, which callback reads back from the record's hostHandle.
    void* made = plugin.makeModule(index, sdk2::MODULE_TYPE_PROCESSING, &callback,
                                   reinterpret_cast<intptr_t>(host.get()));
    if (made == nullptr) {
        error = plugin.library().path() + ": makeModule made no processing module";
        return nullptr;
    }
    auto* record = static_cast<sdk2::ModuleRecord*>(made);
    if (record->magic != sdk2::MODULE_RECORD_MAGIC) {
        error = plugin.library().path() + ": makeModule returned a record without its magic word";
        return nullptr; // not ours to close: we cannot trust its dispatcher
    }
    host->record_ = record;
    host->process_ = record->process;
    return host;
}

OlderModuleHost::~OlderModuleHost() {
    close();
}

intptr_t OlderModuleHost::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                   float extra) {
    if (record_ == nullptr) {
        return 0;
    }
    // The entry is taken before the call is appended, so recordResult fills this call even after
    // the module's own host calls were recorded after it.
    const size_t entry = calls_.size();
    record(OlderCall{OlderCall::Kind::Dispatch, clock(), opcode, index, value,
                     reinterpret_cast<uintptr_t>(pointer), extra, 0, std::nullopt});
    // Host calls made during the dispatch report the clock the dispatch began at.
    callClock_ = clock();
    inCall_ = true;
    outputsHeld_ = false; // a called module may write its outputs
    const intptr_t result = record_->dispatcher(record_, opcode, index, value, pointer, extra);
    inCall_ = false;
    recordResult(entry, result);
    // With the record forgotten, every method that tests record_ does nothing from now on.
    if (opcode == sdk2::DISPATCH_CLOSE) {
        record_ = nullptr;
        process_ = nullptr;
    }
    return result;
}

void OlderModuleHost::describePins() {
    descriptions_.clear();
    pins_.clear();
    // Stops at the first description the module answers 0 for, or after kMaxDescriptions.
    for (int32_t j = 0; j < kMaxDescriptions; ++j) {
        sdk2::SEPinProperties p{};
        if (dispatch(sdk2::DISPATCH_GET_PIN_PROPERTIES, j, 0, &p) == 0) {
            break;
        }
        HostPinDescription d{j,
                             sdk2::describesProcessingPin(p.flags),
                             p,
                             copyText(p.name) ? *copyText(p.name) : "",
                             copyText(p.defaultValue),
                             copyText(p.extra)};
        descriptions_.push_back(d);
        if (d.getsPin) {
            pins_.push_back(HostPin{j, p.direction, p.datatype, p.flags, d.name, d.defaultValue,
                                    d.extra, p.variable});
        }
    }
    const size_t described = pins_.size();
    const bool duplicateLast = !descriptions_.empty() && descriptions_.back().getsPin &&
                               (descriptions_.back().raw.flags & sdk2::IO_DUPLICATE_LAST) != 0;
    // Example: with 3 pins described and duplicatePins 2, total is 5. With reportedPinCount 2 the
    // list is cut to 2. With reportedPinCount 6 and no duplicate flag, 3 default pins are added
    // (datatype -1, no variable).
    const size_t total = options_.reportedPinCount
                             ? static_cast<size_t>(std::max(0, *options_.reportedPinCount))
                             : described + static_cast<size_t>(std::max(0, options_.duplicatePins));
    if (total < described) {
        pins_.resize(total);
    }
    while (pins_.size() < total) {
        HostPin pin;
        if (duplicateLast) {
            // duplicateLast needs the last description to get a pin, so `described` is at least 1
            // here.
            pin = pins_[described - 1];
            pin.variable = nullptr; // repeats keep their values in the pin's own storage
        }
        pins_.push_back(pin);
    }
    described_ = true;
}

int32_t OlderModuleHost::reportedPinCount() const {
    if (options_.reportedPinCount) {
        return *options_.reportedPinCount;
    }
    return static_cast<int32_t>(pins_.size());
}

double OlderModuleHost::startValue(int32_t pin) const {
    // A value set before open wins over the described default.
    if (state_[pin].preset) {
        return *state_[pin].preset;
    }
    const auto value = parseNumber(pins_[pin].defaultValue).value_or(0.0);
    // A sample default of "10" starts the pin at 1.0.
    return pins_[pin].datatype == sdk2::DT_FSAMPLE ? value / 10.0 : value;
}

void OlderModuleHost::open() {
    if (record_ == nullptr || opened_) {
        return;
    }
    if (!described_) {
        describePins();
    }
    // resize keeps the presets and connection flags that setInput and setConnected stored before
    // open.
    state_.resize(pins_.size());
    for (size_t i = 0; i < pins_.size(); ++i) {
        if (pins_[i].datatype == sdk2::DT_FSAMPLE) {
            // holdsCurrent is false, so the first fillInputBuffers writes the buffer.
            state_[i].buffer.assign(static_cast<size_t>(options_.blockSize), 0.0f);
            state_[i].holdsCurrent = false;
        }
    }
    // Order of calls: sample rate, block size, start values, buffer addresses, then open.
    dispatch(sdk2::DISPATCH_SET_SAMPLE_RATE, 0, 0, nullptr, options_.sampleRate);
    dispatch(sdk2::DISPATCH_SET_BLOCK_SIZE, 0, options_.blockSize);
    blockStart_ = now_;
    for (int32_t i = 0; i < static_cast<int32_t>(pins_.size()); ++i) {
        if (pins_[i].direction != sdk2::DR_IN) {
            continue;
        }
        const double value = startValue(i);
        if (pins_[i].datatype == sdk2::DT_FSAMPLE) {
            state_[i].current = static_cast<float>(value);
            std::fill(state_[i].buffer.begin(), state_[i].buffer.end(), state_[i].current);
        } else {
            writeVariable(i, value);
        }
    }
    writeBufferAddresses();
    dispatch(sdk2::DISPATCH_OPEN);
    opened_ = true;
    openTime_ = now_;
    // The modules rely on one report of every input pin before their first process call.
    for (int32_t i = 0; i < static_cast<int32_t>(pins_.size()); ++i) {
        if (pins_[i].direction != sdk2::DR_IN) {
            continue;
        }
        const int32_t status = state_[i].streaming ? sdk2::PIN_STREAMING : sdk2::PIN_CHANGED_ONCE;
        std::optional<double> value;
        if (pins_[i].datatype != sdk2::DT_FSAMPLE) {
            value = startValue(i);
        }
        // The event is queued at now_, so the first block delivers it at offset 0, before any
        // process call.
        enqueue(now_, sdk2::HostEvent{0, sdk2::EVENT_PIN_STATUS, status, 0, i}, value);
    }
}

void OlderModuleHost::close() {
    if (record_ != nullptr) {
        dispatch(sdk2::DISPATCH_CLOSE);
    }
}

void OlderModuleHost::setInput(int32_t pin, double value, std::optional<uint64_t> at,
                               int32_t status) {
    if (!described_) {
        describePins();
    }
    if (!validPin(pin)) {
        return;
    }
    if (state_.size() < pins_.size()) {
        state_.resize(pins_.size());
    }
    if (!opened_) {
        state_[pin].preset = value;
        state_[pin].streaming = status == sdk2::PIN_STREAMING;
        return;
    }
    // A time in the past becomes now.
    const uint64_t when = std::max(at.value_or(now_), now_);
    std::optional<double> variableValue;
    if (pins_[pin].datatype == sdk2::DT_FSAMPLE) {
        // A sample pin takes its value through its step queue in fillInputBuffers; its event
        // carries no value.
        state_[pin].changes.insert(SampleChange{when, static_cast<float>(value)});
    } else {
        variableValue = value;
    }
    enqueue(when, sdk2::HostEvent{0, sdk2::EVENT_PIN_STATUS, status, 0, pin}, variableValue);
}

void OlderModuleHost::setConnected(int32_t pin, bool connected) {
    if (!described_) {
        describePins();
    }
    if (!validPin(pin)) {
        return;
    }
    if (state_.size() < pins_.size()) {
        state_.resize(pins_.size());
    }
    state_[pin].connected = connected;
}

void OlderModuleHost::queueMidi(int32_t pin, uint64_t at, int32_t message, int32_t value) {
    queueEvent(at, sdk2::HostEvent{0, sdk2::EVENT_MIDI, message, value, pin});
}

bool OlderModuleHost::queueMidiFile(int32_t pin, const std::string& path, std::string& error,
                                    std::optional<uint64_t> at) {
    midi::SmfSong song;
    if (!midi::readSmfFile(path, song, error)) {
        return false;
    }
    const uint64_t base = std::max(at.value_or(now_), now_);
    for (const midi::SmfEvent& e : song.events) {
        // Example: an event 0.5 s into the song at 44100 Hz is queued 22050 samples after base.
        const auto offset = static_cast<uint64_t>(std::llround(e.seconds * options_.sampleRate));
        queueMidi(pin, base + offset, static_cast<int32_t>(e.message));
    }
    return true;
}

void OlderModuleHost::queueEvent(uint64_t at, const sdk2::HostEvent& event) {
    enqueue(at, event, std::nullopt);
}

void OlderModuleHost::enqueue(uint64_t at, const sdk2::HostEvent& event,
                              std::optional<double> value) {
    const uint64_t when = std::max(at, now_);
    // After every event of the same time: simultaneous events arrive in the order queued.
    pending_.insert(Pending{when, event, value});
}

void OlderModuleHost::run(int64_t frames) {
    while (frames > 0 && record_ != nullptr) {
        // Example: run(150) with block size 64 runs blocks of 64, 64 and 22. The loop stops early
        // if the module closes.
        const auto block = static_cast<int32_t>(std::min<int64_t>(frames, options_.blockSize));
        processBlock(block);
        frames -= block;
    }
}

void OlderModuleHost::processBlock(int32_t frames) {
    if (record_ == nullptr || !opened_) {
        return;
    }
    frames = std::clamp(frames, 1, options_.blockSize);
    blockStart_ = now_;
    // The addresses are rewritten each block, before the input buffers are filled.
    writeBufferAddresses();
    fillInputBuffers(frames);

    const uint64_t end = now_ + static_cast<uint64_t>(frames);
    int32_t position = 0;
    // Only events before the block's end are taken, and delivery stops if the module closes during
    // an event.
    while (!pending_.empty() && pending_.front().at < end && record_ != nullptr) {
        // Taken out before delivery: the module's calls may queue more.
        Pending next = pending_.pop();
        // Example: block start 1000 and an event at 1010 give process(0, 10), the event, then
        // process(10, 54). Events at the same time get no process call between them.
        const auto offset = static_cast<int32_t>(next.at - blockStart_);
        if (offset > position) {
            processSpan(position, offset - position);
            position = offset;
        }
        deliver(next);
    }
    if (position < frames && record_ != nullptr) {
        processSpan(position, frames - position);
    }
    for (auto& s : state_) {
        if (s.buffer.empty()) {
            continue;
        }
        if (options_.keepHistory) {
            s.history.insert(s.history.end(), s.buffer.begin(), s.buffer.begin() + frames);
        }
        // held is what holdOutputs writes when the module sleeps from a block's start.
        s.held = s.buffer[static_cast<size_t>(frames) - 1];
    }
    lastFrames_ = frames;
    now_ = end;
}

bool OlderModuleHost::suspendBlock(int32_t frames) {
    if (record_ == nullptr || !opened_) {
        return false;
    }
    frames = std::clamp(frames, 1, options_.blockSize);
    const uint64_t end = now_ + static_cast<uint64_t>(frames);
    // If an event falls inside the block, the block is processed normally and false is returned.
    if (!pending_.empty() && pending_.front().at < end) {
        processBlock(frames);
        return false;
    }
    // No call is made and the buffers stay as they were, so the outputs keep their values.
    blockStart_ = now_;
    lastFrames_ = frames;
    now_ = end;
    return true;
}

void OlderModuleHost::makeRoom(int32_t events, int32_t steps) {
    if (!described_) {
        describePins();
    }
    if (state_.size() < pins_.size()) {
        state_.resize(pins_.size());
    }
    pending_.reserve(static_cast<size_t>(std::max(events, 0)));
    for (size_t i = 0; i < pins_.size(); ++i) {
        if (pins_[i].direction == sdk2::DR_IN && pins_[i].datatype == sdk2::DT_FSAMPLE) {
            state_[i].changes.reserve(static_cast<size_t>(std::max(steps, 0)));
        }
    }
}

void OlderModuleHost::restUntil(uint64_t time) {
    // The clock only moves forward, and only while nothing is queued.
    if (time <= now_ || !pending_.empty()) {
        return;
    }
    // The start is floored at 0. Example: lastFrames_ 64 and time 1000 give blockStart_ 936.
    blockStart_ = time - std::min(static_cast<uint64_t>(std::max(lastFrames_, 0)), time);
    now_ = time;
}

uint64_t OlderModuleHost::hostTimeOf(uint32_t moduleClock) const {
    // During a block now_ is its start; between blocks, the start of the next.
    const auto offset = static_cast<int32_t>(moduleClock - static_cast<uint32_t>(now_));
    if (offset < 0 && static_cast<uint64_t>(-static_cast<int64_t>(offset)) > now_) {
        return 0;
    }
    return now_ + static_cast<uint64_t>(static_cast<int64_t>(offset));
}

void OlderModuleHost::deliver(Pending& pending) {
    const int32_t pin = static_cast<int32_t>(pending.event.value3);
    // The variable is written before the event, so the module reads the new value while handling
    // it.
    if (pending.value && pending.event.eventType == sdk2::EVENT_PIN_STATUS && validPin(pin)) {
        writeVariable(pin, *pending.value);
    }
    // The module sees the low 32 bits of the event's host time.
    pending.event.time_stamp = static_cast<uint32_t>(pending.at);
    const size_t entry = calls_.size();
    record(OlderCall{OlderCall::Kind::Event, pending.event.time_stamp, pending.event.eventType,
                     pending.event.intValue1, pending.event.intValue2,
                     static_cast<uintptr_t>(pending.event.value3), 0.0f, 0, std::nullopt});
    asleep_ = false; // any event wakes the module
    callClock_ = pending.event.time_stamp;
    inCall_ = true;
    outputsHeld_ = false;
    // answer passes this event to the sink as the one being handled; it is null outside delivery.
    delivering_ = &pending.event;
    const intptr_t result = record_->event(record_->object, &pending.event);
    delivering_ = nullptr;
    inCall_ = false;
    recordResult(entry, result);
}

void OlderModuleHost::processSpan(int32_t offset, int32_t frames) {
    if (asleep_) {
        holdOutputs(offset, frames);
        return;
    }
    callClock_ = static_cast<uint32_t>(blockStart_ + static_cast<uint64_t>(offset));
    record(OlderCall{OlderCall::Kind::Process, callClock_, 0, offset, frames, 0, 0.0f, 0,
                     std::nullopt});
    inCall_ = true;
    outputsHeld_ = false;
    // No call is made when the record gives no process entry.
    if (process_ != nullptr) {
        process_(record_->object, offset, frames);
    }
    inCall_ = false;
}

void OlderModuleHost::holdOutputs(int32_t offset, int32_t frames) {
    // Another whole-block hold would rewrite the same values.
    if (offset == 0 && outputsHeld_) {
        return; // asleep since the last whole block held: the buffers hold their values still
    }
    for (size_t i = 0; i < pins_.size(); ++i) {
        auto& s = state_[i];
        if (pins_[i].direction != sdk2::DR_OUT || s.buffer.empty()) {
            continue;
        }
        // In the middle of a block the value is the sample before the span; from the block's start
        // it is the last block's held value.
        const float value = offset > 0 ? s.buffer[static_cast<size_t>(offset) - 1] : s.held;
        // From the block's start the whole buffer is filled, so that the next blocks of sleep
        // find it filled already.
        const auto end = offset > 0 ? s.buffer.begin() + offset + frames : s.buffer.end();
        std::fill(s.buffer.begin() + offset, end, value);
    }
    // Only a hold from the block's start leaves every output buffer uniform.
    outputsHeld_ = offset == 0;
}

void OlderModuleHost::fillInputBuffers(int32_t frames) {
    const uint64_t end = blockStart_ + static_cast<uint64_t>(frames);
    for (size_t i = 0; i < pins_.size(); ++i) {
        auto& s = state_[i];
        if (pins_[i].direction != sdk2::DR_IN || s.buffer.empty()) {
            continue;
        }
        // The per-sample path is taken only when a step falls before this block's end.
        const bool steps = !s.changes.empty() && s.changes.front().at < end;
        if (!steps) {
            // A static input: one value for the whole buffer, written when it last changed.
            if (!s.holdsCurrent) {
                std::fill(s.buffer.begin(), s.buffer.end(), s.current);
                s.holdsCurrent = true;
            }
            continue;
        }
        // Runs of one value between the pending steps.
        int32_t k = 0;
        while (k < frames) {
            const uint64_t t = blockStart_ + static_cast<uint64_t>(k);
            // Takes every step due by sample t, so the last of several steps at one time wins.
            while (!s.changes.empty() && s.changes.front().at <= t) {
                s.current = s.changes.pop().value;
            }
            int32_t next = frames;
            // Example: block start 100, 64 frames and a step at 110 fill samples 0..9 with the old
            // value and 10..63 with the new one.
            if (!s.changes.empty() && s.changes.front().at - blockStart_ < uint64_t(frames)) {
                next = static_cast<int32_t>(s.changes.front().at - blockStart_);
            }
            std::fill(s.buffer.begin() + k, s.buffer.begin() + next, s.current);
            k = next;
        }
        // The buffer may now hold more than one value, so the next static block must refill it.
        s.holdsCurrent = false;
    }
}

std::span<const float> OlderModuleHost::buffer(int32_t pin) const {
    if (!validPin(pin) || static_cast<size_t>(pin) >= state_.size()) {
        return {};
    }
    const auto& b = state_[pin].buffer;
    // The span is limited to the last block's length. It is empty before any block has run, since
    // lastFrames_ is 0.
    return std::span<const float>(b.data(),
                                  std::min<size_t>(b.size(), static_cast<size_t>(lastFrames_)));
}

const std::vector<float>& OlderModuleHost::outputHistory(int32_t pin) const {
    // A static empty vector gives invalid pins a reference that stays valid.
    static const std::vector<float> none;
    if (!validPin(pin) || static_cast<size_t>(pin) >= state_.size()) {
        return none;
    }
    return state_[pin].history;
}

} // namespace plughost::older
