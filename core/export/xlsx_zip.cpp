// libzip behind ZipArchive, on an in-memory buffer source.
#include "core/export/xlsx_zip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include <zip.h>

#include "core/common/file_read.h"
#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Wraps libzip so that a container can be read, edited and written back entirely in memory. The
// constructor reads the file into bytes_, opens a libzip source over that buffer and then the
// archive over the source. The entry methods look names up through index_of, and read adds what it
// inflates to a running total shared by later reads. Edits stay pending inside libzip until commit
// closes the archive, which writes the new container into the same source, from where it is copied
// out. Commit leaves zip_ null, so it must be the last call that uses the archive.
std::string libzip_message(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

// These codes mean that the bytes themselves are bad or use an unsupported method, and the
// constructor turns them into XlsxFormatError. Other codes, such as running out of memory, become
// a plain XlsxError.
bool is_format_code(int code) {
    return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_CRC ||
           code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP;
}

// The shift rounds down to whole megabytes: 256ull << 20 gives "256 MB".
std::string megabytes(unsigned long long bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

[[noreturn]] void limit_error(const std::string& detail) {
    throw XlsxLimitError("模板文件异常：" + detail);
}

// Only A to Z change, independent of the locale, so the bytes of multi-byte names pass through
// untouched.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path, Mode mode) : path_(path) {
    const std::string unreadable = "无法读取工作簿「" + path_to_utf8(path) + "」：";
    FileRead file = read_regular_file(path, MAX_ZIP_FILE_BYTES);
    switch (file.status) {
    case FileRead::Status::ok:
        break;
    // limit_error is noreturn, so this case cannot fall through into the next one.
    case FileRead::Status::too_large:
        limit_error("文件「" + path_to_utf8(path) + "」超过 " + megabytes(MAX_ZIP_FILE_BYTES));
    case FileRead::Status::missing:
        throw XlsxError(unreadable + "文件不存在");
    case FileRead::Status::not_regular:
        throw XlsxError(unreadable + "不是普通文件");
    case FileRead::Status::failed:
        throw XlsxError(unreadable + "无法打开");
    }
    bytes_ = std::move(file.content);

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the buffer with bytes_, which therefore must stay unchanged for as
    // long as the source lives.
    source_ = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source_ == nullptr) {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw XlsxError(unreadable + message);
    }
    zip_ = zip_open_from_source(source_, mode == Mode::Read ? ZIP_RDONLY : 0, &error);
    if (zip_ == nullptr) {
        // The code is copied out before the error is finalised, because the message and the
        // exception type are both chosen from it afterwards.
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        // A failed open does not take over the source, so it has to be freed here.
        zip_source_free(source_);
        source_ = nullptr;
        const std::string message = unreadable + libzip_message(code);
        if (is_format_code(code)) {
            throw XlsxFormatError(message);
        }
        throw XlsxError(message);
    }
    zip_error_fini(&error);
    // The opened archive owns one reference to the source and drops it when closed or discarded.
    // This extra reference belongs to the object and is given back in release.
    zip_source_keep(source_); // commit reads the new container back from it
    try {
        check_entry_names();
    } catch (...) {
        release(); // the destructor does not run for a constructor that throws
        throw;
    }
}

ZipArchive::~ZipArchive() {
    release();
}

// The archive goes first because it still uses the source. Nulling both pointers makes a second
// call harmless, and after a commit only the source is left to free.
void ZipArchive::release() noexcept {
    if (zip_ != nullptr) {
        zip_discard(zip_);
        zip_ = nullptr;
    }
    if (source_ != nullptr) {
        zip_source_free(source_);
        source_ = nullptr;
    }
}

void ZipArchive::check_entry_names() const {
    std::unordered_set<std::string> seen;
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // Insertion fails when the lowered name is already in the set, so "xl/Workbook.xml" next
        // to "xl/workbook.xml" refuses the container.
        if (name != nullptr && !seen.insert(lower_ascii(name)).second) {
            limit_error(std::string("包含重名的部件「") + name + "」");
        }
    }
}

// Returns a negative value when no entry has the name; has_entry, read and remove rely on that.
long long ZipArchive::index_of(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), ZIP_FL_ENC_UTF_8);
}

bool ZipArchive::has_entry(const std::string& name) const {
    return index_of(name) >= 0;
}

