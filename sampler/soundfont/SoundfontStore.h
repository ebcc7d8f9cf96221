// The process-wide SoundFont store, where the sample loader and the players meet.
//
// The loader asks for a (file, bank, preset) combination and gets a plain integer handle, which it
// publishes on a pin; a player looks the handle up when a note starts. One SoundfontData is shared
// by every selection of the same path; each selection is expanded into its zone list once, when it
// is made. Everything is kept alive by hand-kept reference counts: an entry and its selection live
// while the selection's refCount is above 0, a SoundfontData while some selection uses it.
//
// Threads: every user runs in the host's processing callbacks; the store takes no lock.
//
// Use from a player (see soundfontUser in SoundfontUser.h):
//   retainSoundfont(h);                        // when a note takes over handle h
//   if (const SoundfontEntry* e = lookupSoundfont(h)) {
//       e->selection->selectZones(0, key, velocity, zones);  // zones: reverse list order
//       const SoundfontData& d = *e->selection->data;         // d.sampleData(), d.sampleHeader()
//   }
//   releaseSoundfont(h);                       // when the note ends or the handle changes
// A returned entry pointer stays valid until the entry's last reference is released.
#pragma once

#include "sampler/soundfont/PresetSelection.h"
#include "sampler/soundfont/SoundfontData.h"
#include "sdk3/HostFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace sampler {

struct SoundfontEntry {
    int32_t handle = -1; // the entry's key, 0..32767
    std::u16string path; // full path as resolved by the host; compared exactly
    int32_t bank = 0;    // bank asked for
    int32_t preset = 0;  // preset asked for
    std::unique_ptr<PresetSelection> selection;
};

class SoundfontStore {
public:
    static constexpr int32_t kHandleCount = 32768;

    SoundfontStore() = default;
    SoundfontStore(const SoundfontStore&) = delete;
    SoundfontStore& operator=(const SoundfontStore&) = delete;
    // Frees every entry and every SoundfontData whose count drops to 0 on the way.
    ~SoundfontStore();

    // A handle for path/bank/preset with one more reference, or -1 when the file could not be
    // loaded or every handle is taken. The same path/bank/preset again returns the same handle;
    // an already loaded path is not read again. The caller keeps (and closes) file.
    int32_t acquire(mp::HostFile& file, const std::u16string& path, int32_t bank, int32_t preset);
    // Drops one reference; the selection's remaining count. 0 (nothing done) for a negative
    // handle, -1 for a handle that is not in the store.
    int32_t release(int32_t handle);
    // Adds one reference when the handle is in the store; otherwise nothing.
    void retain(int32_t handle);
    // The entry of handle, or null.
    const SoundfontEntry* lookup(int32_t handle) const;

    size_t size() const { return entries_.size(); }

private:
    int32_t acquireOrThrow(mp::HostFile& file, const std::u16string& path, int32_t bank,
                           int32_t preset);
    int32_t drawHandle();
    static void dropData(SoundfontData* data);

    // Entries by path, bank and preset. Every entry of one path shares one SoundfontData and
    // each combination has one entry, so this finds what a walk over all entries would.
    using Combination = std::tuple<std::u16string, int32_t, int32_t>;

    std::map<int32_t, SoundfontEntry> entries_;
    std::map<Combination, int32_t> byCombination_;
    uint32_t randomState_ = 1; // the C library's linear congruential rule, never reseeded
};

// The one store of this library, made on first use and destroyed at process exit.
SoundfontStore& soundfontStore();

// Shorthands for the process-wide store.
int32_t acquireSoundfont(mp::HostFile& file, const std::u16string& path, int32_t bank,
                         int32_t preset);
int32_t releaseSoundfont(int32_t handle);
void retainSoundfont(int32_t handle);
const SoundfontEntry* lookupSoundfont(int32_t handle);

} // namespace sampler
