// What control and audio pins store from the host's events, what they send, and the module's
// IMpPlugin answers.
#include "tests/sdk3/RecorderFixture.h"

namespace sdk3test {
namespace {

using Storage = plughost::newer::ProcessingDriver::Storage;

// Copies size raw bytes starting at data; the caller must make sure that many bytes are readable.
std::vector<uint8_t> bytesOf(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return {p, p + size};
}

std::u16string lastText(const AudioHost& audio) {
    const auto texts = audio.callsFor(AudioHostCall::Kind::PinValue, PROBE_TEXT);
    return texts.empty() ? u"<none>" : texts.back().textValue();
}

// Inline and Pointer storage must give the same int; one block with updates yields one AfterProbe.
TEST_F(RecorderTest, IntPinsStoreFromInlineBytesAndFromDataPointer) {
    const int32_t inlineValue = -123456;
    const int32_t pointedValue = 0x01020304;
    driver_->setBytes(PIN_VALUE_A, bytesOf(&inlineValue, 4), 0, Storage::Inline);
    driver_->setBytes(PIN_VALUE_B, bytesOf(&pointedValue, 4), 0, Storage::Pointer);
    driver_->processBlock(64);
    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].valueA, inlineValue);
    EXPECT_EQ(after[0].valueB, pointedValue);
}

// The first block stores 41; the second sends only 2 bytes, which leaves 41 in place but still
// marks the pin as updated in that group.
TEST_F(RecorderTest, IntPinIgnoresAValueThatIsNotFourBytes) {
    driver_->setInt(PIN_VALUE_A, 41, 0);
    driver_->processBlock(64);
    const int16_t shortValue = 7;
    driver_->setBytes(PIN_VALUE_A, bytesOf(&shortValue, 2), 0, Storage::Pointer);
    driver_->processBlock(64);
    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].valueA, 41);
    EXPECT_EQ(after[1].updatedMask, bit(PIN_VALUE_A)); // still an update of the pin
}

// size is the byte count actually handed over and may cut the text short or be odd; stored is what
// the module should report.
struct TextCase {
    const char* name;
    std::u16string sent;
    int32_t size;
    Storage storage;
    std::u16string stored;
};

// Lets gtest print a failing case by its name instead of dumping its raw fields.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class TextPinTest : public RecorderTest, public ::testing::WithParamInterface<TextCase> {};

// The text's bytes are cut to c.size: 7 bytes of "abcd" hold three whole characters plus one stray
// byte, and 7 / 2 = 3 characters are kept.
TEST_P(TextPinTest, StoresHalfTheByteCountInCharacters) {
    const TextCase& c = GetParam();
    std::vector<uint8_t> bytes = bytesOf(c.sent.data(), c.sent.size() * 2);
    bytes.resize(static_cast<size_t>(c.size));
    driver_->setBytes(PIN_TEXT, bytes, 0, c.storage);
    driver_->processBlock(64);
    EXPECT_EQ(lastText(audio_), c.stored);
}

