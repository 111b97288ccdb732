/* gswin64c.exe for the tests under wine: runs the host's Ghostscript (`gs`) with the
 * arguments given, Windows paths (C:\..., Z:\...) turned into the host's, waits for
 * it and exits with 0 when it succeeded. Wine starts host programs without waiting
 * and without their exit code, so the host program is spawned through wine's own
 * __wine_unix_spawnvp. Built by scripts/test-windows; not part of the program. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

typedef char*(CDECL* unix_file_name_fn)(const WCHAR*);
typedef LONG(CDECL* unix_spawnvp_fn)(char* const argv[], int wait);

static char* utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* out = malloc(n > 0 ? (size_t)n : 1);
    if (n <= 0 || !WideCharToMultiByte(CP_UTF8, 0, text, -1, out, n, NULL, NULL)) {
        out[0] = '\0';
    }
    return out;
}

static int is_windows_path(const wchar_t* arg) {
    return (arg[0] != L'\0' && arg[1] == L':' && (arg[2] == L'\\' || arg[2] == L'/')) ||
           (arg[0] == L'\\' && arg[1] == L'\\');
}

int wmain(int argc, wchar_t** argv) {
    unix_file_name_fn unix_file_name = (unix_file_name_fn)(void*)GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    unix_spawnvp_fn unix_spawnvp =
        (unix_spawnvp_fn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp");
    if (!unix_file_name || !unix_spawnvp) {
        fputs("gswin64c: this stand-in runs only under wine\n", stderr);
        return 127;
    }
    char** args = calloc((size_t)argc + 1, sizeof *args);
    args[0] = "gs";
    for (int i = 1; i < argc; ++i) {
        char* host = is_windows_path(argv[i]) ? unix_file_name(argv[i]) : NULL;
        args[i] = host ? host : utf8(argv[i]);
    }
    return unix_spawnvp(args, 1) == 0 ? 0 : 1;
}
