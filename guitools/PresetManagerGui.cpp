// "ZOR Preset Manager": a small menu of preset and bank commands. The chosen position is passed on
// pin 4 as a one-shot number (the number, then 0) for whatever handles presets; besides, a number
// and two texts are mirrored between pin pairs.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// Position 0 is the empty item, so the list can return to "no command" after each pulse.
constexpr char16_t kCommandList[] = u",Copy Preset,Load Preset,Save Preset,Load Bank,Save Bank";

class PresetManagerGui final : public MpGuiBase {
public:
    // Indices 3, 8 and 9 are not used.
    enum Pin : int32_t {
        PIN_NUMBER = 0,
        PIN_TEXT = 1,
        PIN_LINKED_TEXT = 2,
        PIN_COMMAND = 4,
        PIN_NUMBER_MIRROR = 5,
        PIN_TEXT_COPY = 6,
        PIN_LINKED_TEXT_MIRROR = 7,
        PIN_COMMAND_SELECTION = 10,
        PIN_COMMAND_LIST = 11,
        PIN_REPLACEMENT_LIST = 12,
    };

    explicit PresetManagerGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        number_.Initialise(this, PIN_NUMBER, &PresetManagerGui::onNumber);
        text_.Initialise(this, PIN_TEXT, &PresetManagerGui::onText);
        linkedText_.Initialise(this, PIN_LINKED_TEXT, &PresetManagerGui::onLinkedText);
        command_.Initialise(this, PIN_COMMAND, nullptr);
        numberMirror_.Initialise(this, PIN_NUMBER_MIRROR, &PresetManagerGui::onNumberMirror);
        textCopy_.Initialise(this, PIN_TEXT_COPY, nullptr);
        linkedTextMirror_.Initialise(this, PIN_LINKED_TEXT_MIRROR,
                                     &PresetManagerGui::onLinkedTextMirror);
        commandSelection_.Initialise(this, PIN_COMMAND_SELECTION,
                                     &PresetManagerGui::onCommandSelection);
        commandList_.Initialise(this, PIN_COMMAND_LIST, nullptr);
        replacementList_.Initialise(this, PIN_REPLACEMENT_LIST,
                                    &PresetManagerGui::onReplacementList);
    }

    int32_t MP_STDCALL Activate() override {
        commandList_.SetValue(kCommandList);
        return mp::STATUS_OK;
    }

private:
    void onNumber() { numberMirror_ = number_; }
    void onNumberMirror() { number_ = numberMirror_; }
    void onText() { textCopy_ = text_; }
    void onLinkedText() { linkedTextMirror_ = linkedText_; }
    void onLinkedTextMirror() { linkedText_ = linkedTextMirror_; }
    void onReplacementList() { commandList_ = replacementList_; }

    // Passes the chosen command on, then (for a real command) returns the menu to its empty item
    // and ends the pulse, so choosing the same command again is seen again.
    void onCommandSelection() {
        command_ = commandSelection_;
        if (commandSelection_.Value() > 0) {
            commandSelection_.SetValue(0);
            command_.SetValue(0);
        }
    }

    MpGuiPin<int32_t> number_;           // 0
    MpGuiPin<Text> text_;                // 1
    MpGuiPin<Text> linkedText_;          // 2
    MpGuiPin<int32_t> command_;          // 4
    MpGuiPin<int32_t> numberMirror_;     // 5
    MpGuiPin<Text> textCopy_;            // 6
    MpGuiPin<Text> linkedTextMirror_;    // 7
    MpGuiPin<int32_t> commandSelection_; // 10
    MpGuiPin<Text> commandList_;         // 11
    MpGuiPin<Text> replacementList_;     // 12
};

const int32_t registered = registerGuiModule<PresetManagerGui>(u"ZOR Preset Manager");

} // namespace
} // namespace guitools
