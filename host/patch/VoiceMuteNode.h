// "Mute_Voice_Control_ID_JQ2008" of jqvoicemute in a patch, one per voice: "Active" ON, its gate
// and "<Voice or Group ID (index)" fed by the voice, "Level Control [B]" multiplying the voice in
// the mix, "Env.TimeScaler Control [A]" left unconnected. Like the player it has the voice's
// "active" input: a suspended voice's module is not called.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace plughost::patch {

constexpr const char* kVoiceMuteModuleId = "Mute_Voice_Control_ID_JQ2008";

class VoiceMuteNode : public PatchNode {
public:
    enum Pin : int32_t {
        kGate = 0,
        kIdIn = 1,
        kReleaseRatio = 2,
        kFadeTime = 3,
        kTimeScale = 4,
        kLevel = 5,
        kIdOut = 6,
        kActive = 7,
        kVoiceActive = 8, // the host's own input, not a pin of the module
    };

    // fadeMilliseconds: the fade of a voice that is taken over. Null with one line in error when
    // the plug-in has no such module or makes none.
    static std::unique_ptr<VoiceMuteNode> create(const older::OlderPlugin& plugin,
                                                 int32_t blockSize, float sampleRate,
                                                 double fadeMilliseconds, std::string& error);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const PatchEvent& event) override;

    older::OlderModuleHost& host() { return *host_; }

private:
    explicit VoiceMuteNode(std::unique_ptr<older::OlderModuleHost> host) : host_(std::move(host)) {
        declareOutputs(kLevel + 1);
    }

    std::unique_ptr<older::OlderModuleHost> host_;
    TimedQueue activity_;   // the voice's "active" changes
    bool suspended_ = true; // every voice starts idle
    bool processed_ = false;
};

} // namespace plughost::patch
