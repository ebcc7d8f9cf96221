// What the polyphony control tells the voice bank beside its events: entries are found by their
// event's time, those of one time in the order they were sent, notes and reports apart.
#include "host/voice/NoteVoiceNumbers.h"

#include <gtest/gtest.h>

namespace {

using plughost::voice::NoteVoiceNumbers;

TEST(NoteVoiceNumbers, EntriesAreTakenByTimeInTheOrderSent) {
    NoteVoiceNumbers numbers;
    numbers.noteSent(20, {1, 3.0});
    numbers.noteSent(10, {2, 4.0}); // sent later, for an earlier time
    numbers.noteSent(20, {3, 5.0});
    numbers.reportSent(23, 1);
    numbers.reportSent(23, 0);
    EXPECT_EQ(numbers.waiting(), 5u);
    const NoteVoiceNumbers::Note early = numbers.takeNote(10);
    EXPECT_EQ(early.id, 2u);
    EXPECT_EQ(early.voiceNumber, 4.0);
    const NoteVoiceNumbers::Note first = numbers.takeNote(20);
    const NoteVoiceNumbers::Note second = numbers.takeNote(20);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.voiceNumber, 3.0);
    EXPECT_EQ(second.id, 3u);
    EXPECT_EQ(second.voiceNumber, 5.0);
    EXPECT_EQ(numbers.takeReport(23), 1u);
    EXPECT_EQ(numbers.takeReport(23), 0u);
    EXPECT_EQ(numbers.waiting(), 0u);
}

TEST(NoteVoiceNumbers, AnEventNobodyToldOfIsNoteZeroWithNumberZero) {
    NoteVoiceNumbers numbers;
    numbers.noteSent(5, {7, 2.0});
    numbers.reportSent(8, 7);
    const NoteVoiceNumbers::Note none = numbers.takeNote(6);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.voiceNumber, 0.0);
    EXPECT_EQ(numbers.takeReport(5), 0u); // a note's entry is not a report's
    EXPECT_EQ(numbers.waiting(), 2u);     // and neither was taken
}

} // namespace
