// Reset, capture and randomise. Draws come from a generator that every module of the library
// shares per thread, starting at 1; each test that draws runs on a fresh thread so it sees the
// generator untouched, and checks against its own model of the recurrence.
#include "GuiToolsFixture.h"

#include <algorithm>
#include <climits>
#include <thread>

namespace guitest {
namespace {

// The classic C library rand(): state × 214013 + 2531011, output bits 16..30.
struct ModelRandom {
    // The state starts at 1, the same start the library's shared generator has on a fresh thread,
    // so a new ModelRandom replays the module's draws from the first one.
    uint32_t state = 1;
    int32_t next() {
        // Unsigned arithmetic wraps modulo 2^32, which is what the recurrence needs; a signed type
        // would overflow.
        state = state * 214013u + 2531011u;
        // The mask keeps 15 bits, so every draw lies in 0..32767.
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
};

// The join makes the test wait for the body, so a lambda that captures by reference still sees
// live objects, and each body starts with an untouched generator.
template <typename F> void onFreshThread(F body) {
    std::thread t(body);
    t.join();
}

// Fixes the model to four known values, so the later tests that compare modules against the model
// rest on a checked sequence.
TEST(Randomise, ModelMatchesTheKnownFirstDraws) {
    ModelRandom model;
    EXPECT_EQ(model.next(), 41);
    EXPECT_EQ(model.next(), 18467);
    EXPECT_EQ(model.next(), 6334);
    EXPECT_EQ(model.next(), 26500);
}

// Each true report writes (draw % 1000) × 0.001 to pin 3. For example, 18467 % 1000 = 467 gives
// 0.467, and 26500 % 1000 = 500 gives 0.5.
TEST(Randomise, ControlResetWritesThousandths) {
    onFreshThread([] {
        auto gui = create(u"My ZOR Control Reset");
        const float expected[] = {0.041f, 0.467f, 0.334f, 0.5f};
        const int32_t draws[] = {41, 18467, 6334, 26500};
        for (int i = 0; i < 4; ++i) {
            gui->reportBool(5, true);
            // The product is computed in float, as the expected send is, so the exact comparison
            // of sends holds and the tolerance check on the pin is kept separate.
            const float product = static_cast<float>(draws[i] % 1000) * 0.001f;
            EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, product)}));
            EXPECT_NEAR(gui->floatPin(3), expected[i], 1e-6);
        }
        // A report of false draws nothing and sends nothing.
        gui->reportBool(5, false);
        // The false report consumed no draw, so the next true report must get the fifth draw.
        EXPECT_TRUE(takeSends(*gui).empty());
        // The model is advanced past the four draws the loop above used up.
        ModelRandom model;
        for (int i = 0; i < 4; ++i) {
            model.next();
        }
        gui->reportBool(5, true);
        EXPECT_EQ(takeSends(*gui),
                  (std::vector<Sent>{sent(3, static_cast<float>(model.next() % 1000) * 0.001f)}));
    });
}

// Reports true on pin 5 `reports` times; returns the sends on pin 3 in order and the report
// number of the first accepted draw, checked against the model.
struct ListCase {
    // Module id passed to create.
    std::u16string id;
    // Each report computes draw % modulus + offset. For example, BPM3's first draw gives 41 % 64 +
    // 1 = 42, which is not in its list.
    int32_t modulus;
    int32_t offset;
    std::vector<int32_t> accepted;
    // The first six computed values, checked against the model before any module runs.
    std::vector<int32_t> firstComputed;
    // The 1-based report number whose value is the first one found in accepted.
    int32_t firstAcceptedReport;
    int32_t firstAcceptedValue;
};

