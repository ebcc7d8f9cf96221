// In steady state the player's ProcessBlock allocates nothing: counted with a replacement of the
// global allocation functions, which the plug-in's own allocations also reach.
#include "tests/player/PlayerRig.h"
#include "tests/support/CountedAllocation.h"

#include <cstddef>

using namespace playertest;

namespace {

// Records for one block, built before counting: a stream start/stop of gate and pitch each.
struct BlockEvents {
    std::vector<mp::MpEventRecord> records;
    void add(int32_t time, int32_t type, int32_t pin) {
        mp::MpEventRecord r{};
        r.time = time;
        r.type = type;
        r.pinId = pin;
        records.push_back(r);
    }
    const mp::MpEventRecord* link() {
        for (size_t i = 0; i + 1 < records.size(); ++i)
            records[i].next = &records[i + 1];
        return records.empty() ? nullptr : records.data();
    }
};

} // namespace

TEST_F(PlayerRig, ProcessBlockAllocatesNothingAfterTheFirstNote) {
    // Two looping layers, so note starts rebuild a list that has been this long before.
    sf2::writer::SampleDefinition s = constantSample(2000, 1200);
    s.loopStart = 100;
    s.loopEnd = 1900;
    const sf2::writer::Gen loop = sf2::writer::genValue(54, 1);
    const int32_t handle = load("steady.sf2", soundfont({{s, {loop}}, {s, {loop}}}));
    playNote(handle, 0.5f);
    run(2);

    mp::IMpPlugin* module = player_->plugin();
    float* gate = player_->buffer(PIN_GATE);
    float* pitch = player_->buffer(PIN_PITCH);
    for (int32_t i = 0; i < kBlock; ++i) {
        gate[i] = (i / 8) % 2 ? 1.0f : 0.0f; // a note every 16 samples
        pitch[i] = 0.5f + 0.01f * float(i % 7);
    }
    BlockEvents streamOn, plain, streamOff;
    streamOn.add(0, mp::EVT_STREAM_START, PIN_GATE);
    streamOn.add(0, mp::EVT_STREAM_START, PIN_PITCH);
    streamOff.add(5, mp::EVT_STREAM_STOP, PIN_PITCH);
    streamOff.add(9, mp::EVT_STREAM_STOP, PIN_GATE);
    const mp::MpEventRecord* on = streamOn.link();
    const mp::MpEventRecord* off = streamOff.link();

    auto rounds = [&] {
        for (int round = 0; round < 10; ++round) {
            module->ProcessBlock(kBlock, on);
            for (int i = 0; i < 5; ++i)
                module->ProcessBlock(kBlock, nullptr);
            module->ProcessBlock(kBlock, off);
            module->ProcessBlock(kBlock, nullptr);
        }
    };
    for (int32_t interpolation : {0, 2, 4, 8}) {
        player_->setInt(PIN_INTERPOLATION, interpolation);
        run();
        // Once to let the host's own record of calls grow; emptied, it keeps its room.
        rounds();
        playerAudio_.clearCalls();
        const long before = testsupport::allocationsSoFar();
        rounds();
        EXPECT_EQ(testsupport::allocationsSoFar() - before, 0) << "interpolation " << interpolation;
        EXPECT_GT(playerAudio_.callsOf(AudioHostCall::Kind::PinStreaming).size(), 40u)
            << "notes were started";
        playerAudio_.clearCalls();
    }
}

TEST(AllocationCounter, SeesThePluginsOwnAllocations) {
    // Creating a module happens inside the plug-in: if the count does not move, the replacement
    // does not reach the plug-in and the test above would prove nothing.
    std::string error;
    auto plugin =
        plughost::newer::NewerPlugin::load(testsupport::shippedPluginPath("zorsampler"), error);
    ASSERT_NE(plugin, nullptr) << error;
    plughost::common::HostObject host;
    mp::IMpUnknown* module = nullptr;
    const long before = testsupport::allocationsSoFar();
    ASSERT_EQ(plugin->createModule(u"QO Sample Player", mp::MP_KIND_PROCESSING, &host, &module),
              mp::STATUS_OK);
    EXPECT_GT(testsupport::allocationsSoFar(), before);
    module->Release();
}