// The generator uses each case's name as the test name, so every name must be letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPinTest,
    ::testing::Values(TextCase{"pointer_10_bytes", u"hello", 10, Storage::Pointer, u"hello"},
                      TextCase{"inline_6_bytes", u"abc", 6, Storage::Inline, u"abc"},
                      TextCase{"odd_size_drops_the_half_character", u"abcd", 7, Storage::Pointer,
                               u"abc"},
                      TextCase{"empty", u"", 0, Storage::Pointer, u""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Four UTF-16 characters fill the 8 inline bytes exactly.
TEST_F(RecorderTest, InlineTextLongerThanTheRecordIsCutToItsEightBytes) {
    // A record that claims 20 bytes but carries them inline (no dataPtr): only the record's own
    // 8 bytes are read.
    mp::MpEventRecord r{};
    r.type = mp::EVT_PIN_SET;
    r.pinId = PIN_TEXT;
    r.size = 20;
    const std::u16string text = u"wxyz";
    std::memcpy(r.inlineData, text.data(), 8);
    driver_->processEvents(64, {r});
    EXPECT_EQ(lastText(audio_), u"wxyz");
}

// Values at times 3, 9, 12, 40 and 50 are 5, 5, 6, 6 and 0; repeats at 9 and 40 are not sent,
// which leaves three sends stamped with their own group's time.
TEST_F(RecorderTest, SetValueSendsOnlyOnChangeAtTheGroupsTime) {
    const struct {
        int32_t value;
        int32_t time;
    } steps[] = {{5, 3}, {5, 9}, {6, 12}, {6, 40}, {0, 50}};
    for (const auto& s : steps) {
        driver_->setInt(PIN_VALUE_A, s.value, s.time);
        driver_->setInt(PIN_COMMAND, COMMAND_COPY_A, s.time);
    }
    driver_->processBlock(64);
    const auto sends = audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_INT_OUT);
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[0].time, 3);
    EXPECT_EQ(sends[0].intValue(), 5);
    EXPECT_EQ(sends[1].time, 12);
    EXPECT_EQ(sends[1].intValue(), 6);
    EXPECT_EQ(sends[2].time, 50);
    EXPECT_EQ(sends[2].intValue(), 0);
}

// Three characters go out as 6 bytes, with no terminator.
TEST_F(RecorderTest, TextOutputSendsTwoBytesPerCharacter) {
    driver_->setText(PIN_TEXT, u"abc", 0);
    driver_->setInt(PIN_COMMAND, COMMAND_COPY_TEXT, 0);
    driver_->processBlock(64);
    const auto sends = audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_TEXT_OUT);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].bytes.size(), 6u);
    EXPECT_EQ(sends[0].textValue(), u"abc");
}

// Sample i holds i * 0.5, so groups at 10 and 33 read 5.0 and 16.5.
TEST_F(RecorderTest, SampleAtReadsTheInputAtTheGroupsTime) {
    float* signal = driver_->buffer(PIN_SIGNAL_A);
    ASSERT_NE(signal, nullptr);
    for (int i = 0; i < 64; ++i) {
        signal[i] = static_cast<float>(i) * 0.5f;
    }
    driver_->setInt(PIN_VALUE_A, 1, 10);
    driver_->setInt(PIN_VALUE_A, 2, 33);
    driver_->processBlock(64);
    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].signalA, 5.0f);
    EXPECT_EQ(after[1].signalA, 16.5f);
}

// All three audio pins attach with STATUS_OK while unknown pin 42 fails; QueryInterface for the
// plugin or unknown id returns the module itself and adds a reference, which Release takes back to
// 1.
TEST_F(RecorderTest, AnswersItsInterfacesAndBuffers) {
    mp::IMpPlugin* module = driver_->plugin();
    for (const auto& [pin, result] : driver_->attachResults()) {
        EXPECT_EQ(result, mp::STATUS_OK) << "pin " << pin;
    }
    EXPECT_EQ(driver_->attachResults().size(), 3u); // the three audio pins of the description
    float spare[64] = {};
    EXPECT_EQ(module->AttachBuffer(42, spare), mp::STATUS_FAILED);
    EXPECT_EQ(driver_->activateResult(), mp::STATUS_OK);
    EXPECT_EQ(module->ReservedThreeArg(1, 2, 3), mp::STATUS_OK);

    for (const mp::MpGuid* iid : {&mp::MP_IID_PLUGIN, &mp::MP_IID_UNKNOWN}) {
        void* object = nullptr;
        EXPECT_EQ(module->QueryInterface(iid, &object), mp::STATUS_OK);
        EXPECT_EQ(object, static_cast<void*>(module));
        EXPECT_EQ(module->Release(), 1);
    }
    // object starts non-null, so the test shows an unsupported id clears it.
    void* object = &object;
    EXPECT_EQ(module->QueryInterface(&mp::MP_IID_FACTORY, &object), mp::STATUS_UNSUPPORTED);
    EXPECT_EQ(object, nullptr);
}

} // namespace
} // namespace sdk3test
