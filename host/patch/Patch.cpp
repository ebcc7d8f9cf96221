#include "host/patch/Patch.h"

#include <algorithm>

namespace plughost::patch {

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
    if (!orderNodes(error)) {
        return false;
    }
    buildFanouts();
    prepared_ = true;
    return true;
}

bool Patch::orderNodes(std::string& error) {
    // Kahn's algorithm; among the nodes that are ready, the one added first runs first, so the
    // order (and with it every result) depends only on how the patch was built.
    const size_t n = nodes_.size();
    std::vector<int32_t> feeding(n, 0);
    for (const Entry& e : nodes_) {
        for (const Link& l : e.links) {
            ++feeding[static_cast<size_t>(indexOf(*l.to))];
        }
    }
    order_.clear();
    std::vector<bool> done(n, false);
    while (order_.size() < n) {
        size_t next = n;
        for (size_t i = 0; i < n; ++i) {
            if (!done[i] && feeding[i] == 0) {
                next = i;
                break;
            }
        }
        if (next == n) {
            error = "the patch's connections form a loop";
            order_.clear();
            return false;
        }
        done[next] = true;
        order_.push_back(static_cast<int32_t>(next));
        for (const Link& l : nodes_[next].links) {
            --feeding[static_cast<size_t>(indexOf(*l.to))];
        }
    }
    return true;
}

void Patch::buildFanouts() {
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
        e.fanoutOf.clear();
        for (size_t i = 0; i < e.fanouts.size(); ++i) {
            const int32_t output = e.fanouts[i].output;
            if (output < 0) {
                continue; // no node writes there
            }
            if (static_cast<size_t>(output) >= e.fanoutOf.size()) {
                e.fanoutOf.resize(static_cast<size_t>(output) + 1, -1);
            }
            e.fanoutOf[static_cast<size_t>(output)] = static_cast<int32_t>(i);
        }
    }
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
