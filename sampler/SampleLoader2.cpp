#include "sampler/SampleLoader2.h"

#include "sampler/soundfont/SoundfontStore.h"
#include "sdk3/MpFactory.h"

namespace sampler {

namespace {

const int32_t registered = mp::RegisterModule(u"QO Sample Loader", mp::MP_KIND_PROCESSING,
                                              &mp::createModule<SampleLoader2>);

} // namespace

SampleLoader2::SampleLoader2(mp::IMpUnknown* hostObject) : MpBase(hostObject) {
    // The handle output starts at "no SoundFont": the start event then announces -1, never a
    // number that may be another loader's live handle. Set before registering, so nothing is
    // sent yet.
    pinHandle_.SetValue(-1);
    pinFileName_.Register(this, PIN_FILE_NAME);
    pinBank_.Register(this, PIN_BANK);
    pinPreset_.Register(this, PIN_PRESET);
    pinHandle_.Register(this, PIN_HANDLE);
}

SampleLoader2::~SampleLoader2() {
    releaseSoundfont(heldHandle_);
}

int32_t SampleLoader2::acquireCurrent() {
    mp::IMpAudioHost* audioHost = getHost();
    if (audioHost == nullptr) {
        return -1;
    }
    const std::u16string& name = pinFileName_.Value();
    // The full path is the key under which loaded files are shared.
    char16_t fullPath[kPathCapacity] = {};
    audioHost->findFullPath(name.c_str(), kPathCapacity, fullPath);
    fullPath[kPathCapacity - 1] = 0;

    mp::HostFile* file = nullptr;
    if (audioHost->openHostFile(name.c_str(), &file) != 0 || file == nullptr) {
        return -1;
    }
    const int32_t handle = acquireSoundfont(*file, fullPath, pinBank_.Value(), pinPreset_.Value());
    file->close();
    return handle;
}

void SampleLoader2::AfterPinUpdates() {
    if (!pinFileName_.IsUpdated() && !pinBank_.IsUpdated() && !pinPreset_.IsUpdated()) {
        return;
    }
    // The new handle is taken before the old one is let go, so the same file is found still
    // loaded (and not read again) when only the bank or preset changed.
    const int32_t old = heldHandle_;
    heldHandle_ = acquireCurrent();
    pinHandle_.SetValue(heldHandle_);
    releaseSoundfont(old);
}

} // namespace sampler
