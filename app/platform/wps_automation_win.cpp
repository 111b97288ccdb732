// WPS spreadsheet automation for opening the exported workbook on Windows: attach
// to or start "Ket.Application" / "Kwps.Application", open the workbook, select the
// dimension texts, bring the main window to the front. Late-bound IDispatch calls
// only; every failure is caught and reported as false.
#ifdef _WIN32

#include <windows.h>
#include <oleauto.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <vector>

#include "app/platform/spreadsheet_platform.h"

namespace kestrona::spreadsheet_platform {
namespace {

// Drives the application through COM by member name. open_in_wps() prepares COM, takes a running
// instance or starts one, and hands it to drive(), which opens the workbook, selects the range and
// calls bring_to_front(). The helpers put(), get_object() and call() all go through invoke(),
// which refuses a null target, so an object missing at one step makes the next step fail quietly.
// Dispatch and Variant own references and strings and free them at scope end. An instance started
// here is told to quit when drive() returns false; one that was already running is not.
constexpr const wchar_t* WPS_PROG_IDS[] = {L"Ket.Application", L"Kwps.Application"};

// An owned IDispatch pointer.
class Dispatch {
  public:
    Dispatch() = default;
    // Takes over a reference the caller already holds and adds none; a borrowed pointer needs
    // AddRef() first, as in get_object().
    explicit Dispatch(IDispatch* p) : p_(p) {}
    // A copy would share one reference and release it twice, so ownership can only be moved.
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    Dispatch(Dispatch&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Dispatch& operator=(Dispatch&& other) noexcept {
        // Without this test a self-move would release the pointer and lose it.
        if (this != &other) {
            reset();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    ~Dispatch() { reset(); }
    void reset() {
        if (p_ != nullptr) {
            p_->Release();
            p_ = nullptr;
        }
    }
    IDispatch* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    IDispatch* p_ = nullptr;
};

// An owned VARIANT.
struct Variant {
    // Assigning a raw VARIANT, as with text_arg(), passes its string to this holder. The
    // assignment frees nothing, so v must still be empty at that point.
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// Calls a member by name; `args` are in natural order (COM wants them reversed).
// Returns false on any failure.
bool invoke(IDispatch* target, WORD kind, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
    if (target == nullptr) {
        return false;
    }
    DISPID id = 0;
    LPOLESTR member = const_cast<LPOLESTR>(name);
    if (FAILED(target->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_USER_DEFAULT, &id))) {
        return false;
    }
    // For {a, b} the array holds b, then a. The copies are shallow and are not cleared here, so
    // strings inside stay with the caller.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(reversed.size());
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    DISPID named_put = DISPID_PROPERTYPUT;
    // COM requires the new value of a property put to be passed as an argument named
    // DISPID_PROPERTYPUT.
    if (kind == DISPATCH_PROPERTYPUT) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named_put;
    }
    return SUCCEEDED(
        target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr));
}

VARIANT bool_arg(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored directly.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT int_arg(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The BSTR inside is owned by the caller's Variant holder.
VARIANT text_arg(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

// The value is not cleared afterwards. That suits a bool, which owns nothing; a string would have
// to stay in a Variant of the caller.
bool put(IDispatch* target, const wchar_t* name, VARIANT value) {
    return invoke(target, DISPATCH_PROPERTYPUT, name, {value}, nullptr);
}

// Asks for a property and a method at once, so the same helper reads Worksheets and calls Open. A
// failed call and a result that is no object both give an empty Dispatch.
Dispatch get_object(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args = {}) {
    Variant result;
    if (!invoke(target, DISPATCH_PROPERTYGET | DISPATCH_METHOD, name, std::move(args), &result.v) ||
        result.v.vt != VT_DISPATCH || result.v.pdispVal == nullptr) {
        return Dispatch();
    }
    // The Variant releases its own reference on return, so the Dispatch needs a second one.
    result.v.pdispVal->AddRef();
    return Dispatch(result.v.pdispVal);
}

// The result is received only to be cleared, which releases any object the member returns.
bool call(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args = {}) {
    Variant ignored;
    return invoke(target, DISPATCH_METHOD, name, std::move(args), &ignored.v);
}

std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is handled first.
    if (utf8.empty()) {
        return {};
    }
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminator is counted.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

Dispatch running_instance() {
    // An ID that is not registered, or has no running instance, passes the turn to the next one.
    for (const wchar_t* prog_id : WPS_PROG_IDS) {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(prog_id, &clsid))) {
            continue;
        }
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(GetActiveObject(clsid, nullptr, &unknown)) && unknown != nullptr) {
            IDispatch* dispatch = nullptr;
            const HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
            // QueryInterface() added its own reference if it succeeded, so this one can go in
            // either case.
            unknown->Release();
            if (SUCCEEDED(hr) && dispatch != nullptr) {
                return Dispatch(dispatch);
            }
        }
    }
    return Dispatch();
}

Dispatch new_instance() {
    for (const wchar_t* prog_id : WPS_PROG_IDS) {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(prog_id, &clsid))) {
            continue;
        }
        IDispatch* dispatch = nullptr;
        // CLSCTX_LOCAL_SERVER asks for an instance in a process of its own.
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                       reinterpret_cast<void**>(&dispatch))) &&
            dispatch != nullptr) {
            return Dispatch(dispatch);
        }
    }
    return Dispatch();
}

