// The factory through the exported MP_GetFactory: identity, the fixed reference counts, module
// creation by identifier and kind, build information, and the host's refusals.
#include "host/common/HostObject.h"
#include "host/common/SharedLibrary.h"
#include "host/common/Utf16.h"
#include "host/gui/GuiHost.h"
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "tests/sdk3/RecorderFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sdk3test {
namespace {

using plughost::common::HostObject;
using plughost::common::SharedLibrary;
using plughost::newer::NewerPlugin;

using GetFactory = int32_t(MP_STDCALL*)(void**);

// Opens the test plugin as a plain shared library and calls its MP_GetFactory directly, so these
// tests see the raw factory without the host's plugin wrapper.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // An ASSERT failing in SetUp ends the test before its body runs, so the body can use
        // factory_ without checking it.
        library_ = SharedLibrary::open(testPluginPath(), error);
        ASSERT_TRUE(library_) << error;
        // The symbol's address is cast to the exported function's type, including its MP_STDCALL
        // calling convention.
        auto entry = reinterpret_cast<GetFactory>(library_->symbol("MP_GetFactory"));
        ASSERT_NE(entry, nullptr);
        void* object = nullptr;
        ASSERT_EQ(entry(&object), mp::STATUS_OK);
        ASSERT_NE(object, nullptr);
        unknown_ = static_cast<mp::IMpUnknown*>(object);
        void* asFactory = nullptr;
        // The factory interface is asked of the object MP_GetFactory returned; the first test
        // checks that both pointers are the same object.
        ASSERT_EQ(unknown_->QueryInterface(&mp::MP_IID_FACTORY, &asFactory), mp::STATUS_OK);
        factory_ = static_cast<mp::IMpFactory*>(asFactory);
    }

    // library_ is a member so the library stays loaded while the tests call through unknown_ and
    // factory_, which point into it.
    std::unique_ptr<SharedLibrary> library_;
    mp::IMpUnknown* unknown_ = nullptr;
    mp::IMpFactory* factory_ = nullptr;
};

TEST_F(FactoryTest, QueryInterfaceAnswersBothIdsWithTheSameObject) {
    EXPECT_EQ(static_cast<void*>(factory_), static_cast<void*>(unknown_));
    void* object = nullptr;
    EXPECT_EQ(factory_->QueryInterface(&mp::MP_IID_UNKNOWN, &object), mp::STATUS_OK);
    EXPECT_EQ(object, static_cast<void*>(factory_));
    // object is set to a non-null value first, so the test can tell that a refused query clears
    // it.
    object = &object;
    EXPECT_EQ(factory_->QueryInterface(&mp::MP_IID_PLUGIN, &object), mp::STATUS_UNSUPPORTED);
    EXPECT_EQ(object, nullptr);
    // The usual COM spelling of IUnknown ({00000000-0000-0000-C000-...}) is a different id here.
    const mp::MpGuid comUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_EQ(factory_->QueryInterface(&comUnknown, &object), mp::STATUS_UNSUPPORTED);
}

// AddRef always answers 16 and Release always answers 1, so 200 releases destroy nothing: the
// factory still answers GetBuildInfo afterwards.
TEST_F(FactoryTest, AddRefAndReleaseNeverChangeAnything) {
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(factory_->AddRef(), 16);
    }
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(factory_->Release(), 1);
    }
    int32_t version = 0;
    char16_t text[32];
    EXPECT_EQ(factory_->GetBuildInfo(&version, 32, text), mp::STATUS_OK); // still alive
    EXPECT_EQ(version, 30100);
}

// kind 0 creates the processing side and kind 1 the GUI side; withGuiHost says whether the GUI
// host interface is offered to the module.
struct CreateCase {
    const char16_t* id;
    int32_t kind;
    bool withGuiHost;
    int32_t status;
};

