// The host's module description reader: pins in index order, one line for what it cannot use,
// and where a plug-in's description lies.
#include "host/common/ModuleDescription.h"

#include <gtest/gtest.h>

namespace {

using namespace plughost::common;

const char* kGoodDescription = R"({
  "plugin": "p",
  "modules": [
    { "id": "Mod \u00e9", "pins": [
        { "index": 1, "name": "Out", "direction": "out", "datatype": "audio", "default": "0" },
        { "index": 0, "name": "Choice", "direction": "in", "datatype": "enum", "default": "2",
          "list": "a,b=2" } ] },
    { "id": "Empty", "pins": [] }
  ]
})";

TEST(Description, ReadsPinsInIndexOrder) {
    PluginDescription d;
    std::string error;
    ASSERT_TRUE(parseDescription(kGoodDescription, d, error)) << error;
    EXPECT_EQ(d.plugin, "p");
    ASSERT_EQ(d.modules.size(), 2u);
    const ModuleDescription* m = d.module(u"Mod \u00e9");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->pins.size(), 2u);
    // The pin listed second in the JSON comes first.
    EXPECT_EQ(m->pins[0].index, 0);
    // The test requires "enum" to read as 0 and "audio" as 5.
    EXPECT_EQ(m->pins[0].datatype, 0);
    EXPECT_EQ(m->pins[0].defaultValue, "2");
    EXPECT_EQ(m->pins[0].list, "a,b=2");
    EXPECT_EQ(m->pins[1].datatype, 5);
    EXPECT_EQ(m->pins[1].direction, PinDirection::Out);
    // The lookup is case-sensitive: the same id with a lower-case first letter finds nothing.
    EXPECT_EQ(d.module(u"mod \u00e9"), nullptr);
}

TEST(Description, RefusesWhatItCannotUseWithOneLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"plugin":"p"})", "\"modules\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"in",
            "datatype":"blob"}]}]})",
         "unknown datatype \"blob\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"in",
            "datatype":"Int"}]}]})",
         "unknown datatype \"Int\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"up",
            "datatype":"int"}]}]})",
         "unknown direction"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":-1,"name":"x","direction":"in",
            "datatype":"int"}]}]})",
         "index"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[
            {"index":0,"name":"x","direction":"in","datatype":"int"},
            {"index":0,"name":"y","direction":"in","datatype":"int"}]}]})",
         "appears twice"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[]},{"id":"M","pins":[]}]})",
         "described twice"},
    };
    // Each text must be refused, with an error that holds the expected words on a single line. The
    // cases include a datatype that is valid only in lower case ("Int"), a negative index, one
    // index used twice in a module and one id used twice.
    for (const auto& c : cases) {
        PluginDescription d;
        std::string error;
        EXPECT_FALSE(parseDescription(c.text, d, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Description, PathBesideThePlugin) {
    // The file extension becomes .json, with either separator. A name with no extension gets .json
    // appended, and a dot in a folder name does not count as an extension.
    EXPECT_EQ(descriptionPathFor("build/plugins/zorsampler.so"), "build/plugins/zorsampler.json");
    EXPECT_EQ(descriptionPathFor("C:\\p\\qoguitools.dll"), "C:\\p\\qoguitools.json");
    EXPECT_EQ(descriptionPathFor("dir.d/plugin"), "dir.d/plugin.json");
}

} // namespace
