#include "fuzz/FuzzSupport.h"

#include <filesystem>
#include <unistd.h>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// Made on first use, removed with everything in it when the process ends normally.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("plugkit-fuzz-" + std::to_string(getpid()));
        fs::create_directories(dir, ec);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

} // namespace

std::string scratchFolder() {
    static const Scratch scratch;
    return scratch.dir.string();
}

} // namespace fuzz