TEST_F(FactoryTest, CreateModuleByIdentifierAndKind) {
    const CreateCase cases[] = {
        {u"Test Recorder", 0, false, mp::STATUS_OK},
        {u"Test Recorder", 1, true, mp::STATUS_UNSUPPORTED}, // no GUI side registered
        {u"Test Recorder", 2, false, mp::STATUS_UNSUPPORTED},
        {u"Test Recorder", -1, false, mp::STATUS_UNSUPPORTED},
        {u"test recorder", 0, false, mp::STATUS_UNSUPPORTED}, // letter case counts
        {u"TEST RECORDER", 0, false, mp::STATUS_UNSUPPORTED},
        {u"Test Recorder ", 0, false, mp::STATUS_UNSUPPORTED},
        {u"Test Recorde", 0, false, mp::STATUS_UNSUPPORTED},
        {u"", 0, false, mp::STATUS_UNSUPPORTED},
        {u"Test Thrower", 0, false, mp::STATUS_FAILED}, // the constructor throws
        {u"Test Replaced", 0, false, mp::STATUS_OK},    // the second registration won
        {u"Test Both Kinds", 0, false, mp::STATUS_OK},
        {u"Test Both Kinds", 1, true, mp::STATUS_OK},
        {u"Test Both Kinds", 1, false, mp::STATUS_FAILED}, // GUI base without its host interface
    };
    // Both hosts are shared by every case, so audio's reference count checked at the end adds up
    // what all the created modules left behind.
    plughost::newer::AudioHost audio;
    plughost::gui::GuiHost gui;
    for (const CreateCase& c : cases) {
        // A fresh host object for each case always offers the audio host, and offers the GUI host
        // only when the case asks for it.
        HostObject host;
        host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audio));
        if (c.withGuiHost) {
            host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&gui));
        }
        void* object = &host; // anything but null: a failure must clear it
        const int32_t status = factory_->CreateModule(c.id, c.kind, &host, &object);
        const std::string label =
            plughost::common::toUtf8(c.id) + " kind " + std::to_string(c.kind);
        EXPECT_EQ(status, c.status) << label;
        // A failed creation must leave the out-pointer null even though it held &host going in.
        if (status != mp::STATUS_OK) {
            EXPECT_EQ(object, nullptr) << label;
            continue;
        }
        ASSERT_NE(object, nullptr) << label;
        auto* module = static_cast<mp::IMpUnknown*>(object);
        // Created with count 0, plus the caller's one reference.
        EXPECT_EQ(module->AddRef(), 2) << label;
        EXPECT_EQ(module->Release(), 1) << label;
        // This Release brings the count to 0 and destroys the module, which must give back its
        // host references for the final check to pass.
        EXPECT_EQ(module->Release(), 0) << label;
    }
    // Every reference the modules took on the hosts was given back.
    EXPECT_EQ(audio.referenceCount(), 0);
}

// bufferLength counts char16_t units, including the terminating zero.
struct BuildInfoCase {
    int32_t bufferLength;
    std::u16string text;
};

// "MS Compiler V1600" has 17 characters, so 18 units fit it all with its zero; 17 units keep 16
// characters, "MS Compiler V160"; 5 keep "MS C"; and 1 holds only the terminator.
TEST_F(FactoryTest, GetBuildInfoCutsTheTextToTheBuffer) {
    const BuildInfoCase cases[] = {
        {64, u"MS Compiler V1600"},
        {18, u"MS Compiler V1600"},
        {17, u"MS Compiler V160"},
        {5, u"MS C"},
        {1, u""},
    };
    for (const BuildInfoCase& c : cases) {
        // Four extra '#' units after the stated length make a write at index bufferLength visible.
        std::vector<char16_t> buffer(static_cast<size_t>(c.bufferLength) + 4, u'#');
        int32_t version = 0;
        EXPECT_EQ(factory_->GetBuildInfo(&version, c.bufferLength, buffer.data()), mp::STATUS_OK);
        EXPECT_EQ(version, 30100);
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << "length " << c.bufferLength;
        EXPECT_EQ(buffer[static_cast<size_t>(c.bufferLength)], u'#') << "wrote past the buffer";
    }
    // With length 0, not even a terminator is written, but the version is still filled in.
    char16_t untouched[2] = {u'#', u'#'};
    int32_t version = 0;
    EXPECT_EQ(factory_->GetBuildInfo(&version, 0, untouched), mp::STATUS_OK);
    EXPECT_EQ(untouched[0], u'#');
    EXPECT_EQ(version, 30100);
}

