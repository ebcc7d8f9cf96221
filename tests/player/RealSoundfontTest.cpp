// End to end with a SoundFont no one here wrote: Debian's TimGM6mb, through the loader and the
// player, every interpolation kind, a few presets and keys. The sound must be there, finite and
// within the player's full scale of +-0.5 per layer.
#include "tests/player/PlayerRig.h"

#include <cmath>

using namespace playertest;

TEST_F(PlayerRig, PlaysNotesFromTimGM6mb) {
    const fs::path font = TIMGM6MB_PATH;
    if (!fs::exists(font))
        GTEST_SKIP() << font << " is not installed";
    loaderAudio_.files().setSearchPath({font.parent_path().string()});
    const struct {
        int preset;
        float pitch;
    } notes[] = {{0, 0.5f}, {0, 0.3f}, {24, 0.45f}, {48, 0.55f}, {73, 0.6f}};
    for (const auto& n : notes) {
        loader_->setInt(PIN_LOADER_PRESET, n.preset);
        const int32_t handle = loadWith(*loader_, font.filename().string());
        ASSERT_GE(handle, 0);
        for (int32_t kind : {0, 2, 4, 8}) {
            newPlayer();
            left_.clear();
            right_.clear();
            playNote(handle, n.pitch, 0.9f, kind);
            run(120);
            double energy = 0;
            for (size_t i = 0; i < left_.size(); ++i) {
                ASSERT_TRUE(std::isfinite(left_[i]) && std::isfinite(right_[i])) << i;
                ASSERT_LE(std::fabs(left_[i]), 2.0f) << i;
                energy += double(left_[i]) * left_[i] + double(right_[i]) * right_[i];
            }
            EXPECT_GT(energy, 1e-3) << "preset " << n.preset << " kind " << kind;
        }
    }
}
