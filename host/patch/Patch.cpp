#include "host/patch/Patch.h"

#include <algorithm>

namespace plughost::patch {

namespace {

// Kahn's algorithm over node indices (downstream[i]: the node each of i's connections reaches);
// among the nodes that are ready, the one added first runs first, so the order (and with it
// every result) depends only on how the patch was built. False, with order empty, when the
// connections form a loop.
bool upstreamFirst(const std::vector<std::vector<size_t>>& downstream,
                   std::vector<int32_t>& order) {
    const size_t n = downstream.size();
    std::vector<int32_t> feeding(n, 0);
    for (const std::vector<size_t>& targets : downstream) {
        for (const size_t to : targets) {
            ++feeding[to];
        }
    }
    order.clear();
    std::vector<bool> done(n, false);
    while (order.size() < n) {
        size_t next = n;
        for (size_t i = 0; i < n; ++i) {
            if (!done[i] && feeding[i] == 0) {
                next = i;
                break;
            }
        }
        if (next == n) {
            order.clear();
            return false;
        }
        done[next] = true;
        order.push_back(static_cast<int32_t>(next));
        for (const size_t to : downstream[next]) {
            --feeding[to];
        }
    }
    return true;
}

// By output number: the place in `outputs` that names it, -1 for none (a negative output is no
// node's to write, so it has no place).
std::vector<int32_t> placesByOutput(const std::vector<int32_t>& outputs) {
    std::vector<int32_t> places;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int32_t output = outputs[i];
        if (output < 0) {
            continue;
        }
        if (static_cast<size_t>(output) >= places.size()) {
            places.resize(static_cast<size_t>(output) + 1, -1);
        }
        places[static_cast<size_t>(output)] = static_cast<int32_t>(i);
    }
    return places;
}

} // namespace

int32_t Patch::indexOf(const PatchNode& node) const {
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].node.get() == &node) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void Patch::connect(const PatchNode& from, int32_t output, const PatchNode& to, int32_t input) {
    const int32_t a = indexOf(from);
    const int32_t b = indexOf(to);
    if (a < 0 || b < 0) {
        broken_ = true;
        return;
    }
    nodes_[static_cast<size_t>(a)].links.push_back(
        Link{output, nodes_[static_cast<size_t>(b)].node.get(), input});
    prepared_ = false;
}

bool Patch::prepare(std::string& error) {
    if (broken_) {
        error = "a connection names a module that is not in the patch";
        return false;
    }
    std::vector<std::vector<size_t>> downstream(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        for (const Link& l : nodes_[i].links) {
            downstream[i].push_back(static_cast<size_t>(indexOf(*l.to)));
        }
    }
    if (!upstreamFirst(downstream, order_)) {
        error = "the patch's connections form a loop";
        return false;
    }
    for (Entry& e : nodes_) {
        e.fanouts.clear();
        for (const Link& l : e.links) {
            auto f = std::find_if(e.fanouts.begin(), e.fanouts.end(),
                                  [&](const Fanout& x) { return x.output == l.output; });
            if (f == e.fanouts.end()) {
                e.fanouts.push_back(Fanout{l.output, {}});
                f = e.fanouts.end() - 1;
            }
            f->targets.push_back(Target{l.to, l.input});
        }
        std::vector<int32_t> outputs;
        for (const Fanout& f : e.fanouts) {
            outputs.push_back(f.output);
        }
        e.fanoutOf = placesByOutput(outputs);
    }
    prepared_ = true;
    return true;
}

void Patch::run(int64_t frames) {
    while (frames > 0) {
        const auto block = static_cast<int32_t>(std::min<int64_t>(frames, blockSize_));
        runBlock(block);
        frames -= block;
    }
}

void Patch::runBlock(int32_t frames) {
    if (!prepared_) {
        std::string ignored;
        if (!prepare(ignored)) {
            return;
        }
    }
    frames = std::clamp(frames, 1, blockSize_);
    for (const int32_t index : order_) {
        Entry& e = nodes_[static_cast<size_t>(index)];
        e.node->process(now_, frames);
        // The connected outputs the node wrote to, delivered in the order they were connected
        // (so that what reaches one input at one time keeps its order from block to block).
        busy_.clear();
        for (const int32_t output : e.node->touchedOutputs()) {
            if (static_cast<size_t>(output) < e.fanoutOf.size() &&
                e.fanoutOf[static_cast<size_t>(output)] >= 0) {
                busy_.push_back(e.fanoutOf[static_cast<size_t>(output)]);
            }
        }
        std::sort(busy_.begin(), busy_.end());
        for (const int32_t busy : busy_) {
            const Fanout& f = e.fanouts[static_cast<size_t>(busy)];
            const std::span<const PatchEvent> events = e.node->sent(f.output);
            const std::span<const float> samples = e.node->audio(f.output);
            if (events.empty() && samples.empty()) {
                continue;
            }
            for (const Target& t : f.targets) {
                for (const PatchEvent& event : events) {
                    t.to->receive(t.input, event);
                }
                if (!samples.empty()) {
                    t.to->receiveAudio(t.input, samples);
                }
            }
        }
    }
    now_ += static_cast<uint64_t>(frames);
}

} // namespace plughost::patch
