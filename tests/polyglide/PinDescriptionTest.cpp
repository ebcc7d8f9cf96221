// The seventeen pins as the host reads them: stored patches refer to them by index, so names,
// types, defaults, lists and flags must stay exactly as they are.
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

// One row per pin, in pin index order; an empty extra marks a generated list whose text is
// compared after the loop, and hasVariable tells whether the description points at a variable of
// the module's.
struct ExpectedPin {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue; // null: none
    const char* extra;        // null: none; "" for lists checked separately below
    int32_t flags;
    bool hasVariable;
};

constexpr int32_t IN = sdk2::DR_IN;
constexpr int32_t OUT = sdk2::DR_OUT;
constexpr int32_t LIST = sdk2::DT_LIST16;
constexpr int32_t MIDI = sdk2::DT_MIDI_STREAM;
constexpr int32_t FLOAT = sdk2::DT_FLOAT32;
constexpr int32_t SAMPLES = sdk2::DT_FSAMPLE;

const ExpectedPin kExpected[] = {
    {"Max Polyphony", IN, LIST, "8", "", 0x4000, true},
    {"Glide Mode", IN, LIST, "0", "OFF,Chord,Note,Note2", 0x4000, true},
    {"MIDI In", IN, MIDI, nullptr, nullptr, 0, false},
    {"Channel1 (1-16)", IN, LIST, "0", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0x4000, true},
    {"NoteMod Mode", IN, LIST, "0", "Off,Rnd,2+,3+,4+,5+,6+,7+,8+,3+-,4+-,5+-,6+-,7+-,8+-", 0,
     true},
    {"NoteMod Low", IN, FLOAT, "0", nullptr, 0, true},
    {"NoteMod High", IN, FLOAT, "10", nullptr, 0, true},
    {"NoteMod Play Reset", IN, SAMPLES, nullptr, nullptr, 0, true},
    {"MIDI Notes", OUT, MIDI, nullptr, nullptr, 0, false},
    {"Voice ID (index)", OUT, LIST, nullptr, nullptr, 0x4000, true},
    {"Glide_Reset", OUT, SAMPLES, nullptr, nullptr, 0, true},
    {"New Note ModFX", OUT, SAMPLES, nullptr, nullptr, 0, true},
    {"Polyphony Active", IN, LIST, "0", "OFF,ON", 0x4000, true},
    {"Gate.Comp", IN, LIST, "3", "0,1,2,3", 0, true},
    {"Off.Comp", IN, LIST, "25",
     "0,1,2,3,4,5,6,7,8,9,10,15=15,25=25,50=50,75=75,100=100,150=150,200=200,250=250", 0, true},
    {"Midi_to_CV: Mono Mode", IN, LIST, "0", "On=1,Off=0", 0x4000, true},
    {"Transpose (+/-48)", IN, LIST, "0", "", 0x4000, true},
};

// Builds "1=1,2,...,32" and "-48=-48,-47,...,48" the way the lists are written.
std::string countingList(int first, int last) {
    // Only the first entry carries the "=value" form and the rest are bare: countingList(1, 3)
    // gives "1=1,2,3" and countingList(-48, -46) gives "-48=-48,-47,-46".
    std::string list = std::to_string(first) + "=" + std::to_string(first);
    for (int v = first + 1; v <= last; ++v) {
        list += "," + std::to_string(v);
    }
    return list;
}

TEST_F(PolyglideTest, DescribesSeventeenPinsInIndexOrder) {
    auto host = open();
    ASSERT_TRUE(host);
    const auto& descriptions = host->descriptions();
    // The table has seventeen rows, so a description list of any other length fails here, before
    // the loop indexes past either end.
    ASSERT_EQ(descriptions.size(), std::size(kExpected)); // index 17 answers "no such pin"
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const auto& e = kExpected[i];
        const auto& d = descriptions[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(d.name, e.name);
        EXPECT_EQ(d.raw.direction, e.direction);
        EXPECT_EQ(d.raw.datatype, e.datatype);
        EXPECT_EQ(d.raw.flags, e.flags);
        EXPECT_EQ(d.raw.variable != nullptr, e.hasVariable);
        EXPECT_EQ(d.defaultValue.has_value(), e.defaultValue != nullptr);
        // The has_value check above already reports a missing default, so this guard only keeps
        // the dereference off an empty optional.
        if (e.defaultValue != nullptr && d.defaultValue) {
            EXPECT_EQ(*d.defaultValue, e.defaultValue);
        }
        EXPECT_EQ(d.extra.has_value(), e.extra != nullptr);
        // Rows whose extra is "" skip the text comparison here; Max Polyphony and Transpose get
        // theirs from countingList below.
        if (e.extra != nullptr && *e.extra != '\0' && d.extra) {
            EXPECT_EQ(*d.extra, e.extra);
        }
        EXPECT_TRUE(d.getsPin);
    }
    // value_or("") turns a missing list into an empty string, so a pin without a list fails the
    // comparison instead of throwing.
    EXPECT_EQ(descriptions[PIN_MAX_POLYPHONY].extra.value_or(""), countingList(1, 32));
    EXPECT_EQ(descriptions[PIN_TRANSPOSE].extra.value_or(""), countingList(-48, 48));
    // Every pin variable is the module's own, distinct from the others.
    for (size_t i = 0; i < descriptions.size(); ++i) {
        for (size_t j = i + 1; j < descriptions.size(); ++j) {
            // The two MIDI pins have no variable and would compare equal to each other as null, so
            // only non-null variables are checked against the pins after them.
            if (descriptions[i].raw.variable != nullptr) {
                EXPECT_NE(descriptions[i].raw.variable, descriptions[j].raw.variable) << i << j;
            }
        }
    }
}

TEST_F(PolyglideTest, AsksOnlyForTheOutputsConnectionAndReportsVoiceZeroAtOpen) {
    auto host = open();
    ASSERT_TRUE(host);
    // The open itself: voice ID 0 reported at the open's clock.
    EXPECT_EQ(voiceStatuses(*host), (std::vector<Status>{{0, 0.0}}));
    // Exactly one connection query is allowed, and it must be for "New Note ModFX"; asking about
    // any other pin fails the size or index check.
    const auto connected = host->hostCalls(sdk2::HOST_IS_PIN_CONNECTED);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].index, PIN_NEW_NOTE_MODFX);
}

} // namespace
} // namespace polyglidetest
