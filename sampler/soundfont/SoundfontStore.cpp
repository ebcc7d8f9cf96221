/*
 * Keeps two maps in step: entries_ owns each entry and its selection by handle, and byCombination_
 * finds the handle for a path, bank and preset. acquireOrThrow reuses an existing combination, or
 * shares the SoundfontData of another entry with the same path, or loads a new one. It then builds
 * the selection, inserts it into both maps and only then takes its reference on the data. release
 * undoes these steps once a selection's count reaches 0.
 */
#include "sampler/soundfont/SoundfontStore.h"

#include <new>

namespace sampler {

SoundfontStore::~SoundfontStore() {
    // Each remaining entry gives up its one reference on its data, so data shared by several
    // selections is deleted exactly when the last of them drops it; the selections themselves go
    // with entries_.
    for (auto& [handle, entry] : entries_) {
        dropData(entry.selection->data);
    }
}

void SoundfontStore::dropData(SoundfontData* data) {
    // A null pointer is ignored; the data is deleted once its count reaches 0 or below.
    if (data && --data->refCount <= 0) {
        delete data;
    }
}

int32_t SoundfontStore::drawHandle() {
    do {
        // Starting from state 1: 1*214013+2531011 = 2745024, and (2745024>>16)&0x7FFF = 41, so the
        // first handle is 41. Bits 16 to 30 keep every handle in 0..32767, and a handle already in
        // use is drawn again.
        randomState_ = randomState_ * 214013u + 2531011u;
    } while (entries_.count(int32_t((randomState_ >> 16) & 0x7FFF)));
    return int32_t((randomState_ >> 16) & 0x7FFF);
}

int32_t SoundfontStore::acquire(mp::HostFile& file, const std::u16string& path, int32_t bank,
                                int32_t preset) {
    try {
        // Only bad_alloc is turned into -1; any other exception passes on to the caller.
        return acquireOrThrow(file, path, bank, preset);
    } catch (const std::bad_alloc&) {
        // A file too big for memory is a load failure like any other; nothing was committed.
        return -1;
    }
}

int32_t SoundfontStore::acquireOrThrow(mp::HostFile& file, const std::u16string& path, int32_t bank,
                                       int32_t preset) {
    // A repeated combination costs one more selection reference and no file read.
    if (auto same = byCombination_.find({path, bank, preset}); same != byCombination_.end()) {
        ++entries_.at(same->second).selection->refCount;
        return same->second;
    }
    // Every handle taken: drawing one would never end. Checked before anything is made or read.
    if (entries_.size() >= size_t(kHandleCount)) {
        return -1;
    }
    SoundfontData* data = nullptr;
    // Tuples compare the path first, so the lowest bank and preset find the first key with this
    // path. For example, with (p,0,5) and (p,1,0) stored, this lands on (p,0,5).
    if (auto samePath = byCombination_.lower_bound({path, INT32_MIN, INT32_MIN});
        samePath != byCombination_.end() && std::get<0>(samePath->first) == path) {
        data = entries_.at(samePath->second).selection->data;
    }
    std::unique_ptr<SoundfontData> fresh; // owned here until the entry is in the store
    if (!data) {
        fresh = std::make_unique<SoundfontData>();
        if (loadSoundfont(*fresh, file) != 0) {
            // fresh frees the partly loaded data on this return.
            return -1;
        }
        data = fresh.get();
    }

    auto selection = std::make_unique<PresetSelection>();
    selection->data = data;
    selection->refCount = 1;
    // A preset whose narrowed int8_t value is negative, such as -1, gets no zones built.
    selection->preset = int8_t(preset);
    selection->bank = int8_t(bank);
    if (selection->preset >= 0) {
        selection->rebuildZones(bank, selection->preset);
    }

    // This cannot loop forever, because a full store has already returned.
    const int32_t handle = drawHandle();
    SoundfontEntry entry;
    entry.handle = handle;
    entry.path = path;
    entry.bank = bank;
    entry.preset = preset;
    entry.selection = std::move(selection);
    const auto where = entries_.emplace(handle, std::move(entry)).first;
    try {
        byCombination_.emplace(Combination{path, bank, preset}, handle);
    } catch (...) {
        // This keeps both maps in step. The data count has not been raised yet and fresh still
        // owns new data, so nothing is left behind.
        entries_.erase(where);
        throw;
    }
    // Committed: the selection's reference on the file.
    ++data->refCount;
    // From here the data's reference count governs its life.
    fresh.release();
    return handle;
}

int32_t SoundfontStore::release(int32_t handle) {
    // -1, the value for no handle, is accepted and ignored.
    if (handle < 0) {
        return 0;
    }
    auto it = entries_.find(handle);
    if (it == entries_.end()) {
        return -1;
    }
    PresetSelection& selection = *it->second.selection;
    const int32_t remaining = --selection.refCount;
    if (remaining <= 0) {
        dropData(selection.data);
        const SoundfontEntry& entry = it->second;
        // The combination key is read from the entry, so it must be erased before the entry.
        byCombination_.erase({entry.path, entry.bank, entry.preset});
        entries_.erase(it);
    }
    return remaining;
}

void SoundfontStore::retain(int32_t handle) {
    auto it = entries_.find(handle);
    if (it != entries_.end()) {
        ++it->second.selection->refCount;
    }
}

const SoundfontEntry* SoundfontStore::lookup(int32_t handle) const {
    auto it = entries_.find(handle);
    // std::map nodes stay put when other entries are added or erased, so the pointer lasts as long
    // as this entry.
    return it == entries_.end() ? nullptr : &it->second;
}

SoundfontStore& soundfontStore() {
    // Built on the first call from any of the shorthands below.
    static SoundfontStore store;
    return store;
}

int32_t acquireSoundfont(mp::HostFile& file, const std::u16string& path, int32_t bank,
                         int32_t preset) {
    return soundfontStore().acquire(file, path, bank, preset);
}

int32_t releaseSoundfont(int32_t handle) {
    return soundfontStore().release(handle);
}

void retainSoundfont(int32_t handle) {
    soundfontStore().retain(handle);
}

const SoundfontEntry* lookupSoundfont(int32_t handle) {
    return soundfontStore().lookup(handle);
}

} // namespace sampler
