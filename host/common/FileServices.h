// The host's file services for plug-ins: resolving a file name against the host's search path
// and handing out HostFile objects. Used by the audio host and the GUI host alike.
//
// Resolution: a name the host registered as a virtual file (VirtualFile) is that file; an absolute
// path is taken as it is; otherwise the first search folder (in the
// order given) that holds a regular file of that name wins. Names are wide text made from the
// file names' bytes by pathToUtf16 (host/common/Utf16.h), so a name that is not UTF-8 opens that
// very file; a text that no file name makes (an unpaired surrogate other than those escapes)
// resolves to nothing.
#pragma once

#include "host/common/VirtualFile.h"
#include "sdk3/HostFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plughost::common {

// The largest file the host hands a plug-in: a HostFile's size is a signed 32-bit number.
constexpr uint64_t kMaxHostFileBytes = INT32_MAX;

class FileServices {
public:
    FileServices();
    ~FileServices();
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;

    void setSearchPath(std::vector<std::string> folders) { searchFolders_ = std::move(folders); }
    void addSearchFolder(std::string folder) { searchFolders_.push_back(std::move(folder)); }
    const std::vector<std::string>& searchPath() const { return searchFolders_; }
    // From now on `name` (its exact text, which is also its full path) opens `file`, before any
    // file on disk of that name.
    void addVirtualFile(std::u16string name, std::shared_ptr<const VirtualFile> file);

    // The full path of name, or false when no file of that name is found.
    bool resolve(const std::u16string& name, std::u16string& fullPath) const;

    // findFullPath slot: writes the full path (or, when nothing is found, the name as given)
    // zero-terminated into out, cut to capacity characters including the zero. Returns 0 when
    // the file was found, -1 otherwise.
    int32_t findFullPath(const char16_t* name, int32_t capacity, char16_t* out) const;
    // openHostFile slot: opens the resolved file and hands out a HostFile that reads from it (no
    // copy is kept); 0 on success, -1 (and null) when the name does not resolve, cannot be opened
    // or is larger than a 32-bit size can say.
    int32_t openHostFile(const char16_t* name, mp::HostFile** file);

    // What the plug-ins did, for tests.
    struct Counts {
        int32_t opens = 0;       // successful openHostFile calls
        int32_t failedOpens = 0; // openHostFile calls that returned -1
        int32_t reads = 0;       // read calls on any handed-out file
        int32_t closes = 0;      // close calls (a second close of one file counts too)
    };
    const Counts& counts() const { return tally_; }
    // Files handed out and not yet closed.
    int32_t openFiles() const;
    // The full paths opened successfully, in order.
    const std::vector<std::u16string>& openedPaths() const { return opened_; }

private:
    class File;
    const VirtualFile* virtualFile(const std::u16string& name) const;

    std::vector<std::string> searchFolders_;
    std::vector<std::pair<std::u16string, std::shared_ptr<const VirtualFile>>> virtualFiles_;
    // Every handed-out file stays alive until the services go, so a late or repeated close by a
    // plug-in touches valid memory.
    std::vector<std::unique_ptr<File>> files_;
    std::vector<std::u16string> opened_;
    Counts tally_;
};

} // namespace plughost::common
