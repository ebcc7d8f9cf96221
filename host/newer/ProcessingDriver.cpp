/*
 * Turns queued pin events into the module's linked event records and drives the module one block
 * at a time through IMpPlugin. The constructor creates the module with a host object offering the
 * AudioHost, attaches one zeroed buffer per audio pin and activates it; any failure leaves module_
 * null. The queueing calls copy values into a time-ordered queue. processBlock converts them into
 * records_, and runBlock links them, stamps the AudioHost's block counter and calls ProcessBlock
 * unless the module slept and nothing is due.
 */
#include "host/newer/ProcessingDriver.h"

#include "host/common/Utf16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plughost::newer {

namespace {

std::vector<uint8_t> bytesOf(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// The value bytes a host sends for a pin's default text.
std::vector<uint8_t> defaultBytes(const common::PinDescription& pin) {
    // Text goes as UTF-16 code units with no terminator ("ab" gives 4 bytes). Float uses strtof
    // and int or enum uses base-10 strtol, so unparsable text gives 0 and "12x" gives 12. Bool is
    // 1 only for exactly "1" or "true", so "True" gives 0.
    switch (pin.datatype) {
    case mp::PDT_TEXT: {
        const std::u16string text = common::toUtf16(pin.defaultValue);
        return bytesOf(text.data(), text.size() * sizeof(char16_t));
    }
    case mp::PDT_FLOAT: {
        const float v = std::strtof(pin.defaultValue.c_str(), nullptr);
        return bytesOf(&v, sizeof v);
    }
    case mp::PDT_BOOL: {
        const int32_t v = (pin.defaultValue == "1" || pin.defaultValue == "true") ? 1 : 0;
        return bytesOf(&v, sizeof v);
    }
    default: { // int, enum
        const auto v = static_cast<int32_t>(std::strtol(pin.defaultValue.c_str(), nullptr, 10));
        return bytesOf(&v, sizeof v);
    }
    }
}

} // namespace

ProcessingDriver::ProcessingDriver(const NewerPlugin& plugin, const std::u16string& id,
                                   AudioHost& audioHost)
    : audio_(audioHost) {
    // Offered before CreateModule so the module can query the audio host while it is being
    // created.
    host_.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audio_));
    const common::ModuleDescription* described = plugin.description().module(id);
    if (described == nullptr) {
        failure_ = "no description of module \"" + common::toUtf8(id) + "\"";
        return;
    }
    moduleDescription_ = *described;
    mp::IMpUnknown* unknown = nullptr;
    created_ = plugin.createModule(id, mp::MP_KIND_PROCESSING, &host_, &unknown);
    if (created_ != mp::STATUS_OK || unknown == nullptr) {
        failure_ =
            "CreateModule(\"" + common::toUtf8(id) + "\", 0) returned " + std::to_string(created_);
        return;
    }
    void* asPlugin = nullptr;
    unknown->QueryInterface(&mp::MP_IID_PLUGIN, &asPlugin);
    unknown->Release(); // the IMpPlugin reference (if any) keeps the module
    if (asPlugin == nullptr) {
        failure_ = "module \"" + common::toUtf8(id) + "\" does not offer IMpPlugin";
        return;
    }
    module_ = static_cast<mp::IMpPlugin*>(asPlugin);
    // At least one sample, so a block size of 0 still gives every audio pin a one-sample buffer.
    const int32_t blockSize = std::max<int32_t>(audio_.getBlockSize(), 1);
    for (const common::PinDescription& pin : moduleDescription_.pins) {
        if (pin.datatype == mp::PDT_AUDIO) {
            // The map node keeps the vector in place and it is never resized later, so the pointer
            // passed to AttachBuffer stays valid.
            std::vector<float>& b = buffers_[pin.index];
            b.assign(static_cast<size_t>(blockSize), 0.0f);
            attached_[pin.index] = module_->AttachBuffer(pin.index, b.data());
            // A negative index still gets a buffer and an attach, but buffer() returns null for
            // it.
            if (pin.index >= 0) {
                // Grows with null gaps: audio pins 0 and 3 give four entries, with 1 and 2 null.
                bufferOf_.resize(std::max(bufferOf_.size(), static_cast<size_t>(pin.index) + 1));
                bufferOf_[static_cast<size_t>(pin.index)] = b.data();
            }
        }
    }
    activated_ = module_->Activate();
}

