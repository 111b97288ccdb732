// ReadOnlyFolder: a folder that takes no new file while the object lives, for the
// tests of failed writes. Its write bits go off, and for root (who ignores them) the
// immutable attribute goes on. POSIX only: on Windows a folder's read-only mark
// does not stop writing into it.
#pragma once

#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace kestrona::test_support {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        locked_ = set(true);
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when this file system cannot make the folder read-only (root without
    // the immutable attribute); the test skips then.
    bool locked() const { return locked_; }

    // Gives the folder its write permission back (before the test looks into it).
    void release() {
        if (locked_) {
            set(false);
            locked_ = false;
        }
    }

  private:
    bool set(bool locked) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            std::error_code ec;
            fs::permissions(folder_,
                            locked ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all,
                            fs::perm_options::replace, ec);
            return !ec;
        }
        const std::string command =
            std::string("chattr ") + (locked ? "+i" : "-i") + " '" + folder_.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

    std::filesystem::path folder_;
    bool locked_ = false;
};

} // namespace kestrona::test_support
#endif
