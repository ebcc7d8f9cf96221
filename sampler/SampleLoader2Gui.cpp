#include "sampler/SampleLoader2Gui.h"

#include "sampler/soundfont/ChunkRequest.h"
#include "sampler/soundfont/RiffChunkReader.h"
#include "sdk3/MpFactory.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace sampler {

namespace {

constexpr uint32_t kPresetHeaderSize = 38;
constexpr size_t kPresetNameOffset = 0;
constexpr size_t kPresetNameLength = 20;
constexpr size_t kPresetNumberOffset = 20;
constexpr size_t kBankOffset = 22;
constexpr int32_t kFullPathCapacity = 500;
constexpr char16_t kNoFile[] = u"<none>";

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Preset names go into a comma-separated list where "=" introduces an item's value, so those two
// characters inside a name would split it or change the numbers the list stands for; they are
// shown as ";" and "-". Bytes are widened one to one (the format's names are ASCII; higher bytes
// read as Latin-1).
std::u16string presetName(const uint8_t* record) {
    std::u16string name;
    for (size_t i = 0; i < kPresetNameLength; ++i) {
        const uint8_t byte = record[kPresetNameOffset + i];
        if (byte == 0) {
            break;
        }
        name += byte == ',' ? u';' : byte == '=' ? u'-' : static_cast<char16_t>(byte);
    }
    return name;
}

std::u16string decimal(uint32_t n) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return digits;
}

// Appends one item of an enumeration list: the label, then "=number" when number is not the one a
// reader would count to (the previous item's number + 1, or 0 for the first item).
void appendItem(std::u16string& list, const std::u16string& label, uint32_t number,
                uint32_t expected) {
    if (!list.empty()) {
        list += u',';
    }
    list += label;
    if (number != expected) {
        list += u'=';
        list += decimal(number);
    }
}

std::u16string bankListText(const std::set<uint16_t>& banks) {
    std::u16string list;
    uint32_t expected = 0;
    for (const uint16_t b : banks) {
        appendItem(list, decimal(b), b, expected);
        expected = b + 1u;
    }
    return list;
}

std::u16string presetListText(const std::map<uint16_t, std::u16string>& presets) {
    std::u16string list;
    uint32_t expected = 0;
    for (const auto& [number, name] : presets) {
        appendItem(list, decimal(number) + u' ' + name, number, expected);
        expected = number + 1u;
    }
    return list;
}

// Pin values are 32-bit, the file's numbers 16-bit: a value outside 0..65535 is in no file.
template <class Container> bool holds(const Container& numbers, int32_t value) {
    return value >= 0 && value <= UINT16_MAX && numbers.count(static_cast<uint16_t>(value)) != 0;
}

// The preset headers of a SoundFont file, terminal record included.
struct PresetHeaders {
    std::unique_ptr<uint8_t[]> records;
    uint32_t count = 0;
};

} // namespace

SampleLoader2Gui::SampleLoader2Gui(mp::IMpUnknown* host) : MpGuiBase(host) {
    fileName_.Initialise(this, pinFileName, &SampleLoader2Gui::onFileOrBank);
    bank_.Initialise(this, pinBank, &SampleLoader2Gui::onFileOrBank);
    bankList_.Initialise(this, pinBankList, nullptr);
    presetList_.Initialise(this, pinPresetList, nullptr);
    preset_.Initialise(this, pinPreset, nullptr);
}

void SampleLoader2Gui::onFileOrBank() {
    const std::u16string name = fileName_.Value();
    // The host is asked for the full path as well; the file itself is opened by its name.
    char16_t fullPath[kFullPathCapacity] = {};
    getHost()->findFullPath(name.c_str(), kFullPathCapacity, fullPath);

    mp::HostFile* file = nullptr;
    if (getHost()->openHostFile(name.c_str(), &file) != mp::STATUS_OK || file == nullptr) {
        presetList_.SetValue(kNoFile);
        bankList_.SetValue(kNoFile);
        return;
    }

    PresetHeaders headers;
    {
        RiffChunkReader reader;
        uint32_t formType = 0;
        reader.openImage(*file, &formType);
        if (formType != fourcc("sfbk")) {
            file->close();
            return;
        }
        ChunkRequest request;
        request.label = "Preset Headers";
        request.parentType = fourcc("pdta");
        request.chunkId = fourcc("phdr");
        request.dataOut = &headers.records;
        request.countOut = &headers.count;
        request.recordSize = kPresetHeaderSize;
        reader.addRequest(std::move(request));
        reader.walk();
        file->close();
    }
    if (headers.records == nullptr || headers.count == 0) {
        return;
    }

    // Every header but the terminal one is a preset.
    const uint32_t presetCount = headers.count - 1;
    std::set<uint16_t> banks;
    for (uint32_t i = 0; i < presetCount; ++i) {
        banks.insert(readU16(&headers.records[i * kPresetHeaderSize + kBankOffset]));
    }
    if (banks.empty()) {
        return; // only the terminal record: nothing to offer, nothing to move
    }
    if (!holds(banks, bank_.Value())) {
        // The lists follow on the next run, which the bank's new value brings.
        bank_.SetValue(*banks.begin());
        return;
    }

    std::map<uint16_t, std::u16string> presets; // the first header of a number keeps its name
    for (uint32_t i = 0; i < presetCount; ++i) {
        const uint8_t* record = &headers.records[i * kPresetHeaderSize];
        if (readU16(record + kBankOffset) == bank_.Value()) {
            presets.emplace(readU16(record + kPresetNumberOffset), presetName(record));
        }
    }
    if (!holds(presets, preset_.Value())) {
        preset_.SetValue(presets.begin()->first);
    }
    presetList_.SetValue(presetListText(presets));
    bankList_.SetValue(bankListText(banks));
}

namespace {
const int32_t registered = mp::RegisterModule(u"QO Sample Loader2Gui", mp::MP_KIND_GUI,
                                              &mp::createModule<SampleLoader2Gui>);
} // namespace

} // namespace sampler