// Each shipped plugin reports its own version, not the test plugin's 30100; a 5-unit buffer cuts
// the text to "MS C" for both.
TEST(ShippedPlugins, ReportTheirOwnSdkVersion) {
    const struct {
        const char* name;
        int32_t version;
    } plugins[] = {{"zorsampler", 30000}, {"qoguitools", 30200}};
    for (const auto& p : plugins) {
        std::string error;
        const auto plugin = NewerPlugin::load(testsupport::shippedPluginPath(p.name), error);
        ASSERT_TRUE(plugin) << error;
        int32_t version = 0;
        std::u16string text;
        EXPECT_EQ(plugin->buildInfo(version, text, 5), mp::STATUS_OK);
        EXPECT_EQ(version, p.version) << p.name;
        EXPECT_EQ(text, u"MS C") << p.name;
    }
}

TEST(PluginLoading, RefusesWhatIsNotAPluginWithOneLine) {
    // The file has a library's name but holds text, so loading it fails as not loadable, just as a
    // missing file does.
    const std::string notALibrary =
        (std::filesystem::temp_directory_path() / "sdk3_not_a_library.so").string();
    std::ofstream(notALibrary) << "this is text, not a library";
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {notALibrary, "not a loadable library"},
        {testsupport::testPluginFolder() + "/no-such-plugin.so", "not a loadable library"},
        {testsupport::testPluginPath("noentry"), "no MP_GetFactory export"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(NewerPlugin::load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Each refusal is a single line of text, with no line break.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::filesystem::remove(notALibrary);
}

// The copy of the test plugin's binary is read together with copy.json next to it, and the load
// fails on that description's "complex" datatype.
TEST(PluginLoading, RefusesADescriptionWithAnUnknownDatatype) {
    // The real test plug-in, copied beside a description that names a datatype the host lacks.
    const auto dir = std::filesystem::temp_directory_path() / "sdk3_bad_description";
    std::filesystem::create_directories(dir);
    const auto copy = dir / testsupport::pluginFileName("copy");
    std::filesystem::copy_file(testPluginPath(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir / "copy.json") << R"({"plugin": "copy", "modules": [
        {"id": "Test Recorder", "pins": [
            {"index": 0, "name": "A", "direction": "in", "datatype": "complex", "default": "0"}]}]})";
    std::string error;
    EXPECT_FALSE(NewerPlugin::load(copy.string(), error));
    EXPECT_NE(error.find("unknown datatype \"complex\""), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(PluginLoading, UnloadsAndLoadsAgain) {
    // Three rounds check that a library unloaded after use can be loaded and used again.
    for (int round = 0; round < 3; ++round) {
        std::string error;
        auto plugin = NewerPlugin::load(testPluginPath(), error);
        ASSERT_TRUE(plugin) << error;
        plughost::newer::AudioHost audio;
        HostObject host;
        host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audio));
        mp::IMpUnknown* module = nullptr;
        ASSERT_EQ(plugin->createModule(u"Test Recorder", 0, &host, &module), mp::STATUS_OK);
        // The module is released to 0 before plugin.reset(), so no module outlives the library
        // that holds its code.
        EXPECT_EQ(module->Release(), 0);
        plugin.reset(); // dlclose: the library's static clean-up frees the factory and registry
    }
}

} // namespace
} // namespace sdk3test
