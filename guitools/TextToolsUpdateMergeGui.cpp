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
    enum Pin : int32_t { pinOutput = 0, pinFirstSource = 1 };

    explicit ZorTextToolsFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output.Initialise(this, pinOutput, nullptr);
        [this]<size_t... k>(std::index_sequence<k...>) {
            (sources[k].Initialise(this, pinFirstSource + static_cast<int32_t>(k),
                                   &ZorTextToolsFamilyGui::template onSource<k>),
             ...);
        }
        (std::make_index_sequence<count>{});
    }

private:
    template <size_t k> void onSource() { output = sources[k]; }

    MpGuiPin<Text> output;                     // 0
    std::array<MpGuiPin<Text>, count> sources; // 1 .. count
};

using ZorTextToolsGui = ZorTextToolsFamilyGui<8>;
using ZorTextTools24Gui = ZorTextToolsFamilyGui<24>;

// "My ZOR Text Tools2" (8 pairs), "My ZOR Text Update24" (24 pairs): pin 0 is the output; pair k
// is trigger pin 2k+1 (float, its value never read) and source pin 2k+2 (text). A report on a
// trigger copies its source to the output; a source changing alone sends nothing.
template <int count> class ZorTextUpdateFamilyGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinOutput = 0, pinFirstTrigger = 1, pinFirstSource = 2 };

    explicit ZorTextUpdateFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output.Initialise(this, pinOutput, nullptr);
        [this]<size_t... k>(std::index_sequence<k...>) {
            ((triggers[k].Initialise(this, pinFirstTrigger + 2 * static_cast<int32_t>(k),
                                     &ZorTextUpdateFamilyGui::template onTrigger<k>),
              sources[k].Initialise(this, pinFirstSource + 2 * static_cast<int32_t>(k), nullptr)),
             ...);
        }
        (std::make_index_sequence<count>{});
    }

private:
    template <size_t k> void onTrigger() { output = sources[k]; }

    MpGuiPin<Text> output;                       // 0
    std::array<MpGuiPin<float>, count> triggers; // 1, 3, 5 ...
    std::array<MpGuiPin<Text>, count> sources;   // 2, 4, 6 ...
};

using ZorTextUpdateGui = ZorTextUpdateFamilyGui<8>;
using ZorTextUpdate24Gui = ZorTextUpdateFamilyGui<24>;

// "My ZOR Text Tools3": a report on the trigger copies the source float to the output.
class ZorFloatUpdateGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinOutput = 0, pinTrigger = 1, pinSource = 2 };

    explicit ZorFloatUpdateGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output.Initialise(this, pinOutput, nullptr);
        trigger.Initialise(this, pinTrigger, &ZorFloatUpdateGui::onTrigger);
        source.Initialise(this, pinSource, nullptr);
    }

private:
    void onTrigger() { output = source; }

    MpGuiPin<float> output;  // 0
    MpGuiPin<float> trigger; // 1
    MpGuiPin<float> source;  // 2
};

// "My ZOR Text Merge": output = first part immediately followed by second part.
class ZorTextMergeGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinOutput = 0, pinFirstPart = 1, pinSecondPart = 2 };

    explicit ZorTextMergeGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        output.Initialise(this, pinOutput, nullptr);
        firstPart.Initialise(this, pinFirstPart, &ZorTextMergeGui::onFirstPart);
        secondPart.Initialise(this, pinSecondPart, &ZorTextMergeGui::onSecondPart);
    }

private:
    void onFirstPart() { merge(); }
    void onSecondPart() { merge(); }
    void merge() { output.SetValue(firstPart.Value() + secondPart.Value()); }

    MpGuiPin<Text> output;     // 0
    MpGuiPin<Text> firstPart;  // 1
    MpGuiPin<Text> secondPart; // 2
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
