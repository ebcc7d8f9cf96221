// The plug-in's registry: every identifier creates a GUI module (kind 1) and nothing else, and a
// host without the GUI interface gets STATUS_FAILED.
#include "GuiToolsFixture.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace guitest {
namespace {

// The utility modules, each with its identifier exactly as the host stores it in patches (note the
// trailing blank of the Int to Bool module) and its pins as patches refer to them:
// "first-last:type" groups, types b(ool), i(nt), f(loat), t(ext); "a-b/2" steps by two. The two
// animated modules are checked by their own tests.
struct UtilityModule {
    std::u16string id;
    std::string plan;
};
const UtilityModule kUtilityModules[] = {
    {u"My ZOR Bool Redirect", "0-3:b"},
    {u"My ZOR Bool Redirect Lp1w", "0-1:b"},
    {u"My ZOR Bool Split", "0-2:b"},
    {u"My ZOR Bool swap", "0-1:b"},
    {u"My ZOR Float Redirect", "0-3:f"},
    {u"My ZOR Float Redirect1w", "0-3:f"},
    {u"My ZOR FloatSplitter", "0-2:f"},
    {u"My ZOR IntSplitter", "0-2:i"},
    {u"My ZOR Text Redirect", "0-3:t"},
    {u"My ZOR FixedGUI", "0-2:f 20:i"},
    {u"My QO Mouse Down Value", "0:f 1:b"},
    {u"ZOR PValInit", "0:i 1-2:f"},
    {u"My ZOR Control Reset", "0:b 1:f 2:i 3:f 4-5:b 10:f 20:i"},
    {u"My ZOR Int CRR", "0:b 1:i 2:f 3:i 4-5:b 6-7:i 10-11:i"},
    {u"My ZOR Int BPM3 CRR", "0:b 1:i 2:f 3:i 4-5:b 6-7:i"},
    {u"My ZOR Int JqArpOR CRR", "0:b 1:i 2:f 3:i 4-5:b 6-7:i"},
    {u"My ZOR Multistep CRR", "0:b 1:t 2:f 3:t 4:b 6:t 7:i"},
    {u"My ZOR Text Tools", "0-8:t"},
    {u"My ZOR Text Tools24", "0-24:t"},
    {u"My ZOR Text Tools2", "0-16/2:t 1-15/2:f"},
    {u"My ZOR Text Update24", "0-48/2:t 1-47/2:f"},
    {u"My ZOR Text Tools3", "0-2:f"},
    {u"My ZOR Text Merge", "0-2:t"},
    {u"My ZOR FloatHi", "0:f 1:i 2:t 3:b"},
    {u"ZOR Preset Manager", "0:i 1-2:t 4-5:i 6-7:t 10:i 11-12:t"},
    {u"QO System Command", "0:b 3:t"},
    {u"My QO Increment3", "0:i 1:t 2-4:b"},
    {u"My QO Float Incr", "0-1:f 2-3:b 4:f"},
    {u"My ZOR RCtrl", "0:f 1:i 2-7:f"},
    {u"My ZOR RCtrl9", "0:f 1:i 2-10:f"},
    {u"My ZOR RCtrlSync", "0:f 1:i 2-12:f"},
    {u"My ZOR Pan Ctrl", "0:f 1:i"},
    {u"ZOR Oct Ctrl", "0:f 1:i"},
    {u"My ZOR Int Scaller", "0-3:i"},
    {u"My ZOR Selectable Int to Bool ", "0:i 1:b 2:i"},
};
const std::u16string kAnimatedIds[] = {u"SE Test Transparency", u"My QO Toss Anim"};

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST(Registry, EveryIdCreatesAGuiModuleAndNoProcessingOne) {
    for (const auto& [id, plan] : kUtilityModules) {
        SCOPED_TRACE(narrow(id));
        GuiModuleDriver gui(plugin(), id);
        EXPECT_EQ(gui.createStatus(), 0);
        ASSERT_NE(gui.module(), nullptr);
        EXPECT_EQ(gui.activate(), 0);

        plughost::common::HostObject host;
        mp::IMpUnknown* processing = reinterpret_cast<mp::IMpUnknown*>(1);
        EXPECT_EQ(plugin().createModule(id, mp::MP_KIND_PROCESSING, &host, &processing), -2);
        EXPECT_EQ(processing, nullptr);
    }
}

TEST(Registry, HostWithoutGuiInterfaceFailsCreation) {
    for (const auto& [id, plan] : kUtilityModules) {
        SCOPED_TRACE(narrow(id));
        GuiModuleDriver gui(plugin(), id, GuiModuleDriver::Offers{false, true});
        EXPECT_EQ(gui.createStatus(), -1);
        EXPECT_EQ(gui.module(), nullptr);
        EXPECT_EQ(gui.hostObject().referenceCount(), 0) << "a failed creation keeps a reference";
    }
}

TEST(Registry, NearMissesOfIdsAreUnknown) {
    const std::u16string nearMisses[] = {
        u"My ZOR Selectable Int to Bool", // without the trailing blank
        u"my zor bool redirect",          u"My ZOR Bool Swap", u"My ZOR FloatHi ", u"",
    };
    for (const auto& id : nearMisses) {
        SCOPED_TRACE(narrow(id));
        plughost::gui::GuiHost guiHost;
        plughost::common::HostObject host;
        host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&guiHost));
        mp::IMpUnknown* module = nullptr;
        EXPECT_EQ(plugin().createModule(id, mp::MP_KIND_GUI, &host, &module), -2);
        EXPECT_EQ(module, nullptr);
    }
}