// A value outside the list sends nothing, and so does a listed value equal to the one already
// held. Every report still uses up a draw either way.
TEST(Randomise, ListModulesDiscardValuesOutsideTheirList) {
    const ListCase cases[] = {
        {u"My ZOR Int BPM3 CRR",
         64,
         1,
         {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 64},
         {42, 36, 63, 5, 34, 45},
         21,
         8},
        {u"My ZOR Int JqArpOR CRR", 36, 0, {0, 12, 24}, {5, 35, 34, 4, 17, 28}, 20, 0},
    };
    for (const auto& c : cases) {
        onFreshThread([&c] {
            ModelRandom model;
            for (int32_t expected : c.firstComputed) {
                EXPECT_EQ(model.next() % c.modulus + c.offset, expected);
            }
            // Restarts the model so it runs in step with the module on this fresh thread.
            model = ModelRandom{};
            auto gui = create(c.id);
            int32_t held = 0;
            int32_t firstAccepted = 0;
            for (int32_t report = 1; report <= 400; ++report) {
                gui->reportBool(5, true);
                const int32_t v = model.next() % c.modulus + c.offset;
                std::vector<Sent> expected;
                const bool inList =
                    std::find(c.accepted.begin(), c.accepted.end(), v) != c.accepted.end();
                // For JqArpOR the first accepted value is 0, which equals the initial held value,
                // so that report sends nothing.
                if (inList && firstAccepted == 0) {
                    firstAccepted = report;
                    EXPECT_EQ(v, c.firstAcceptedValue);
                }
                if (inList && v != held) {
                    expected.push_back(sent(3, v));
                    held = v;
                }
                // ASSERT returns from the lambda at the first mismatch, which stops the 400
                // reports from piling up follow-on failures.
                ASSERT_EQ(takeSends(*gui), expected) << "report " << report;
            }
            EXPECT_EQ(firstAccepted, c.firstAcceptedReport);
        });
    }
}

// Both modules draw from one sequence. The reset module takes the 1st, 3rd and 5th draws, and so
// on; the range module takes the ones in between.
TEST(Randomise, ModulesOnOneThreadShareTheSequence) {
    onFreshThread([] {
        auto reset = create(u"My ZOR Control Reset");
        auto range = create(u"My ZOR Int CRR");
        // The bounds 0..99999 give a span of 100000. Draws never exceed 32767, so the range module
        // writes each draw unchanged.
        range->reportInt(10, 0);
        range->reportInt(11, 99999);
        takeSends(*range);
        ModelRandom model;
        for (int i = 0; i < 6; ++i) {
            reset->reportBool(5, true);
            // A tolerance of 0.0 demands the exact float.
            EXPECT_NEAR(reset->floatPin(3), static_cast<float>(model.next() % 1000) * 0.001f, 0.0);
            range->reportBool(5, true);
            EXPECT_EQ(range->intPin(3), model.next() % 100000);
        }
    });
}

// The result is lower + draw % (upper − lower + 1), and its width lets a full 32-bit span work.
// For example, 1..6 gives 1 + 41 % 6 = 6; −5..5 gives −5 + 41 % 11 = 3; and 100..0 gives a span of
// −99, where 41 % −99 = 41, so the result is 141.
TEST(Randomise, IntRangeIncludesBothEndsAndNeverFaults) {
    struct Case {
        int32_t lower, upper;
        // This is 64-bit because INT_MIN..INT_MAX spans 2^32 values, one more than 32 bits can
        // count.
        int64_t expectedFor41; // the first draw is 41
    };
    const Case cases[] = {
        {1, 6, 1 + 41 % 6},
        {10, 10, 10}, // L = U always writes L
        {-5, 5, -5 + 41 % 11},
        {5, 4, 5},                                              // empty range: no division by zero
        {INT_MIN, INT_MAX, static_cast<int64_t>(INT_MIN) + 41}, // wider than 32 bits
        {100, 0, 100 + 41 % 99}, // reversed: C remainder of 41 by -99
    };
    for (const auto& c : cases) {
        onFreshThread([&c] {
            SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper));
            auto gui = create(u"My ZOR Int CRR");
            gui->reportInt(10, c.lower);
            gui->reportInt(11, c.upper);
            // Setting the bounds alone sends nothing.
            EXPECT_TRUE(takeSends(*gui).empty());
            gui->reportBool(5, true);
            EXPECT_EQ(gui->intPin(3), c.expectedFor41);
            for (int i = 0; i < 50; ++i) {
                gui->reportBool(5, true);
                // Reversed and empty ranges are exempt from the bounds check; only their first
                // value is pinned above.
                if (c.lower <= c.upper) {
                    EXPECT_GE(gui->intPin(3), c.lower);
                    EXPECT_LE(gui->intPin(3), c.upper);
                }
            }
        });
    }
}

// Pin numbers of each module's roles.
struct Plan {
    std::u16string id;
    // The pin that holds the stored default.
    int32_t storedDefault;
    // The pin whose report captures the control's value.
    int32_t capture;
};

