// The patch runs every node after the nodes that feed it, whatever the order they were added in,
// and what a node sends at time t reaches the next one at t in the same block.
#include "host/patch/Patch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using plughost::patch::Patch;
using plughost::patch::PatchEvent;
using plughost::patch::PatchNode;

// Records the blocks it ran and the events it got; sends, in each block, every event received
// for that block again on output 0, one sample later, and its own events from `script`.
class Relay : public PatchNode {
public:
    Relay(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        declareOutputs(1);
    }
    std::vector<PatchEvent> script;

    void process(uint64_t blockStart, int32_t frames) override {
        log_.push_back(name_ + "@" + std::to_string(blockStart));
        clearOutputs();
        std::vector<PatchEvent>& out = events(0);
        const uint64_t end = blockStart + uint64_t(frames);
        for (const PatchEvent& e : script) {
            if (e.time >= blockStart && e.time < end) {
                out.push_back(e);
            }
        }
        for (const PatchEvent& e : inbox_) {
            if (e.time < end) {
                received.push_back(e.time);
                PatchEvent next = e;
                next.time = e.time + 1;
                out.push_back(next);
            }
        }
        std::erase_if(inbox_, [&](const PatchEvent& e) { return e.time < end; });
    }
    void receive(int32_t, const PatchEvent& e) override { inbox_.push_back(e); }
    // Rests, when asked to, while nothing waits in its inbox.
    bool resting() const override { return rests && inbox_.empty(); }

    std::vector<uint64_t> received;
    bool rests = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::vector<PatchEvent> inbox_;
};

TEST(Patch, RunsUpstreamFirstAndDeliversWithinTheBlock) {
    std::vector<std::string> log;
    Patch patch(16);
    // Added downstream first: the order comes from the connections, not from adding.
    auto& c = patch.add(std::make_unique<Relay>("c", log));
    auto& b = patch.add(std::make_unique<Relay>("b", log));
    auto& a = patch.add(std::make_unique<Relay>("a", log));
    patch.connect(a, 0, b, 0);
    patch.connect(b, 0, c, 0);
    PatchEvent e;
    e.time = 5;
    a.script.push_back(e);
    e.time = 15; // b passes it on at 16: c gets it in the next block
    a.script.push_back(e);
    std::string error;
    ASSERT_TRUE(patch.prepare(error)) << error;
    patch.run(32);

    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0", "c@0", "a@16", "b@16", "c@16"}));
    EXPECT_EQ(b.received, (std::vector<uint64_t>{5, 15}));
    EXPECT_EQ(c.received, (std::vector<uint64_t>{6, 16}));
    EXPECT_EQ(patch.now(), 32u);
}

// A node that rests is left uncalled until something reaches it; it then runs in the block of the
// delivery, at that block's start, and rests again once its inbox is empty. A node that never
// rests runs every block.
TEST(Patch, LeavesARestingNodeUncalledUntilSomethingReachesIt) {
    std::vector<std::string> log;
    Patch patch(16);
    auto& a = patch.add(std::make_unique<Relay>("a", log));
    auto& b = patch.add(std::make_unique<Relay>("b", log));
    auto& c = patch.add(std::make_unique<Relay>("c", log));
    patch.connect(a, 0, b, 0);
    patch.connect(b, 0, c, 0);
    b.rests = true;
    c.rests = true;
    PatchEvent e;
    e.time = 40;
    a.script.push_back(e);
    e.time = 79; // b passes it on at 80: c waits with it into the next block
    a.script.push_back(e);
    patch.run(112);

    const std::vector<std::string> expected{"a@0",  "b@0",  "c@0",  "a@16", "a@32", "b@32", "c@32",
                                            "a@48", "a@64", "b@64", "c@64", "a@80", "c@80", "a@96"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(b.received, (std::vector<uint64_t>{40, 79}));
    EXPECT_EQ(c.received, (std::vector<uint64_t>{41, 80}));
}

TEST(Patch, RefusesALoop) {
    std::vector<std::string> log;
    Patch patch(16);
    auto& a = patch.add(std::make_unique<Relay>("a", log));
    auto& b = patch.add(std::make_unique<Relay>("b", log));
    patch.connect(a, 0, b, 0);
    patch.connect(b, 0, a, 0);
    std::string error;
    EXPECT_FALSE(patch.prepare(error));
    EXPECT_NE(error.find("loop"), std::string::npos);
    patch.run(16);
    EXPECT_TRUE(log.empty());
}

} // namespace
