#include "host/play/PlayPatch.h"

#include "host/common/Utf16.h"
#include "host/render/ChannelPlan.h"
#include "host/render/RenderLength.h"
#include "host/render/SoundfontPresets.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace plughost::play {

namespace {

constexpr int32_t kPercussionChannel = 10;
// How much later than a message the polyphony control may deliver what it makes of it (as the
// render waits for it).
constexpr uint64_t kModuleDelay = 256;

// The presets a table can play, each once.
std::vector<render::PresetChange> distinct(const std::vector<render::PresetChoice>& table) {
    std::set<std::pair<int32_t, int32_t>> seen;
    std::vector<render::PresetChange> out;
    for (const render::PresetChoice& p : table) {
        if (seen.insert({p.bank, p.preset}).second) {
            out.push_back({0.0, p});
        }
    }
    return out;
}

} // namespace

PlayPatch::PlayPatch() = default;
PlayPatch::~PlayPatch() = default;

bool PlayPatch::build(const PlayOptions& po, std::vector<std::string>& warnings,
                      std::string& error) {
    options_ = std::make_unique<render::RenderOptions>(po.render);
    render::RenderOptions& o = *options_;
    if (!render::loadPlugins(o, plugins_, error)) {
        return false;
    }
    // Live, one SoundFont: the stack's first file.
    o.soundfonts.resize(std::min<size_t>(o.soundfonts.size(), 1));
    if (o.soundfonts.empty()) {
        error = "no SoundFont to play";
        return false;
    }
    const std::string& soundfont = o.soundfonts.front();
    std::vector<render::SoundfontPreset> presets;
    std::string why;
    if (render::readSoundfontPresets(soundfont, presets, why) != render::PresetReadStatus::Ok ||
        presets.empty()) {
        error = soundfont + ": not a SoundFont 2 file with presets" +
                (why.empty() ? std::string() : " (" + why + ")");
        return false;
    }
    render::PresetData data;
    render::ChannelPlanOptions planning;
    planning.forced = po.forced;
    planning.data = {render::readPresetData(soundfont, data) ? &data : nullptr};
    std::vector<render::PresetChoice> normal =
        render::playablePresets(presets, planning, false, warnings);
    std::vector<std::string> unused; // the forced preset's line is said once, above
    std::vector<render::PresetChoice> percussion =
        render::playablePresets(presets, planning, true, unused);

    // One plan per channel that may play, listing every preset it can play, so that the zone
    // SoundFont holds them all and each chain has voices for the most zones any note takes.
    o.channels.clear();
    for (int32_t channel = 1; channel <= 16; ++channel) {
        if (po.onlyChannel != 0 && channel != po.onlyChannel) {
            continue;
        }
        render::ChannelPlan plan;
        plan.channel = channel;
        plan.presets = distinct(channel == kPercussionChannel ? percussion : normal);
        o.channels.push_back(std::move(plan));
    }
    presets_ = std::make_unique<LivePresets>(std::move(normal), std::move(percussion));

    std::vector<int32_t> voicesOf;
    std::string warning;
    std::vector<int32_t> zoneCounts;
    zones_ = render::makeZones(o, voicings_, voicesOf, warning, &zoneCounts);
    if (!warning.empty()) {
        warnings.push_back(warning);
    }
    if (zones_.empty()) {
        error = soundfont + ": the host cannot read the SoundFont's zones to play it live";
        return false;
    }
    // Every zone preset held from now on: a note's player only takes a handle from this table.
    const auto rate = static_cast<float>(o.sampleRate);
    auto handles = std::make_shared<std::vector<int32_t>>();
    for (int32_t zone = 0; zone < zoneCounts.front(); ++zone) {
        auto keeper = std::make_unique<nodes::LoaderNode>(
            *plugins_.sampler, o.blockSize, rate, zones_,
            std::vector<nodes::LoaderSelection>{{0, zone / 128, zone % 128, 0}});
        if (!keeper->ok()) {
            error = keeper->error();
            return false;
        }
        keeper->process(0, o.blockSize);
        if (keeper->handle() < 0) {
            error = soundfont + ": the sample loader could not load it as a SoundFont 2 file";
            return false;
        }
        handles->push_back(keeper->handle());
        keepers_.push_back(std::move(keeper));
    }

    patch_ = std::make_unique<patch::Patch>(o.blockSize);
    patch::Patch& patch = *patch_;
    midiRoom_ = po.midiRoom;
    cycle_.reserve(midiRoom_);
    live_ = &patch.add(std::make_unique<LiveMidiNode>(midiRoom_ * 2));
    voices_ = 0;
    for (const int32_t n : voicesOf) {
        voices_ += n;
    }
    auto& mix = patch.add(std::make_unique<patch::MixNode>(
        voices_, o.blockSize,
        [this](std::span<const float> mixed) {
            const size_t frames = mixed.size() / 2;
            for (size_t k = 0; k < frames; ++k) {
                left_[k] = mixed[2 * k];
                right_[k] = mixed[2 * k + 1];
            }
        },
        static_cast<float>(std::pow(10.0, o.gainDb / 20.0))));
    render::ChainParts parts{o, plugins_, voicings_, zones_, patch, *live_, nullptr, mix};
    parts.presetAt = [presets = presets_.get()](int32_t channel, uint64_t time) {
        return presets->at(channel, time);
    };
    parts.zoneHandles = handles;
    int32_t firstVoice = 0;
    for (size_t i = 0; i < o.channels.size(); ++i) {
        if (!render::addChain(parts, o.channels[i], voicesOf[i], firstVoice, chains_, error)) {
            return false;
        }
        firstVoice += voicesOf[i];
    }
    if (!patch.prepare(error)) {
        return false;
    }
    // Nothing the blocks queue or send grows on the process thread: the most a block brings,
    // the live messages and the song's, twice over for what the nodes add.
    patch.makeRoom(static_cast<int32_t>(std::min<size_t>(midiRoom_ * 4, 1 << 16)));
    // One block of silence before the first cycle: every node's first call (a module's defaults
    // and start, its first process) happens here, not on the process thread, where thousands of
    // them at once would overrun the cycle. What plays starts one block later in the patch's time.
    std::vector<float> primed(static_cast<size_t>(patch.blockSize()) * 2);
    left_ = primed.data();
    right_ = primed.data() + patch.blockSize();
    patch.runBlock(patch.blockSize());
    left_ = right_ = nullptr;
    const uint64_t origin = patch.now();
    for (const render::SongMessage& m : po.song) {
        song_.push_back({origin + render::hostTime(m.seconds, o.sampleRate), m.message});
    }
    std::stable_sort(
        song_.begin(), song_.end(),
        [](const patch::TimedMessage& a, const patch::TimedMessage& b) { return a.time < b.time; });
    songEnd_ = song_.empty() ? 0 : song_.back().time + kModuleDelay;
    return true;
}

