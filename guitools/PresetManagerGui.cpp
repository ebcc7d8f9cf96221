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
        pinNumber = 0,
        pinText = 1,
        pinLinkedText = 2,
        pinCommand = 4,
        pinNumberMirror = 5,
        pinTextCopy = 6,
        pinLinkedTextMirror = 7,
        pinCommandSelection = 10,
        pinCommandList = 11,
        pinReplacementList = 12,
    };

    explicit PresetManagerGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        number.Initialise(this, pinNumber, &PresetManagerGui::onNumber);
        text.Initialise(this, pinText, &PresetManagerGui::onText);
        linkedText.Initialise(this, pinLinkedText, &PresetManagerGui::onLinkedText);
        command.Initialise(this, pinCommand, nullptr);
        numberMirror.Initialise(this, pinNumberMirror, &PresetManagerGui::onNumberMirror);
        textCopy.Initialise(this, pinTextCopy, nullptr);
        linkedTextMirror.Initialise(this, pinLinkedTextMirror,
                                    &PresetManagerGui::onLinkedTextMirror);
        commandSelection.Initialise(this, pinCommandSelection,
                                    &PresetManagerGui::onCommandSelection);
        commandList.Initialise(this, pinCommandList, nullptr);
        replacementList.Initialise(this, pinReplacementList, &PresetManagerGui::onReplacementList);
    }

    int32_t MP_STDCALL Activate() override {
        commandList.SetValue(kCommandList);
        return mp::STATUS_OK;
    }

private:
    void onNumber() { numberMirror = number; }
    void onNumberMirror() { number = numberMirror; }
    void onText() { textCopy = text; }
    void onLinkedText() { linkedTextMirror = linkedText; }
    void onLinkedTextMirror() { linkedText = linkedTextMirror; }
    void onReplacementList() { commandList = replacementList; }

    // Passes the chosen command on, then (for a real command) returns the menu to its empty item
    // and ends the pulse, so choosing the same command again is seen again.
    void onCommandSelection() {
        command = commandSelection;
        if (commandSelection.Value() > 0) {
            commandSelection.SetValue(0);
            command.SetValue(0);
        }
    }

    MpGuiPin<int32_t> number;           // 0
    MpGuiPin<Text> text;                // 1
    MpGuiPin<Text> linkedText;          // 2
    MpGuiPin<int32_t> command;          // 4
    MpGuiPin<int32_t> numberMirror;     // 5
    MpGuiPin<Text> textCopy;            // 6
    MpGuiPin<Text> linkedTextMirror;    // 7
    MpGuiPin<int32_t> commandSelection; // 10
    MpGuiPin<Text> commandList;         // 11
    MpGuiPin<Text> replacementList;     // 12
};

const int32_t registered = registerGuiModule<PresetManagerGui>(u"ZOR Preset Manager");

} // namespace
} // namespace guitools
