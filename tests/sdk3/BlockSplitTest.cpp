// How ProcessBlock splits a 64-sample block at the event groups' times.
#include "tests/sdk3/RecorderFixture.h"

#include <cctype>

namespace sdk3test {
namespace {

// One event for the block: its time in samples from the block's start, its event type and the id
// of the pin it targets.
struct Ev {
    int32_t time;
    int32_t type;
    int32_t pin;
};

// A named case for one 64-sample block: the events sent and the trace lines the module must
// record, in order; the name is also used as the gtest name.
struct SplitCase {
    const char* name;
    std::vector<Ev> events;
    std::vector<std::string> expected;
};

// gtest calls this to print a failing parameter, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds one record per event, in the order given and without sorting, so the out-of-order case
// reaches the module exactly as written.
std::vector<mp::MpEventRecord> records(const std::vector<Ev>& events) {
    std::vector<mp::MpEventRecord> out;
    for (const Ev& e : events) {
        mp::MpEventRecord r{};
        r.time = e.time;
        r.type = e.type;
        r.pinId = e.pin;
        r.size = 4; // an int32 of 0
        out.push_back(r);
    }
    return out;
}

// In the trace, "render1 s n" renders n samples from position s, and "after t" is one
// AfterPinUpdates call at t. For example, the two events at 10 form one group, giving spans 0+10,
// 10+10 and 20+44, which add up to 64.
const SplitCase kCases[] = {
    {"no events", {}, {"render1 0 64"}},
    {"one event at 0", {{0, mp::EVT_PIN_SET, PIN_VALUE_A}}, {"after 0", "render1 0 64"}},
    {"groups at 10, 10 and 20",
     {{10, mp::EVT_PIN_SET, PIN_VALUE_A},
      {10, mp::EVT_PIN_SET, PIN_CHOICE},
      {20, mp::EVT_PIN_SET, PIN_VALUE_A}},
     {"render1 0 10", "after 10", "render1 10 10", "after 20", "render1 20 44"}},
    {"a group at the block's length is not handled",
     {{64, mp::EVT_PIN_SET, PIN_VALUE_A}},
     {"render1 0 64"}},
    {"a group past the block's length renders only to the block's end",
     {{100, mp::EVT_PIN_SET, PIN_VALUE_A}},
     {"render1 0 64"}},
    {"an earlier time is handled at the current position",
     {{20, mp::EVT_PIN_SET, PIN_VALUE_A}, {5, mp::EVT_PIN_SET, PIN_CHOICE}},
     {"render1 0 20", "after 20", "after 5", "render1 20 44"}},
    {"a group of type 103 only calls no AfterPinUpdates",
     {{10, mp::EVT_PIN_OTHER, PIN_VALUE_A}},
     {"render1 0 10", "render1 10 54"}},
    {"a group with only the start event calls no AfterPinUpdates",
     {{10, mp::EVT_START, 0}},
     {"render1 0 10", "start 10", "stream 7 @10 1", "value 8 @10", "value 9 @10", "render1 10 54"}},
    {"events for an unregistered pin are skipped",
     {{10, mp::EVT_STREAM_START, 42}},
     {"render1 0 10", "after 10", "render1 10 54"}},
};

class BlockSplitTest : public RecorderTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(BlockSplitTest, RendersTheSpansBetweenEventGroups) {
    wakeUp();
    const SplitCase& c = GetParam();
    // The records go over exactly as listed (one case is out of time order on purpose).
    driver_->processEvents(64, records(c.events));
    EXPECT_EQ(takeTrace(), c.expected);
}

// gtest names allow only letters, digits and underscores, so every other character becomes '_':
// "one event at 0" becomes "one_event_at_0". The cast to unsigned char keeps isalnum defined for
// negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, BlockSplitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(RecorderTest, RenderersWriteOnlyTheirSpanOfTheOutputBuffer) {
    wakeUp();
    // Filling the output with -1 first makes any sample no renderer wrote show up as -1.
    driver_->fill(PIN_OUT, -1.0f);
    driver_->setInt(PIN_COMMAND, COMMAND_ALTERNATE, 16);
    driver_->processBlock(64);
    const float* out = driver_->buffer(PIN_OUT);
    // The command at time 16 splits the block: samples 0 to 15 come from the first render and 16
    // to 63 from the second, and none keeps the -1.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(out[i], i < 16 ? 1.0f : 2.0f) << "sample " << i;
    }
}

} // namespace
} // namespace sdk3test
