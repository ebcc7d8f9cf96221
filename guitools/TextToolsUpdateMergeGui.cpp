// Text selection and merging: the last reported source (or the source of the last reported
// trigger) goes to the output; the merge joins two texts.
#include "guitools/GuiModule.h"

#include <array>
#include <utility>

namespace guitools {
namespace {

// "My ZOR Text Tools" (8 sources), "My ZOR Text Tools24" (24 sources): pin 0 is the output,
// pins 1..count the sources; a report on a source copies it to the output.
template <int count> class ZorTextToolsFamilyGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_OUTPUT = 0, PIN_FIRST_SOURCE = 1 };

    explicit ZorTextToolsFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output_.Initialise(this, PIN_OUTPUT, nullptr);
        [this]<size_t... k>(std::index_sequence<k...>) {
            (sources_[k].Initialise(this, PIN_FIRST_SOURCE + static_cast<int32_t>(k),
                                    &ZorTextToolsFamilyGui::template onSource<k>),
             ...);
        }
        (std::make_index_sequence<count>{});
    }

private:
    template <size_t k> void onSource() { output_ = sources_[k]; }

    MpGuiPin<Text> output_;                     // 0
    std::array<MpGuiPin<Text>, count> sources_; // 1 .. count
};

using ZorTextToolsGui = ZorTextToolsFamilyGui<8>;
using ZorTextTools24Gui = ZorTextToolsFamilyGui<24>;

// "My ZOR Text Tools2" (8 pairs), "My ZOR Text Update24" (24 pairs): pin 0 is the output; pair k
// is trigger pin 2k+1 (float, its value never read) and source pin 2k+2 (text). A report on a
// trigger copies its source to the output; a source changing alone sends nothing.
template <int count> class ZorTextUpdateFamilyGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_OUTPUT = 0, PIN_FIRST_TRIGGER = 1, PIN_FIRST_SOURCE = 2 };

    explicit ZorTextUpdateFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output_.Initialise(this, PIN_OUTPUT, nullptr);
        [this]<size_t... k>(std::index_sequence<k...>) {
            ((triggers_[k].Initialise(this, PIN_FIRST_TRIGGER + 2 * static_cast<int32_t>(k),
                                      &ZorTextUpdateFamilyGui::template onTrigger<k>),
              sources_[k].Initialise(this, PIN_FIRST_SOURCE + 2 * static_cast<int32_t>(k),
                                     nullptr)),
             ...);
        }
        (std::make_index_sequence<count>{});
    }

private:
    template <size_t k> void onTrigger() { output_ = sources_[k]; }

    MpGuiPin<Text> output_;                       // 0
    std::array<MpGuiPin<float>, count> triggers_; // 1, 3, 5 ...
    std::array<MpGuiPin<Text>, count> sources_;   // 2, 4, 6 ...
};

using ZorTextUpdateGui = ZorTextUpdateFamilyGui<8>;
using ZorTextUpdate24Gui = ZorTextUpdateFamilyGui<24>;

// "My ZOR Text Tools3": a report on the trigger copies the source float to the output.
class ZorFloatUpdateGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_OUTPUT = 0, PIN_TRIGGER = 1, PIN_SOURCE = 2 };

    explicit ZorFloatUpdateGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output_.Initialise(this, PIN_OUTPUT, nullptr);
        trigger_.Initialise(this, PIN_TRIGGER, &ZorFloatUpdateGui::onTrigger);
        source_.Initialise(this, PIN_SOURCE, nullptr);
    }

private:
    void onTrigger() { output_ = source_; }

    MpGuiPin<float> output_;  // 0
    MpGuiPin<float> trigger_; // 1
    MpGuiPin<float> source_;  // 2
};

// "My ZOR Text Merge": output = first part immediately followed by second part.
class ZorTextMergeGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_OUTPUT = 0, PIN_FIRST_PART = 1, PIN_SECOND_PART = 2 };

    explicit ZorTextMergeGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output_.Initialise(this, PIN_OUTPUT, nullptr);
        firstPart_.Initialise(this, PIN_FIRST_PART, &ZorTextMergeGui::onFirstPart);
        secondPart_.Initialise(this, PIN_SECOND_PART, &ZorTextMergeGui::onSecondPart);
    }

private:
    void onFirstPart() { merge(); }
    void onSecondPart() { merge(); }
    void merge() { output_.SetValue(firstPart_.Value() + secondPart_.Value()); }

    MpGuiPin<Text> output_;     // 0
    MpGuiPin<Text> firstPart_;  // 1
    MpGuiPin<Text> secondPart_; // 2
};

const int32_t registered[] = {
    registerGuiModule<ZorTextToolsGui>(u"My ZOR Text Tools"),
    registerGuiModule<ZorTextTools24Gui>(u"My ZOR Text Tools24"),
    registerGuiModule<ZorTextUpdateGui>(u"My ZOR Text Tools2"),
    registerGuiModule<ZorTextUpdate24Gui>(u"My ZOR Text Update24"),
    registerGuiModule<ZorFloatUpdateGui>(u"My ZOR Text Tools3"),
    registerGuiModule<ZorTextMergeGui>(u"My ZOR Text Merge"),
};

} // namespace
} // namespace guitools
