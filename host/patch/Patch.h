// A patch: nodes (plug-in modules or host parts) and the connections between their pins. Each
// block runs every node once, upstream before downstream, and hands what a node sent during the
// block to the inputs it is connected to before the downstream node runs. So a value or MIDI
// message sent at host time t reaches its downstream inputs at time t of the same block; one sent
// for a later time (a module may stamp a message a few samples ahead) waits in the downstream
// node until its block comes.
//
//     Patch patch(64);
//     auto& a = patch.add(std::make_unique<SomeNode>(...));
//     auto& b = patch.add(std::make_unique<OtherNode>(...));
//     patch.connect(a, 0, b, 2);       // a's output 0 feeds b's input 2
//     if (!patch.prepare(error)) ...   // dependency order (a cycle is refused)
//     patch.run(frames);
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace plughost::patch {

// The room a voice's node makes (PatchNode::makeRoom) for each of its inputs and outputs, however
// many messages a block brings the patch: a voice takes a note or two in a block, each a handful
// of values (a flood of notes on one channel spreads over its voices).
inline constexpr int32_t kVoiceEventRoom = 16;

// A timed value or MIDI message travelling along a connection.
struct PatchEvent {
    enum class Kind : uint8_t { Value, Midi };
    uint64_t time = 0; // host time: samples since the patch started
    Kind kind = Kind::Value;
    double value = 0.0;   // Value: the new value
    uint32_t message = 0; // Midi: packed status | data1 << 8 | data2 << 16
};

class PatchNode {
public:
    virtual ~PatchNode() = default;
    // Runs the block [blockStart, blockStart + frames). Everything received before the call
    // with a time inside the block belongs to it; later events stay for later blocks.
    virtual void process(uint64_t blockStart, int32_t frames) = 0;
    virtual void receive(int32_t /*input*/, const PatchEvent& /*event*/) {}
    virtual void receiveAudio(int32_t /*input*/, std::span<const float> /*samples*/) {}
    // After a process call: the node holds nothing for later blocks and, until something reaches
    // one of its inputs, its process calls would send nothing and change nothing but the time.
    // The patch then leaves it uncalled until something is delivered to it; the next call's
    // blockStart tells it how much time passed. An idle voice's nodes rest, so a patch with
    // thousands of voice slots costs what its sounding voices cost.
    virtual bool resting() const { return false; }
    // Room for `events` events queued at once on each input and sent in a block on each output,
    // made before a real-time run so that processing allocates nothing (a node that queues
    // adds its own queues and calls this).
    virtual void makeRoom(int32_t events) {
        for (Output& o : outputs_) {
            o.events.reserve(static_cast<size_t>(std::max(events, 0)));
        }
    }

    // What the node sent on an output during its last process call, in time order (times may
    // lie beyond the block).
    std::span<const PatchEvent> sent(int32_t output) const {
        return valid(output) ? std::span<const PatchEvent>(outputs_[size_t(output)].events)
                             : std::span<const PatchEvent>();
    }
    // An output's samples for the last block; empty when it carries no audio (or is silent
    // because the node is suspended).
    std::span<const float> audio(int32_t output) const {
        return valid(output) ? outputs_[size_t(output)].audio : std::span<const float>();
    }
    // The outputs written to during the last process call, each once, in the order first
    // written: the patch delivers these alone (a voice bank has hundreds of outputs, few of them
    // busy in a block).
    std::span<const int32_t> touchedOutputs() const { return touched_; }

protected:
    // Sizes the output table, once: a node with outputs calls it in its constructor. Nothing else
    // sizes the table, so references from events() stay valid while a process call fills several
    // outputs.
    void declareOutputs(int32_t count) {
        outputs_.resize(static_cast<size_t>(std::max(count, 0)));
        touched_.reserve(outputs_.size());
    }
    // The node's outputs, filled during process (read by the patch afterwards). An output that was
    // not declared is refused: what is written to it goes nowhere.
    std::vector<PatchEvent>& events(int32_t output) {
        if (!valid(output)) {
            refused_.clear();
            return refused_;
        }
        touch(output);
        return outputs_[static_cast<size_t>(output)].events;
    }
    void setAudio(int32_t output, std::span<const float> samples) {
        if (valid(output)) {
            touch(output);
            outputs_[static_cast<size_t>(output)].audio = samples;
        }
    }
    // Every output empty: the first thing a process call does.
    void clearOutputs() {
        for (const int32_t output : touched_) {
            Output& o = outputs_[static_cast<size_t>(output)];
            o.events.clear();
            o.audio = {};
            o.touched = false;
        }
        touched_.clear();
    }

private:
    struct Output {
        std::vector<PatchEvent> events;
        std::span<const float> audio;
        bool touched = false;
    };
    void touch(int32_t output) {
        Output& o = outputs_[static_cast<size_t>(output)];
        if (!o.touched) {
            o.touched = true;
            touched_.push_back(output);
        }
    }
    bool valid(int32_t output) const {
        return output >= 0 && static_cast<size_t>(output) < outputs_.size();
    }
    std::vector<Output> outputs_;
    std::vector<int32_t> touched_;
    std::vector<PatchEvent> refused_; // what events() hands out for an undeclared output
};

class Patch {
public:
    explicit Patch(int32_t blockSize) : blockSize_(blockSize > 0 ? blockSize : 1) {}

    // Adds a node; the patch owns it. The reference stays valid for the patch's life.
    template <class Node> Node& add(std::unique_ptr<Node> node) {
        Node& added = *node;
        indexOf_.emplace(static_cast<const PatchNode*>(&added),
                         static_cast<int32_t>(nodes_.size()));
        nodes_.push_back(Entry{std::move(node), {}, {}, {}});
        prepared_ = false;
        return added;
    }
    // output of `from` feeds input of `to`; both nodes must have been added.
    void connect(const PatchNode& from, int32_t output, const PatchNode& to, int32_t input);

    // Orders the nodes so that every node runs after the nodes that feed it. False (with one
    // line in error) when the connections form a cycle or name a node not in the patch.
    bool prepare(std::string& error);

    // Runs frames samples in blocks of at most the block size (prepares first if needed).
    void run(int64_t frames);
    // One block of 1 .. block size samples.
    void runBlock(int32_t frames);
    // Every node's room for `events` events per input and output (PatchNode::makeRoom), and the
    // patch's own: for a real-time run, before its first block.
    void makeRoom(int32_t events);

    int32_t blockSize() const { return blockSize_; }
    uint64_t now() const { return now_; }

private:
    struct Link {
        int32_t output;
        PatchNode* to;
        int32_t input;
    };
    struct Target {
        PatchNode* to;
        int32_t input;
        int32_t position; // the target's place in order_
    };
    struct Fanout {
        int32_t output;
        std::vector<Target> targets; // in the order connected
    };
    struct Entry {
        std::unique_ptr<PatchNode> node;
        std::vector<Link> links;       // connections leaving this node
        std::vector<Fanout> fanouts;   // the same, by output (built by prepare)
        std::vector<int32_t> fanoutOf; // by output: its place in fanouts, -1 for none
    };
    int32_t indexOf(const PatchNode& node) const;
    bool orderNodes(std::string& error); // order_, upstream first; false for a loop
    void buildFanouts();                 // each node's links by output
    void wake(int32_t position) {
        awake_[static_cast<size_t>(position) / 64] |= uint64_t(1) << (position % 64);
    }

    int32_t blockSize_;
    uint64_t now_ = 0;
    bool prepared_ = false;
    bool broken_ = false; // a connection named a node outside the patch
    std::vector<Entry> nodes_;
    std::unordered_map<const PatchNode*, int32_t> indexOf_; // place in nodes_
    std::vector<int32_t> order_;                            // indices into nodes_, upstream first
    std::vector<int32_t> busy_;   // runBlock's scratch: the fanouts of a node's touched outputs
    std::vector<uint64_t> awake_; // by place in order_: the nodes the next block calls
};

} // namespace plughost::patch