bool PlayPatch::addMidi(int32_t frame, uint32_t message) {
    if (cycle_.size() >= midiRoom_) {
        ++cycleDropped_;
        return false;
    }
    cycle_.push_back(Message{frame, message});
    return true;
}

void PlayPatch::runBlock(int32_t first, int32_t frames) {
    const uint64_t start = patch_->now();
    const uint64_t end = start + static_cast<uint64_t>(frames);
    presets_->beginBlock();
    // The song's messages and the live ones of this block, merged by time (the song's first).
    auto live = std::find_if(cycle_.begin(), cycle_.end(),
                             [first](const Message& m) { return m.frame >= first; });
    const auto liveEnd = std::find_if(live, cycle_.end(), [first, frames](const Message& m) {
        return m.frame >= first + frames;
    });
    const auto give = [this, start](uint64_t time, uint32_t message) {
        live_->add(static_cast<int32_t>(time - start), message);
        presets_->take(time, message);
    };
    while (nextSong_ < song_.size() && song_[nextSong_].time < end) {
        const patch::TimedMessage& m = song_[nextSong_];
        const uint64_t time = std::max(m.time, start);
        for (; live != liveEnd && start + static_cast<uint64_t>(live->frame - first) < time;
             ++live) {
            give(start + static_cast<uint64_t>(live->frame - first), live->message);
        }
        give(time, m.message);
        ++nextSong_;
    }
    for (; live != liveEnd; ++live) {
        give(start + static_cast<uint64_t>(std::max(live->frame - first, 0)), live->message);
    }
    patch_->runBlock(frames);
}

void PlayPatch::process(int32_t frames, float* left, float* right) {
    // Frames in order: a message before the one before it is taken at that one's frame.
    for (size_t i = 1; i < cycle_.size(); ++i) {
        cycle_[i].frame = std::max(cycle_[i].frame, cycle_[i - 1].frame);
    }
    const int32_t block = patch_->blockSize();
    for (int32_t first = 0; first < frames; first += block) {
        const int32_t n = std::min(block, frames - first);
        left_ = left + first;
        right_ = right + first;
        runBlock(first, n);
    }
    cycle_.clear();
    const int64_t dropped = cycleDropped_ + live_->dropped();
    dropped_.store(dropped, std::memory_order_relaxed);
    sounding_.store(render::sounding(chains_), std::memory_order_relaxed);
    if (!song_.empty() && !finished_.load(std::memory_order_relaxed) && nextSong_ >= song_.size() &&
        patch_->now() >= songEnd_ && render::allSilent(chains_)) {
        finished_.store(true, std::memory_order_relaxed);
    }
}

} // namespace plughost::play
