// Built only into the fuzz copy of zorsampler: two extra exports that let the SoundFont fuzz
// target see the process-wide store from outside the library, so it can check that releasing
// every module leaves nothing behind.
#include "sampler/soundfont/SoundfontStore.h"

#include <cstdint>

#define PLUGKIT_FUZZ_EXPORT extern "C" __attribute__((visibility("default")))

// Entries in the store.
PLUGKIT_FUZZ_EXPORT int32_t plugkitFuzzStoreSize() {
    return static_cast<int32_t>(sampler::soundfontStore().size());
}

// The SoundfontData behind a handle, or null when the handle is not in the store.
PLUGKIT_FUZZ_EXPORT const void* plugkitFuzzStoreData(int32_t handle) {
    const sampler::SoundfontEntry* entry = sampler::lookupSoundfont(handle);
    return entry != nullptr ? entry->selection->data : nullptr;
}