ProcessingDriver::~ProcessingDriver() {
    if (module_ != nullptr) {
        module_->Release();
    }
}

// Sizes up to 16 stay in the array, so an int or float is queued without a heap allocation; a
// 20-byte text goes to longer.
ProcessingDriver::ValueBytes ProcessingDriver::ValueBytes::of(const void* data, size_t size) {
    ValueBytes v;
    v.size = size;
    const auto* p = static_cast<const uint8_t*>(data);
    if (size <= kInPlace) {
        std::copy_n(p, size, v.inPlace.begin());
    } else {
        v.longer.assign(p, p + size);
    }
    return v;
}

void ProcessingDriver::queue(Pending event) {
    pending_.insert(std::move(event));
}

void ProcessingDriver::queueValue(int32_t pin, const void* data, size_t size, int32_t time,
                                  Storage storage) {
    queue({time, mp::EVT_PIN_SET, pin, ValueBytes::of(data, size), storage});
}

void ProcessingDriver::makeRoom(int32_t events) {
    const auto room = static_cast<size_t>(std::max(events, 0));
    pending_.reserve(room);
    records_.reserve(room);
}

void ProcessingDriver::setBytes(int32_t pin, std::vector<uint8_t> bytes, int32_t time,
                                Storage storage) {
    queueValue(pin, bytes.data(), bytes.size(), time, storage);
}

void ProcessingDriver::setInt(int32_t pin, int32_t value, int32_t time) {
    queueValue(pin, &value, sizeof value, time, Storage::Auto);
}

// Always by pointer, even a two-character text whose 4 bytes would fit inline; no terminator is
// added.
void ProcessingDriver::setText(int32_t pin, const std::u16string& value, int32_t time) {
    setBytes(pin, bytesOf(value.data(), value.size() * sizeof(char16_t)), time, Storage::Pointer);
}

void ProcessingDriver::streamStart(int32_t pin, int32_t time) {
    queue({time, mp::EVT_STREAM_START, pin, {}, Storage::Auto});
}

void ProcessingDriver::streamStop(int32_t pin, int32_t time) {
    queue({time, mp::EVT_STREAM_STOP, pin, {}, Storage::Auto});
}

void ProcessingDriver::otherEvent(int32_t pin, int32_t time) {
    queue({time, mp::EVT_PIN_OTHER, pin, {}, Storage::Auto});
}

void ProcessingDriver::startEvent(int32_t time) {
    queue({time, mp::EVT_START, 0, {}, Storage::Auto});
}

// Output pins are skipped. Control defaults go as Auto, so a four-character text default (8 bytes)
// travels inline while a longer one goes by pointer.
void ProcessingDriver::queueDefaults() {
    for (const common::PinDescription& pin : moduleDescription_.pins) {
        if (pin.direction != common::PinDirection::In) {
            continue;
        }
        if (pin.datatype == mp::PDT_AUDIO) {
            fill(pin.index, std::strtof(pin.defaultValue.c_str(), nullptr));
            streamStop(pin.index);
        } else {
            setBytes(pin.index, defaultBytes(pin));
        }
    }
}

void ProcessingDriver::start() {
    // The defaults and the start event are all at time 0, so queue order puts every default before
    // the start event.
    queueDefaults();
    startEvent(0);
}

float* ProcessingDriver::buffer(int32_t pin) {
    return pin >= 0 && static_cast<size_t>(pin) < bufferOf_.size()
               ? bufferOf_[static_cast<size_t>(pin)]
               : nullptr;
}