// Carries the names into collect_title() and the matching title out. The stem is tried too, so
// report.xlsx is also found under a title that shows only "report".
struct TitleSearch {
    std::wstring name;
    std::wstring stem;
    std::wstring found;
};

BOOL CALLBACK collect_title(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<TitleSearch*>(data);
    if (!IsWindowVisible(hwnd)) {
        return TRUE;
    }
    wchar_t class_name[64] = {0};
    GetClassNameW(hwnd, class_name, 64);
    // A window of another class is passed over even if its title contains the file name.
    if (std::wstring(class_name) != L"XLMAIN") {
        return TRUE;
    }
    const int length = GetWindowTextLengthW(hwnd);
    // The extra character takes the terminator; the later resize drops it so that the title has no
    // trailing null.
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(hwnd, title.data(), length + 1);
    title.resize(static_cast<size_t>(length));
    if (title.find(search->name) != std::wstring::npos || title.find(search->stem) != std::wstring::npos) {
        search->found = title; // the last match wins
    }
    return TRUE;
}

// Tries AppActivate with the window title first, then the workbook's and window's own Activate and
// the window handle. It reports nothing back: drive() returns true even if no window came forward.
void bring_to_front(IDispatch* app, IDispatch* workbook, const std::filesystem::path& path) {
    put(app, L"Visible", bool_arg(true));
    TitleSearch search{path.filename().wstring(), path.stem().wstring(), {}};
    EnumWindows(collect_title, reinterpret_cast<LPARAM>(&search));
    if (!search.found.empty()) {
        CLSID clsid;
        IDispatch* shell = nullptr;
        if (SUCCEEDED(CLSIDFromProgID(L"WScript.Shell", &clsid)) &&
            SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       IID_IDispatch, reinterpret_cast<void**>(&shell)))) {
            Dispatch holder(shell);
            Variant title;
            title.v = text_arg(search.found);
            Variant result;
            // A call that succeeds is not enough: AppActivate returns a Boolean that tells whether
            // a window was activated.
            if (invoke(shell, DISPATCH_METHOD, L"AppActivate", {title.v}, &result.v) &&
                result.v.vt == VT_BOOL && result.v.boolVal != VARIANT_FALSE) {
                return;
            }
        }
    }
    call(workbook, L"Activate");
    Dispatch window = get_object(app, L"ActiveWindow");
    call(window.get(), L"Activate");
    Variant handle;
    if (window && invoke(window.get(), DISPATCH_PROPERTYGET, L"Hwnd", {}, &handle.v) &&
        SUCCEEDED(VariantChangeType(&handle.v, &handle.v, 0, VT_I8)) && handle.v.llVal != 0) {
        const HWND hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(handle.v.llVal));
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
    }
}

bool drive(IDispatch* app, const std::filesystem::path& path, const std::optional<std::string>& range) {
    if (!put(app, L"Visible", bool_arg(true)) || !put(app, L"DisplayAlerts", bool_arg(false))) {
        return false;
    }
    Dispatch workbooks = get_object(app, L"Workbooks");
    // The holder keeps the string alive during Open and frees it later. The path is made absolute
    // because the other process has its own current directory.
    Variant file;
    file.v = text_arg(std::filesystem::absolute(path).wstring());
    Dispatch workbook = get_object(workbooks.get(), L"Open", {file.v});
    if (!workbook) {
        return false;
    }
    if (range) {
        Dispatch sheets = get_object(workbook.get(), L"Worksheets");
        // COM collections count from 1, so this is the first sheet.
        Dispatch first = get_object(sheets.get(), L"Item", {int_arg(1)});
        Variant address;
        address.v = text_arg(wide(*range));
        Dispatch cells = get_object(first.get(), L"Range", {address.v});
        call(cells.get(), L"Select"); // a failed selection is not a failure
    }
    bring_to_front(app, workbook.get(), path);
    return true;
}

} // namespace

bool open_in_wps(const std::filesystem::path& path, const std::optional<std::string>& range) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, meaning COM was already initialized on this thread, also counts as success and
    // needs its CoUninitialize(). If the thread already uses another threading model the call
    // fails; the work goes on, but nothing may be undone.
    const bool must_uninit = SUCCEEDED(init);
    bool ok = false;
    try {
        bool created = false;
        Dispatch app = running_instance();
        if (!app) {
            app = new_instance();
            created = static_cast<bool>(app);
        }
        if (app) {
            ok = drive(app.get(), path, range);
            if (!ok && created) {
                call(app.get(), L"Quit");
            }
        }
    } catch (...) {
        ok = false;
    }
    // The Dispatch objects live inside the try block, so their references are gone before COM is
    // shut down.
    if (must_uninit) {
        CoUninitialize();
    }
    return ok;
}

} // namespace kestrona::spreadsheet_platform

#endif // _WIN32
