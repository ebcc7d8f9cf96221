#include "host/common/FileServices.h"

#include "host/common/Utf16.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace plughost {

namespace fs = std::filesystem;

// Serves reads from the open file: the host keeps no copy of its own, so a SoundFont of hundreds
// of megabytes is in memory once, in the plug-in that reads it.
class FileServices::File final : public mp::HostFile {
public:
    File(FileServices& owner, std::ifstream stream, int32_t size)
        : owner_(owner), stream_(std::move(stream)), size_(size) {}
    ~File() = default;

    // The object stays (the tally of open files reads it) but the file is closed: a long render
    // opens large SoundFonts again and again.
    int32_t MP_STDCALL close() override {
        ++owner_.tally_.closes;
        closed_ = true;
        stream_.close();
        return 0;
    }
    int32_t MP_STDCALL getSize(int32_t* out) override {
        *out = size_;
        return 0;
    }
    // Copies the file's first byteCount bytes (no more than the file holds); every call reads
    // from the start, as a plug-in reads the file whole.
    int32_t MP_STDCALL read(void* buffer, int32_t byteCount) override {
        ++owner_.tally_.reads;
        if (buffer == nullptr || byteCount < 0 || closed_) {
            return -1;
        }
        const std::streamsize n = std::min(size_, byteCount);
        stream_.clear();
        stream_.seekg(0, std::ios::beg);
        if (n > 0 && !stream_.read(static_cast<char*>(buffer), n)) {
            return -1;
        }
        return 0;
    }

    bool isClosed() const { return closed_; }

private:
    FileServices& owner_;
    std::ifstream stream_;
    int32_t size_;
    bool closed_ = false;
};

FileServices::FileServices() = default;
FileServices::~FileServices() = default;

bool FileServices::resolve(const std::u16string& name, std::u16string& fullPath) const {
    if (name.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::path path(toUtf8(name));
    if (path.is_absolute()) {
        if (!fs::is_regular_file(path, ec)) {
            return false;
        }
        fullPath = name;
        return true;
    }
    for (const std::string& folder : searchFolders_) {
        const fs::path candidate = fs::path(folder) / path;
        if (fs::is_regular_file(candidate, ec)) {
            fullPath = toUtf16(candidate.string());
            return true;
        }
    }
    return false;
}

int32_t FileServices::findFullPath(const char16_t* name, int32_t capacity, char16_t* out) const {
    const std::u16string given = name != nullptr ? std::u16string(name) : std::u16string();
    std::u16string full;
    const bool found = resolve(given, full);
    const std::u16string& text = found ? full : given;
    if (out != nullptr && capacity > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(text.begin(), n, out);
        out[n] = u'\0';
    }
    return found ? 0 : -1;
}

int32_t FileServices::openHostFile(const char16_t* name, mp::HostFile** file) {
    *file = nullptr;
    std::u16string full;
    if (name == nullptr || !resolve(name, full)) {
        ++tally_.failedOpens;
        return -1;
    }
    std::ifstream in(fs::path(toUtf8(full)), std::ios::binary);
    if (!in.is_open()) {
        ++tally_.failedOpens;
        return -1;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || length > static_cast<std::streamoff>(INT32_MAX)) {
        ++tally_.failedOpens; // getSize reports 32 bits
        return -1;
    }
    files_.push_back(std::make_unique<File>(*this, std::move(in), static_cast<int32_t>(length)));
    opened_.push_back(full);
    ++tally_.opens;
    *file = files_.back().get();
    return 0;
}

int32_t FileServices::openFiles() const {
    return static_cast<int32_t>(
        std::count_if(files_.begin(), files_.end(), [](const auto& f) { return !f->isClosed(); }));
}

} // namespace plughost
