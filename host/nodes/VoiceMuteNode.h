// "Mute_Voice_Control_ID_JQ2008" of jqvoicemute in a patch, one per voice, its inputs and outputs
// the module's pins (voicemute/VoiceMutePinIndex.h): "Active" ON, its gate
// and "<Voice or Group ID (index)" fed by the voice, "Level Control [B]" multiplying the voice in
// the mix, "Env.TimeScaler Control [A]" left unconnected. Like the player it has the voice's
// "active" input: a suspended voice's module is not called.
#pragma once

#include "host/nodes/OlderModuleNode.h"
#include "host/older/OlderModuleHost.h"
#include "host/patch/TimedQueue.h"
#include "voicemute/VoiceMutePinIndex.h"

#include <algorithm>
#include <memory>

namespace plughost::nodes {

class VoiceMuteNode : public OlderModuleNode {
public:
    // The host's own input beside the module's pins.
    enum Input : int32_t { PIN_VOICE_ACTIVE = voicemute::PIN_COUNT };

    static constexpr const char* kModuleId = "Mute_Voice_Control_ID_JQ2008";
    // The made module, its inputs set (see makeOlderModuleNode); fadeMilliseconds: the fade of a
    // voice that is taken over.
    VoiceMuteNode(std::unique_ptr<older::OlderModuleHost> made, double fadeMilliseconds);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    void makeRoom(int32_t events) override {
        events = std::min(events, patch::kVoiceEventRoom);
        OlderModuleNode::makeRoom(events);
        activity_.reserve(events);
    }
    // A suspended voice whose module has nothing queued: each block would only move its clock,
    // which the next call catches up.
    bool resting() const override { return suspended_ && activity_.empty() && host_->resting(); }

private:
    patch::TimedQueue activity_; // the voice's "active" changes
    bool suspended_ = true;      // every voice starts idle
    bool processed_ = false;
};

} // namespace plughost::nodes
