#include "host/patch/Patch.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <queue>

namespace plughost::patch {

int32_t Patch::indexOf(const PatchNode& node) const {
    const auto found = indexOf_.find(&node);
    return found != indexOf_.end() ? found->second : -1;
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
    awake_.assign((order_.size() + 63) / 64, 0);
    for (size_t p = 0; p < order_.size(); ++p) {
        wake(static_cast<int32_t>(p)); // every node runs its first block
    }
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
    // The ready nodes, the one added first on top.
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> ready;
    for (size_t i = 0; i < n; ++i) {
        if (feeding[i] == 0) {
            ready.push(static_cast<int32_t>(i));
        }
    }
    while (!ready.empty()) {
        const auto next = static_cast<size_t>(ready.top());
        ready.pop();
        order_.push_back(static_cast<int32_t>(next));
        for (const Link& l : nodes_[next].links) {
            const auto to = static_cast<size_t>(indexOf(*l.to));
            if (--feeding[to] == 0) {
                ready.push(static_cast<int32_t>(to));
            }
        }
    }
    if (order_.size() < n) {
        error = "the patch's connections form a loop";
        order_.clear();
        return false;
    }
    return true;
}

void Patch::buildFanouts() {
    std::vector<int32_t> position(nodes_.size(), 0);
    for (size_t p = 0; p < order_.size(); ++p) {
        position[static_cast<size_t>(order_[p])] = static_cast<int32_t>(p);
    }
    std::unordered_map<int32_t, size_t> fanoutOfOutput; // one node's, while its links are read
    for (Entry& e : nodes_) {
        e.fanouts.clear();
        fanoutOfOutput.clear();
        for (const Link& l : e.links) {
            const auto [f, added] = fanoutOfOutput.emplace(l.output, e.fanouts.size());
            if (added) {
                e.fanouts.push_back(Fanout{l.output, {}});
            }
            e.fanouts[f->second].targets.push_back(
                Target{l.to, l.input, position[static_cast<size_t>(indexOf(*l.to))]});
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

void Patch::makeRoom(int32_t events) {
    if (!prepared_) {
        std::string ignored;
        if (!prepare(ignored)) {
            return;
        }
    }
    size_t most = 0;
    for (Entry& e : nodes_) {
        e.node->makeRoom(events);
        most = std::max(most, e.fanouts.size());
    }
    busy_.reserve(most);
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
    // The awake nodes in order; a node woken by a delivery lies further on (downstream), so its
    // word is read again after each node.
    const auto count = static_cast<int32_t>(order_.size());
    for (int32_t position = 0; position < count; ++position) {
        const size_t word = static_cast<size_t>(position) / 64;
        const uint64_t ahead = awake_[word] >> (position % 64);
        if (ahead == 0) {
            position = static_cast<int32_t>(word * 64 + 63); // nothing awake in the rest of it
            continue;
        }
        position += std::countr_zero(ahead);
        if (position >= count) {
            break;
        }
        Entry& e = nodes_[static_cast<size_t>(order_[static_cast<size_t>(position)])];
        e.node->process(now_, frames);
        if (e.node->resting()) {
            awake_[word] &= ~(uint64_t(1) << (position % 64));
        }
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
                wake(t.position);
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
