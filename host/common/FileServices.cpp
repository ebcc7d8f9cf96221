#include "host/common/FileServices.h"

#include "host/common/InputFile.h"
#include "host/common/Utf16.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace plughost::common {

namespace fs = std::filesystem;

// Serves reads from the open file (or the virtual file): the host keeps no copy of its own, so a
// SoundFont of hundreds of megabytes is in memory once, in the plug-in that reads it.
class FileServices::File final : public mp::HostFile {
public:
    File(FileServices& owner, std::unique_ptr<InputFile> in)
        : owner_(owner), in_(std::move(in)), size_(static_cast<int32_t>(in_->size())) {}
    File(FileServices& owner, const VirtualFile& made)
        : owner_(owner), made_(&made), size_(static_cast<int32_t>(made.size())) {}
    ~File() = default;

    // The object stays (the tally of open files reads it) but the file is closed: a long render
    // opens large SoundFonts again and again.
    int32_t MP_STDCALL close() override {
        ++owner_.tally_.closes;
        closed_ = true;
        if (in_) {
            in_->close();
        }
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
        const auto n = static_cast<size_t>(std::min(size_, byteCount));
        const bool read =
            made_ != nullptr ? made_->readAt(0, buffer, n) : in_->readAt(0, buffer, n);
        return read ? 0 : -1;
    }

    bool isClosed() const { return closed_; }

private:
    FileServices& owner_;
    std::unique_ptr<InputFile> in_;
    const VirtualFile* made_ = nullptr; // owned by the services' table
    int32_t size_;
    bool closed_ = false;
};

FileServices::FileServices() = default;
FileServices::~FileServices() = default;

void FileServices::addVirtualFile(std::u16string name, std::shared_ptr<const VirtualFile> file) {
    virtualFiles_.emplace_back(std::move(name), std::move(file));
}

const VirtualFile* FileServices::virtualFile(const std::u16string& name) const {
    for (const auto& [named, file] : virtualFiles_) {
        if (named == name) {
            return file.get();
        }
    }
    return nullptr;
}

bool FileServices::resolve(const std::u16string& name, std::u16string& fullPath) const {
    // The name's own bytes: a name that is not UTF-8 reaches a plug-in escaped (pathToUtf16) and
    // comes back as it was; a text that names no exact file resolves to nothing.
    if (virtualFile(name) != nullptr) {
        fullPath = name;
        return true;
    }
    std::string bytes;
    if (name.empty() || !pathFromUtf16(name, bytes)) {
        return false;
    }
    std::error_code ec;
    const fs::path path(bytes);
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
            fullPath = pathToUtf16(candidate.string());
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
    if (const VirtualFile* made = virtualFile(full)) {
        if (made->size() > kMaxHostFileBytes) {
            ++tally_.failedOpens;
            return -1;
        }
        files_.push_back(std::make_unique<File>(*this, *made));
        opened_.push_back(full);
        ++tally_.opens;
        *file = files_.back().get();
        return 0;
    }
    std::string bytes;
    std::string why;
    auto in = std::make_unique<InputFile>();
    if (!pathFromUtf16(full, bytes) || !in->open(bytes, why) || in->size() > kMaxHostFileBytes) {
        ++tally_.failedOpens; // gone or replaced since it resolved, or too large for getSize
        return -1;
    }
    files_.push_back(std::make_unique<File>(*this, std::move(in)));
    opened_.push_back(full);
    ++tally_.opens;
    *file = files_.back().get();
    return 0;
}

int32_t FileServices::openFiles() const {
    return static_cast<int32_t>(
        std::count_if(files_.begin(), files_.end(), [](const auto& f) { return !f->isClosed(); }));
}

} // namespace plughost::common