// index -> datatype code
std::map<int32_t, int32_t> expand(const std::string& plan) {
    std::map<int32_t, int32_t> pins;
    std::istringstream in(plan);
    std::string group;
    while (in >> group) {
        int first = 0, last = 0, step = 1;
        char type = 0;
        if (std::sscanf(group.c_str(), "%d-%d/%d:%c", &first, &last, &step, &type) == 4) {
        } else if (std::sscanf(group.c_str(), "%d-%d:%c", &first, &last, &type) == 3) {
            step = 1;
        } else if (std::sscanf(group.c_str(), "%d:%c", &first, &type) == 2) {
            last = first;
        } else {
            ADD_FAILURE() << "bad plan group " << group;
            continue;
        }
        const int32_t code = type == 'b'   ? mp::PDT_BOOL
                             : type == 'i' ? mp::PDT_INT
                             : type == 'f' ? mp::PDT_FLOAT
                                           : mp::PDT_TEXT;
        for (int i = first; i <= last; i += step) {
            pins[i] = code;
        }
    }
    return pins;
}

// The table names every module the plug-in describes, apart from the animated ones: a module
// added to the plug-in without a plan here fails.
TEST(Registry, PlanCoversEveryUtilityId) {
    std::set<std::u16string> described;
    for (const auto& module : plugin().description().modules) {
        described.insert(module.id);
    }
    for (const auto& id : kAnimatedIds) {
        EXPECT_EQ(described.erase(id), 1u) << narrow(id);
    }
    std::set<std::u16string> planned;
    for (const auto& [id, plan] : kUtilityModules) {
        EXPECT_TRUE(planned.insert(id).second) << narrow(id) << " twice in the table";
    }
    EXPECT_EQ(planned, described);
}

// The module answers SetPinValue exactly for its planned pins, and the description as the host
// reads it (beside the library) gives those pins the planned types: the host knows a pin's type
// from the description alone.
TEST(Registry, PinsAndDescriptionsFollowThePlan) {
    for (const auto& [id, plan] : kUtilityModules) {
        SCOPED_TRACE(narrow(id));
        const auto expected = expand(plan);
        std::set<int32_t> plannedPins;
        for (const auto& [index, datatype] : expected) {
            plannedPins.insert(index);
        }
        GuiModuleDriver gui(plugin(), id);
        ASSERT_NE(gui.module(), nullptr);
        std::set<int32_t> answered;
        for (int32_t pin = -1; pin <= 64; ++pin) {
            if (gui.module()->SetPinValue(pin, 0, 0, nullptr) == 0) {
                answered.insert(pin);
            }
        }
        EXPECT_EQ(answered, plannedPins);

        const auto* described = plugin().description().module(id);
        ASSERT_NE(described, nullptr);
        std::map<int32_t, int32_t> describedPins;
        for (const auto& p : described->pins) {
            describedPins[p.index] = p.datatype;
        }
        EXPECT_EQ(describedPins, expected);
    }
}

} // namespace
} // namespace guitest
