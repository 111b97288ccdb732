// ZipArchive: the xlsx container through libzip, held in memory. Reads whole
// entries and replaces or removes single entries; commit gives the bytes of the new
// container, every untouched entry's compressed bytes copied as they are. Nothing
// on disk is ever written here (the export writes the result through the atomic
// writer).
//
// Hostile containers are bounded: the file, every entry read and the sum of all
// entries read have size limits, a big entry may not inflate beyond a ratio of its
// compressed size, and two entries whose names differ only in letter case (part
// names are case-insensitive) refuse the container; these throw XlsxLimitError,
// whose message starts with "模板文件异常".
//
// One object per thread; throws XlsxError (message ready to show) on failure.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;
struct zip_source;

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

// The container breaks a bound (size, compression ratio, duplicate entry names).
class XlsxLimitError : public XlsxError {
  public:
    using XlsxError::XlsxError;
};

inline constexpr unsigned long long MAX_ZIP_FILE_BYTES = 256ull << 20;  // the container itself
inline constexpr unsigned long long MAX_ZIP_ENTRY_BYTES = 128ull << 20; // one entry, inflated
inline constexpr unsigned long long MAX_ZIP_TOTAL_BYTES = 512ull << 20; // all entries read
inline constexpr unsigned long long MAX_ZIP_RATIO = 200;                // inflated / compressed…
inline constexpr unsigned long long ZIP_RATIO_FROM_BYTES = 4ull << 20;  // …for entries above this size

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
    // The bytes of the changed container; the archive is closed afterwards.
    std::string commit();

  private:
    long long index_of(const std::string& name) const;
    void check_entry_names() const;
    void release() noexcept; // discards the archive and its source

    std::string bytes_; // the container as read (libzip reads from it)
    struct zip_source* source_ = nullptr;
    struct zip* zip_ = nullptr;
    std::filesystem::path path_;
    mutable unsigned long long total_read_ = 0;
};

} // namespace kestrona