std::vector<std::string> ZipArchive::entry_names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::optional<std::string> ZipArchive::read(const std::string& name) const {
    const long long index = index_of(name);
    if (index < 0) {
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
        throw XlsxFormatError("工作簿部件「" + name + "」无法读取：" + zip_strerror(zip_));
    }
    // A size the directory does not give counts as 0. The copy loop below then rejects the entry
    // at its first byte instead of inflating it without a known bound.
    const unsigned long long stated = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const unsigned long long packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (stated > MAX_ZIP_ENTRY_BYTES) {
        limit_error("部件「" + name + "」解压后超过 " + megabytes(MAX_ZIP_ENTRY_BYTES));
    }
    // Integer division drops the fraction: 8 MB packed into 40 KB gives 204 and is refused, while
    // anything below 201 passes. A packed size of 0 is treated as 1 to avoid dividing by zero.
    if (stated > ZIP_RATIO_FROM_BYTES && stated / (packed == 0 ? 1 : packed) > MAX_ZIP_RATIO) {
        limit_error("部件「" + name + "」的压缩比异常（" +
                    std::to_string(stated / (packed == 0 ? 1 : packed)) + " 倍）");
    }
    // Checked before inflating, with the stated size. The total grows with each successful read,
    // so reading the same entry twice counts twice.
    if (total_read_ + stated > MAX_ZIP_TOTAL_BYTES) {
        limit_error("各部件解压后合计超过 " + megabytes(MAX_ZIP_TOTAL_BYTES));
    }
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        throw XlsxFormatError("工作簿部件「" + name + "」无法读取：" + zip_strerror(zip_));
    }
    std::string data;
    data.reserve(static_cast<size_t>(stated));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const std::string message = zip_file_strerror(file);
            zip_fclose(file);
            throw XlsxFormatError("工作簿部件「" + name + "」已损坏：" + message);
        }
        if (n == 0) {
            break;
        }
        // The limits above were checked against the stated size, so this test is what makes them
        // hold for the data that really comes out.
        if (data.size() + static_cast<size_t>(n) > stated) { // more than its header says
            zip_fclose(file);
            throw XlsxFormatError("工作簿部件「" + name + "」已损坏：长度与目录不符");
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(file);
    total_read_ += data.size();
    return data;
}

void ZipArchive::replace(const std::string& name, const std::string& data) {
    // An empty part still asks for one byte, because malloc(0) may return null and would look like
    // a lack of memory.
    void* copy = std::malloc(data.empty() ? 1 : data.size());
    if (copy == nullptr) {
        throw XlsxError("内存不足");
    }
    std::memcpy(copy, data.data(), data.size());
    // The final 1 hands the copy to libzip, which frees it with the source. A private copy is
    // needed because the data is read only when the archive is closed, after the caller's string
    // may be gone.
    zip_source_t* source = zip_source_buffer(zip_, copy, data.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        throw XlsxError("无法写入工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Ownership of the source passes to the archive only on success; freeing it here also
        // frees the copy.
        zip_source_free(source);
        throw XlsxError("无法写入工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
}

// Removing a name that is absent does nothing.
void ZipArchive::remove(const std::string& name) {
    const long long index = index_of(name);
    if (index >= 0 && zip_delete(zip_, static_cast<zip_uint64_t>(index)) != 0) {
        throw XlsxError("无法删除工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
}

std::string ZipArchive::commit() {
    const std::string failed = "无法保存工作簿「" + path_to_utf8(path_) + "」：";
    if (zip_close(zip_) != 0) {
        throw XlsxError(failed + zip_strerror(zip_));
    }
    // A successful close has already freed the archive, so the pointer is cleared to keep release
    // from discarding it again. After a failed close it stays set and release discards it.
    zip_ = nullptr;
    std::string out;
    if (zip_source_open(source_) != 0) {
        throw XlsxError(failed + zip_error_strerror(zip_source_error(source_)));
    }
    zip_source_seek(source_, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source_);
    zip_source_seek(source_, 0, SEEK_SET);
    if (size < 0) {
        zip_source_close(source_);
        throw XlsxError(failed + zip_error_strerror(zip_source_error(source_)));
    }
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        const zip_int64_t n = zip_source_read(source_, out.data() + done, out.size() - done);
        // Zero counts as failure too: the size is known, so an early end would otherwise loop
        // forever.
        if (n <= 0) {
            zip_source_close(source_);
            throw XlsxError(failed + "读取结果失败");
        }
        done += static_cast<size_t>(n);
    }
    zip_source_close(source_);
    return out;
}

} // namespace kestrona