// An unknown or non-audio pin is ignored; the whole buffer is filled, not just one block's count.
void ProcessingDriver::fill(int32_t pin, float value) {
    const auto found = buffers_.find(pin);
    if (found != buffers_.end()) {
        std::fill(found->second.begin(), found->second.end(), value);
    }
}

void ProcessingDriver::processBlock(int32_t count) {
    // Events at one time keep the order they were queued in. A value by pointer points into
    // its taken event, which stays until the next block's take.
    std::vector<mp::MpEventRecord>& records = records_;
    records.clear();
    for (const Pending& p : pending_.takeAll()) {
        mp::MpEventRecord r{};
        r.time = p.time;
        r.type = p.type;
        r.pinId = p.pin;
        r.size = static_cast<int32_t>(p.bytes.size);
        // Example: an int under Auto is inline and a 12-byte text under Auto goes by pointer. A
        // 12-byte value under Inline copies its first 8 bytes while size still says 12.
        const bool inlined = p.storage == Storage::Inline ||
                             (p.storage == Storage::Auto && p.bytes.size <= sizeof r.inlineData);
        if (inlined) {
            if (p.bytes.size > 0) {
                std::memcpy(r.inlineData, p.bytes.data(),
                            std::min(p.bytes.size, sizeof r.inlineData));
            }
        } else {
            // An empty value still travels by a valid pointer, as the host's would.
            static const uint8_t kNoBytes = 0;
            r.dataPtr = p.bytes.size == 0 ? &kNoBytes : p.bytes.data();
        }
        records.push_back(r);
    }
    pending_.clear();
    runBlock(count, records);
}

// runBlock rewrites the records' next fields, so any links the caller set are replaced by the
// given order.
void ProcessingDriver::processEvents(int32_t count, std::vector<mp::MpEventRecord> records) {
    pending_.clear();
    runBlock(count, records);
}

void ProcessingDriver::runBlock(int32_t count, std::vector<mp::MpEventRecord>& records) {
    const int32_t blockSize = std::max<int32_t>(audio_.getBlockSize(), 1);
    // With block size 64, a count of -1 or 100 runs 64 samples and 0 stays 0.
    if (count < 0 || count > blockSize) {
        count = blockSize; // the buffers hold one host block
    }
    // Stamped before ProcessBlock, so the calls the module makes during this block carry this
    // block's index. The counter also advances when the module is missing or sleeping.
    audio_.setCurrentBlock(blocks_);
    ++blocks_;
    if (module_ == nullptr) {
        return;
    }
    if (asleep_ && records.empty()) {
        holdOutputs(count);
        return;
    }
    asleep_ = false;
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        records[i].next = &records[i + 1];
    }
    if (!records.empty()) {
        records.back().next = nullptr;
    }
    // Any RequestSleep during this call puts the module to sleep, and a block without one wakes
    // it. Another module sharing this AudioHost would have its requests counted here too.
    const int32_t sleepsBefore = audio_.sleepRequests();
    module_->ProcessBlock(count, records.empty() ? nullptr : records.data());
    ++calls_;
    lastCount_ = count;
    asleep_ = audio_.sleepRequests() > sleepsBefore;
}

// Example: after a 64-sample call, each audio output's b[63] fills its first count samples. Before
// any call, the held value is 0.
void ProcessingDriver::holdOutputs(int32_t count) {
    for (const common::PinDescription& pin : moduleDescription_.pins) {
        if (pin.datatype != mp::PDT_AUDIO || pin.direction != common::PinDirection::Out) {
            continue;
        }
        float* b = buffer(pin.index);
        if (b == nullptr) {
            continue;
        }
        const float last = lastCount_ > 0 ? b[lastCount_ - 1] : 0.0f;
        std::fill(b, b + count, last);
    }
}

} // namespace plughost::newer
