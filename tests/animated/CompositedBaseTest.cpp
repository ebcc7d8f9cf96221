// The drawing interface as the host meets it: size choice, the two interfaces sharing one
// reference count, and creation without the host's drawing services.
#include "AnimatedFixture.h"

#include "host/gui/GuiModuleDriver.h"

using namespace animated_test;

// Adds nothing to AnimatedTest; each test gets its modules from make(id), which returns null when
// creation fails.
class CompositedBaseTest : public AnimatedTest {};

TEST_F(CompositedBaseTest, ChooseSizeClampsEachDimensionTo15Through100InOrder) {
    struct Case {
        int32_t first, second, wantFirst, wantSecond;
    };
    // Each dimension is clamped on its own, and the first stays first: {250, 5} gives 100,15, and
    // {14, 101} gives 15,100. The extreme int32 values clamp like any other out-of-range value.
    const Case cases[] = {
        {5, 250, 15, 100},
        {40, 60, 40, 60},
        {15, 100, 15, 100},
        {14, 101, 15, 100},
        {250, 5, 100, 15},
        {-7, 0, 15, 15},
        {INT32_MIN, INT32_MAX, 15, 100},
    };
    for (const std::u16string& id : {kTransparency, kToss}) {
        auto module = make(id);
        ASSERT_NE(module, nullptr);
        for (const Case& c : cases) {
            // Starts at -1,-1 so that a call which writes nothing fails both comparisons.
            mp::MpSize chosen{-1, -1};
            EXPECT_EQ(module->graphics()->ChooseSize(c.first, c.second, &chosen), 0);
            EXPECT_EQ(chosen.first, c.wantFirst) << c.first << "," << c.second;
            EXPECT_EQ(chosen.second, c.wantSecond) << c.first << "," << c.second;
        }
    }
}

TEST_F(CompositedBaseTest, ReservedAndDefaultOperationsAnswerZero) {
    auto module = make(kTransparency);
    ASSERT_NE(module, nullptr);
    mp::ISeGraphicsComposited* g = module->graphics();
    // The reserved slots answer 0 whatever their arguments, and Place answers 0 for a 10x10 area.
    EXPECT_EQ(g->Reserved1(1, 2, 3), 0);
    EXPECT_EQ(g->Reserved2(-1, 0, 7), 0);
    EXPECT_EQ(g->Reserved3(0, 0, 0), 0);
    EXPECT_EQ(g->Place(0, 10, 0, 10), 0);
}

// Both interfaces answer QueryInterface alike, and every successful answer counts once on the
// one shared count (observed through AddRef/Release, which return the new count).
TEST_F(CompositedBaseTest, QueryInterfaceAnswersTheSameThroughEitherInterface) {
    auto module = make(kToss);
    ASSERT_NE(module, nullptr);
    mp::IMpUnknown* viaUi = module->ui();
    mp::IMpUnknown* viaGraphics = module->graphics();
    // The two pointers differ, so the checks below go through two interfaces that share one count.
    ASSERT_NE(static_cast<void*>(viaUi), static_cast<void*>(viaGraphics));

    // AddRef returns the new count, so subtracting one gives the count before it; the Release puts
    // it back.
    const int32_t base = viaUi->AddRef() - 1;
    viaUi->Release();
    EXPECT_EQ(base, 2) << "the host holds the created reference and the queried one";

    struct Case {
        const mp::MpGuid* iid;
        void* want;
    };
    const Case cases[] = {
        {&mp::SE_IID_GRAPHICS_COMPOSITED, static_cast<void*>(module->graphics())},
        {&mp::MP_IID_USER_INTERFACE, static_cast<void*>(module->ui())},
        {&mp::MP_IID_UNKNOWN, static_cast<void*>(module->ui())},
    };
    // Rises by one for each successful query. There are three cases asked through two interfaces,
    // so six in all.
    int32_t expectedCount = base;
    for (mp::IMpUnknown* asked : {viaUi, viaGraphics}) {
        for (const Case& c : cases) {
            void* got = nullptr;
            EXPECT_EQ(asked->QueryInterface(c.iid, &got), 0);
            EXPECT_EQ(got, c.want);
            ++expectedCount;
        }
        // Set to non-null so the check below shows that a refused query clears the out pointer.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(asked->QueryInterface(&mp::SE_IID_GRAPHICS_COMPOSITED_HOST, &none), -2);
        EXPECT_EQ(none, nullptr);
    }
    // The count rose by one per successful query, whichever interface was asked.
    EXPECT_EQ(viaGraphics->AddRef(), expectedCount + 1);
    EXPECT_EQ(viaUi->Release(), expectedCount);
    // Gives back the six queried references, alternating between interfaces, to show that either
    // interface can release a reference taken through the other.
    for (int32_t i = 0; i < expectedCount - base; ++i) {
        (i % 2 == 0 ? viaUi : viaGraphics)->Release();
    }
    // Once all are given back, the count is back at base.
    EXPECT_EQ(viaUi->AddRef(), base + 1);
    EXPECT_EQ(viaGraphics->Release(), base);
}

// Both host interfaces are asked for once at creation; the module gives both references back
// when it is destroyed, so the host's counts balance.
TEST_F(CompositedBaseTest, DestroyedModuleGivesTheHostItsReferencesBack) {
    plughost::gui::GuiHost gui;
    plughost::gui::DrawingHost drawing;
    plughost::common::HostObject host;
    // Offers the GUI host through its IMpGuiHost pointer and the drawing host alongside it.
    host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&gui));
    host.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST, &drawing);
    mp::IMpUnknown* created = nullptr;
    ASSERT_EQ(plugin().createModule(kTransparency, mp::MP_KIND_GUI, &host, &created), 0);
    ASSERT_NE(created, nullptr);
    // Creation takes exactly one reference on each host.
    EXPECT_EQ(gui.referenceCount(), 1);
    EXPECT_EQ(drawing.referenceCount(), 1);
    // Release returning 0 means the created reference was the only one, so the module is destroyed
    // here.
    EXPECT_EQ(created->Release(), 0);
    EXPECT_EQ(gui.referenceCount(), 0);
    EXPECT_EQ(drawing.referenceCount(), 0);
}

TEST_F(CompositedBaseTest, CreationFailsWithoutTheHostsDrawingServices) {
    for (const std::u16string& id : {kTransparency, kToss}) {
        // Creation fails with STATUS_FAILED and yields no module, and any GUI host reference it
        // took is given back.
        plughost::gui::GuiModuleDriver withoutDrawing(plugin(), id, {true, false});
        EXPECT_EQ(withoutDrawing.createStatus(), mp::STATUS_FAILED);
        EXPECT_EQ(withoutDrawing.module(), nullptr);
        EXPECT_EQ(withoutDrawing.host().referenceCount(), 0)
            << "the GUI host's reference is given back when creation fails";

        // The same driver with both flags true succeeds, so the failure above comes from the
        // second flag alone.
        plughost::gui::GuiModuleDriver withDrawing(plugin(), id, {true, true});
        EXPECT_EQ(withDrawing.createStatus(), mp::STATUS_OK);
    }
}