// Capture copies pin 3 to pin 1 and to the stored default. A true reset writes the stored default
// back to pin 3.
TEST(ResetCapture, CaptureOnAnyValueThenResetRestoresIt) {
    const Plan plans[] = {{u"My ZOR Int CRR", 6, 7},
                          {u"My ZOR Int BPM3 CRR", 6, 7},
                          {u"My ZOR Int JqArpOR CRR", 6, 7}};
    for (const auto& p : plans) {
        SCOPED_TRACE(std::string(p.id.begin(), p.id.end()));
        auto gui = create(p.id);
        gui->reportInt(3, 7); // the control moves; no handler on it
        EXPECT_TRUE(takeSends(*gui).empty());
        gui->reportInt(p.capture, 0); // any value captures, 0 included
        // Pin 1 is sent before the stored default.
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, 7), sent(p.storedDefault, 7)}));
        gui->reportInt(3, 2);
        gui->reportBool(4, false); // reset only on true
        EXPECT_TRUE(takeSends(*gui).empty());
        gui->reportBool(4, true);
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, 7)}));
        // Pin 3 already holds 7, so a second reset sends nothing.
        gui->reportBool(4, true);
        EXPECT_TRUE(takeSends(*gui).empty());
        // A new default goes straight to the stored default.
        gui->reportInt(1, 12);
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(p.storedDefault, 12)}));
        gui->reportBool(4, true);
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, 12)}));
        // Pins without effect.
        for (int32_t pin : {0, 2}) {
            // reportInt returns the module's result, 0 here, and the pins send nothing.
            EXPECT_EQ(gui->reportInt(pin, 1), 0);
        }
        EXPECT_EQ(gui->reportInt(p.storedDefault, 99), 0);
        EXPECT_TRUE(takeSends(*gui).empty());
    }
}

// For this module the stored default is pin 10 and capture is pin 20. A negative capture value
// such as −4 still captures.
TEST(ResetCapture, ControlResetUsesPins10And20) {
    auto gui = create(u"My ZOR Control Reset");
    gui->reportFloat(3, 0.25f);
    gui->reportInt(20, -4);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, 0.25f), sent(10, 0.25f)}));
    gui->reportFloat(3, 0.9f);
    gui->reportBool(4, true);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, 0.25f)}));
    // Reset is exactly true: the byte 2 is not.
    gui->reportFloat(3, 0.9f);
    const uint8_t two = 2;
    // A raw one-byte report lets the test feed a byte that is neither 0 nor 1.
    gui->reportRaw(4, 1, &two);
    EXPECT_TRUE(takeSends(*gui).empty());
}

TEST(ResetCapture, ActivateCaptures) {
    auto gui = create(u"My ZOR Int CRR");
    gui->reportInt(3, 5);
    // Activation captures as a capture report would, returning 0.
    EXPECT_EQ(gui->activate(), 0);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, 5), sent(6, 5)}));
    auto text = create(u"My ZOR Multistep CRR");
    text->reportText(3, u"1,2,3");
    EXPECT_EQ(text->activate(), 0);
    EXPECT_EQ(takeSends(*text), (std::vector<Sent>{sent(1, std::u16string(u"1,2,3")),
                                                   sent(6, std::u16string(u"1,2,3"))}));
    auto fresh = create(u"My ZOR Control Reset");
    // The control and the stored default are both 0 on a fresh module, so the capture changes no
    // pin.
    EXPECT_EQ(fresh->activate(), 0); // everything 0: nothing changes
    EXPECT_TRUE(takeSends(*fresh).empty());
}

TEST(ResetCapture, MultistepKeepsTextUnchangedIncludingEmpty) {
    auto gui = create(u"My ZOR Multistep CRR");
    gui->reportText(3, u" a, b ");
    // A capture on pin 7 stores the text verbatim, blanks included.
    gui->reportInt(7, 1);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, std::u16string(u" a, b ")),
                                                  sent(6, std::u16string(u" a, b "))}));
    gui->reportText(3, u"");
    gui->reportBool(4, true);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, std::u16string(u" a, b "))}));
    gui->reportText(3, u"");
    // Capturing the empty text sends it to both pin 1 and pin 6.
    gui->reportInt(7, 0);
    EXPECT_EQ(takeSends(*gui),
              (std::vector<Sent>{sent(1, std::u16string()), sent(6, std::u16string())}));
    // No randomise pin.
    EXPECT_EQ(gui->module()->SetPinValue(5, 0, 0, nullptr), -1);
}

} // namespace
} // namespace guitest
