// libzip behind ZipArchive.
#include "core/export/xlsx_zip.h"

#include <cstdlib>
#include <cstring>

#include <zip.h>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

std::string libzip_message(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path, Mode mode) : path_(path) {
    int code = 0;
    const int flags = mode == Mode::Read ? ZIP_RDONLY : 0;
    zip_ = zip_open(path_to_utf8(path).c_str(), flags, &code);
    if (zip_ == nullptr) {
        const std::string message = "无法读取工作簿「" + path_to_utf8(path) + "」：" + libzip_message(code);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_CRC || code == ZIP_ER_COMPNOTSUPP ||
            code == ZIP_ER_ENCRNOTSUPP) {
            throw XlsxFormatError(message);
        }
        throw XlsxError(message);
    }
}

ZipArchive::~ZipArchive() {
    if (zip_ != nullptr) {
        zip_discard(zip_);
    }
}

long long ZipArchive::index_of(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), ZIP_FL_ENC_UTF_8);
}

bool ZipArchive::has_entry(const std::string& name) const { return index_of(name) >= 0; }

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
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        throw XlsxFormatError("工作簿部件「" + name + "」无法读取：" + zip_strerror(zip_));
    }
    std::string data;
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
        data.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(file);
    return data;
}

void ZipArchive::replace(const std::string& name, const std::string& data) {
    void* copy = std::malloc(data.empty() ? 1 : data.size());
    if (copy == nullptr) {
        throw XlsxError("内存不足");
    }
    std::memcpy(copy, data.data(), data.size());
    zip_source_t* source = zip_source_buffer(zip_, copy, data.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        throw XlsxError("无法写入工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw XlsxError("无法写入工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
}

void ZipArchive::remove(const std::string& name) {
    const long long index = index_of(name);
    if (index >= 0 && zip_delete(zip_, static_cast<zip_uint64_t>(index)) != 0) {
        throw XlsxError("无法删除工作簿部件「" + name + "」：" + zip_strerror(zip_));
    }
}

void ZipArchive::commit() {
    if (zip_close(zip_) != 0) {
        const std::string message = zip_strerror(zip_);
        throw XlsxError("无法保存工作簿「" + path_to_utf8(path_) + "」：" + message);
    }
    zip_ = nullptr;
}

} // namespace kestrona
