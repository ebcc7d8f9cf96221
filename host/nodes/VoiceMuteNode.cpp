/*
 * Runs a voice-mute module for one voice. Gate and id inputs are buffered for catchUp, and the
 * voice's active changes decide each block whether the module is processed or only suspended.
 */
#include "host/nodes/VoiceMuteNode.h"

namespace plughost::nodes {

using patch::PatchEvent;
using patch::TimedInput;

VoiceMuteNode::VoiceMuteNode(std::unique_ptr<older::OlderModuleHost> made, double fadeMilliseconds)
    : OlderModuleNode(std::move(made)) {
    declareOutputs(voicemute::PIN_LEVEL_OUT + 1);
    host_->setInput(voicemute::PIN_ACTIVE, 1.0);
    // The pin counts a sample value of 1.0 as 10 ms (the host's panels show it as 10).
    host_->setInput(voicemute::PIN_FADE_TIME, fadeMilliseconds / 10.0);
    host_->setConnected(voicemute::PIN_TIME_SCALE_OUT, false);
}

void VoiceMuteNode::receive(int32_t input, const PatchEvent& event) {
    switch (input) {
    case voicemute::PIN_GATE:
    case voicemute::PIN_ID_IN:
        arrive(input, event);
        break;
    case PIN_VOICE_ACTIVE:
        activity_.insert(input, event);
        break;
    default:
        break;
    }
}

void VoiceMuteNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    const uint64_t end = blockStart + static_cast<uint64_t>(frames);
    catchUp(blockStart);
    bool suspendAfter = suspended_;
    bool wakes = false;
    for (const TimedInput& change : activity_.take(end)) {
        suspendAfter = change.event.value == 0.0;
        // Any activation in the block runs the module fully, even if a later change in the same
        // block suspends it again.
        wakes = wakes || change.event.value != 0.0;
    }
    if (suspended_ && !wakes) {
        // When suspendBlock returns true, the output buffer is not passed on for this block.
        processed_ = !host_->suspendBlock(frames);
    } else {
        host_->processBlock(frames);
        processed_ = true;
    }
    suspended_ = suspendAfter;
    if (processed_) {
        setAudio(voicemute::PIN_LEVEL_OUT, host_->buffer(voicemute::PIN_LEVEL_OUT));
    }
}

} // namespace plughost::nodes
