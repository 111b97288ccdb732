// ZipArchive: the xlsx container through libzip. Reads whole entries and replaces
// or removes single entries in place; on commit libzip rewrites the file through a
// temporary file beside it, copying every untouched entry's compressed bytes as
// they are. Without commit nothing on disk changes.
//
// One object per thread; throws XlsxError (message ready to show) on failure.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace kestrona {

// A failure of the workbook layer; what() is a message for the user.
class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The container itself is unreadable (not a zip, damaged, an entry that fails its
// checksum): the file is no usable workbook.
class XlsxFormatError : public XlsxError {
public:
    using XlsxError::XlsxError;
};

class ZipArchive {
public:
    enum class Mode { Read, Edit };

    ZipArchive(const std::filesystem::path& path, Mode mode);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool has_entry(const std::string& name) const;
    std::vector<std::string> entry_names() const;
    // The whole uncompressed entry, or nothing when absent; XlsxFormatError when it
    // cannot be read (damaged data, checksum mismatch).
    std::optional<std::string> read(const std::string& name) const;

    // Edit mode only.
    void replace(const std::string& name, const std::string& data);
    void remove(const std::string& name);
    // Writes the changes; the archive is closed afterwards.
    void commit();

private:
    long long index_of(const std::string& name) const;

    struct zip* zip_ = nullptr;
    std::filesystem::path path_;
};

} // namespace kestrona
