// GUI pins: one value each, for int32, float, bool and wide text. The host stores a value with
// StoreRaw and then runs Notify; module code reads Value and writes with SetValue, which sends the
// value to the host only when it changed, and never runs the module's own callbacks.
#pragma once

#include "sdk3/MpGuiBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace mp {

class MpGuiPinBase {
public:
    virtual ~MpGuiPinBase() = default;
    // Stores the host's bytes (the voice is ignored); true when the value changed.
    virtual bool StoreRaw(int32_t voice, int32_t size, const void* data) = 0;
    // Runs the pin's callback on its owner, if it has one.
    virtual void Notify(int32_t voice) = 0;
    virtual int32_t Datatype() const = 0;
};

class MpGuiPinSimpleBase : public MpGuiPinBase {
public:
    int32_t getId() const { return id; }

protected:
    int32_t id = -1;
    MpGuiBase* owner = nullptr;
};

namespace detail {

// How each value type is held, compared and handed over as bytes.
template <typename T> struct GuiPinTraits;

template <> struct GuiPinTraits<int32_t> {
    using Stored = int32_t;
    static constexpr int32_t datatype = PDT_INT;
    static Stored start() { return 0; }
    static bool differs(Stored a, Stored b) { return a != b; }
    static int32_t rawSize(const Stored&) { return 4; }
    static const void* rawData(const Stored& v) { return &v; }
    // The host sends 4 bytes; fewer are taken over a zero value, more are cut to 4.
    static Stored fromRaw(int32_t size, const void* data) {
        Stored v = 0;
        if (data != nullptr && size > 0) {
            std::memcpy(&v, data, static_cast<size_t>(std::min<int32_t>(size, 4)));
        }
        return v;
    }
};

template <> struct GuiPinTraits<float> {
    using Stored = float;
    static constexpr int32_t datatype = PDT_FLOAT;
    static Stored start() { return 0.0f; }
    // Plain inequality: a NaN on either side counts as a change.
    static bool differs(Stored a, Stored b) { return a != b; }
    static int32_t rawSize(const Stored&) { return 4; }
    static const void* rawData(const Stored& v) { return &v; }
    static Stored fromRaw(int32_t size, const void* data) {
        Stored v = 0.0f;
        if (data != nullptr && size > 0) {
            std::memcpy(&v, data, static_cast<size_t>(std::min<int32_t>(size, 4)));
        }
        return v;
    }
};

// A bool pin holds one byte exactly as the host sent it, so it may hold values other than 0 and
// 1 (a 1-byte value 02 stays 02). Value() reads any non-zero byte as true; IsTrue/IsFalse test for
// exactly 1 and 0.
template <> struct GuiPinTraits<bool> {
    using Stored = uint8_t;
    static constexpr int32_t datatype = PDT_BOOL;
    static Stored start() { return 0; }
    static bool differs(Stored a, Stored b) { return a != b; }
    static int32_t rawSize(const Stored&) { return 1; }
    static const void* rawData(const Stored& v) { return &v; }
    // 4 bytes are an int32 compared with 0; any other size gives the first byte as is.
    static Stored fromRaw(int32_t size, const void* data) {
        if (data == nullptr || size <= 0) {
            return 0;
        }
        if (size == 4) {
            int32_t word = 0;
            std::memcpy(&word, data, 4);
            return word != 0 ? 1 : 0;
        }
        return *static_cast<const uint8_t*>(data);
    }
};

template <> struct GuiPinTraits<std::u16string> {
    using Stored = std::u16string;
    static constexpr int32_t datatype = PDT_TEXT;
    static Stored start() { return {}; }
    static bool differs(const Stored& a, const Stored& b) { return a != b; }
    static int32_t rawSize(const Stored& v) { return static_cast<int32_t>(v.size() * 2); }
    static const void* rawData(const Stored& v) { return v.data(); }
    // size / 2 characters, without a terminating zero.
    static Stored fromRaw(int32_t size, const void* data) {
        if (data == nullptr || size < 2) {
            return {};
        }
        Stored v(static_cast<size_t>(size / 2), u'\0');
        std::memcpy(v.data(), data, v.size() * 2);
        return v;
    }
};

// Sends a pin value to the owner's host (voice 0).
void sendGuiPinValue(MpGuiBase* owner, int32_t id, int32_t size, const void* data);

} // namespace detail

template <typename T> class MpGuiPin : public MpGuiPinSimpleBase {
    using Traits = detail::GuiPinTraits<T>;
    using Stored = typename Traits::Stored;

public:
    MpGuiPin() = default;
    MpGuiPin(const MpGuiPin&) = delete;

    bool StoreRaw(int32_t /*voice*/, int32_t size, const void* data) override {
        Stored incoming = Traits::fromRaw(size, data);
        const bool changed = Traits::differs(incoming, value);
        value = std::move(incoming);
        return changed;
    }
    void Notify(int32_t /*voice*/) override {
        if (callback != nullptr && owner != nullptr) {
            (owner->*callback)();
        }
    }
    int32_t Datatype() const override { return Traits::datatype; }

    // Resets the value, remembers owner, id and callback and enters the pin into the owner's table.
    virtual void Initialise(MpGuiBase* newOwner, int32_t newId, MpGuiCallback newCallback) {
        callback = newCallback;
        value = Traits::start();
        id = newId;
        owner = newOwner;
        owner->registerPin(id, this);
    }
    // The same with a handler of the derived module class.
    template <class M> void Initialise(M* newOwner, int32_t newId, void (M::*handler)()) {
        Initialise(static_cast<MpGuiBase*>(newOwner), newId, static_cast<MpGuiCallback>(handler));
    }
    virtual void ReservedHook(int32_t, int32_t, int32_t) {}
    virtual int32_t RawSize() const { return Traits::rawSize(value); }
    virtual const void* RawData() const { return Traits::rawData(value); }
    virtual int32_t ReservedQuery() { return 0; }

    // The current value (a bool pin reads any non-zero byte as true).
    T Value() const {
        if constexpr (std::is_same_v<T, bool>) {
            return value != 0;
        } else {
            return value;
        }
    }
    // Stores and sends v when it differs from the current value; otherwise does nothing.
    void SetValue(const T& v) {
        Stored incoming = toStored(v);
        if (!Traits::differs(incoming, value)) {
            return;
        }
        value = std::move(incoming);
        Resend();
    }
    // Sends the current value whether or not it changed.
    void Resend() { detail::sendGuiPinValue(owner, id, RawSize(), RawData()); }
    // Assigning from another pin copies its value with SetValue semantics (a bool pin's byte is
    // copied as is); id, owner and callback stay.
    MpGuiPin& operator=(const MpGuiPin& other) {
        CopyFrom(other);
        return *this;
    }
    void CopyFrom(const MpGuiPin& other) {
        if (!Traits::differs(other.value, value)) {
            return;
        }
        value = other.value;
        Resend();
    }

    // Bool pins: exactly the byte 1 / exactly the byte 0.
    bool IsTrue() const { return value == Stored{1}; }
    bool IsFalse() const { return value == Stored{0}; }

private:
    static Stored toStored(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            return v ? 1 : 0;
        } else {
            return v;
        }
    }

    Stored value = Traits::start();
    MpGuiCallback callback = nullptr;
};

} // namespace mp
