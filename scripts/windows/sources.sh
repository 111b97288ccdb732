# Debian source packages for the Windows build: deb-src entries derived from the
# machine's own apt configuration, and `fetch_source`, which falls back over every
# version `apt-cache showsrc` lists when the newest cannot be fetched. Sourced, not
# run; no mirror is named here.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

KESTRONA_DEB_SRC_FILE=/etc/apt/sources.list.d/kestrona-deb-src.sources

# The binary entries of the running release (its own suite and -updates,
# -security, ...) as deb822 stanzas with Types: deb-src: deb822 *.sources stanzas
# are copied with their URIs, suites, components and key; one-line entries of
# sources.list files become stanzas of the same content.
derived_deb_src_stanzas() {
    local codename="$1"
    grep -hsE '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        awk -v release="$codename" '{
            uri = ""; dist = ""; keyring = ""; comps = "";
            for (i = 2; i <= NF; i++) {
                if ($i ~ /^\[/) {
                    while (i <= NF) {
                        if ($i ~ /signed-by=/) { keyring = $i; sub(/.*signed-by=/, "", keyring); sub(/\]$/, "", keyring) }
                        if ($i ~ /\]$/) break
                        i++
                    }
                    continue
                }
                if (uri == "") { uri = $i; continue }
                if (dist == "") { dist = $i; continue }
                comps = comps (comps == "" ? "" : " ") $i
            }
            if (dist == release || index(dist, release "-") == 1) {
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uri, dist, comps
                if (keyring != "") printf "Signed-By: %s\n", keyring
                printf "\n"
            }
        }'
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && [ "$file" != "$KESTRONA_DEB_SRC_FILE" ] || continue
        awk -v release="$codename" '
            function flush(   n, parts, i, ours) {
                ours = ""
                n = split(suites, parts, /[[:space:]]+/)
                for (i = 1; i <= n; i++)
                    if (parts[i] == release || index(parts[i], release "-") == 1) ours = ours (ours == "" ? "" : " ") parts[i]
                if (types ~ /(^| )deb( |$)/ && ours != "" && enabled != "no") {
                    printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, ours, comps
                    if (keyring != "") printf "Signed-By: %s\n", keyring
                    printf "\n"
                }
                types = ""; uris = ""; suites = ""; keyring = ""; comps = ""; enabled = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
            /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
            /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
            /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
            /^Enabled:/ { sub(/^Enabled:[[:space:]]*/, ""); enabled = $0 }
            /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); keyring = $0 }
            END { flush() }' "$file"
    done
}

# `apt-get source` needs deb-src entries; when the machine has none, add one beside
# each binary entry of the running release, with the same URIs and key.
ensure_deb_src() {
    if grep -RqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local codename text
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    text=""
    [ -z "$codename" ] || text="$(derived_deb_src_stanzas "$codename")"
    if [ -z "$text" ]; then
        echo "No apt entry for the running release was found to derive a deb-src entry from;" >&2
        echo "  add a deb-src entry for your Debian mirror (see sources.list(5)) and run again." >&2
        exit 1
    fi
    echo "Adding deb-src entries for $codename ($KESTRONA_DEB_SRC_FILE)"
    printf '%s\n' "$text" | as_root tee "$KESTRONA_DEB_SRC_FILE" >/dev/null
    as_root apt-get update -q
}

# The versions of a source package that apt knows, newest first.
source_versions() {
    apt-cache showsrc "$1" 2>/dev/null | awk -v p="$1" '
        /^Package:/ { ours = ($2 == p) }
        ours && /^Version:/ { print $2 }' | awk '!seen[$0]++' | sort -r -V
}

# fetch_source PACKAGE DIR: unpacks PACKAGE's source into DIR/<package>-<version>/
# once (reused later) and prints that folder. The newest version first; when it
# cannot be fetched (a mirror may drop an update's files), each older version apt
# lists, saying which one was used.
fetch_source() {
    local package="$1" dir="$2" found
    mkdir -p "$dir"
    found="$(find "$dir" -maxdepth 1 -type d -name "$package-[0-9]*" | sort -V | tail -1)"
    if [ -n "$found" ]; then
        echo "$found"
        return 0
    fi
    local versions=() version first=""
    mapfile -t versions < <(source_versions "$package")
    if [ ${#versions[@]} -eq 0 ]; then
        echo "No source package $package is known to apt (apt-cache showsrc $package is empty):" >&2
        echo "  a deb-src entry for the running release is needed." >&2
        exit 1
    fi
    for version in "${versions[@]}"; do
        [ -n "$first" ] || first="$version"
        local work="$dir/.fetch-$package"
        rm -rf "$work"
        mkdir -p "$work"
        if (cd "$work" && apt-get source -q "$package=$version" >"$work.log" 2>&1); then
            found="$(find "$work" -maxdepth 1 -mindepth 1 -type d | head -1)"
            if [ -n "$found" ]; then
                local upstream="${version#*:}"
                upstream="${upstream%-*}"
                mv "$found" "$dir/$package-$upstream"
                rm -rf "$work" "$work.log"
                if [ "$version" != "$first" ]; then
                    echo "Source package $package: $first cannot be fetched; using $version." >&2
                else
                    echo "Source package $package: $version." >&2
                fi
                echo "$dir/$package-$upstream"
                return 0
            fi
        fi
        echo "Source package $package=$version cannot be fetched ($(grep -m1 -E 'Err|E:' "$work.log" || echo 'no source folder'))." >&2
    done
    rm -rf "$dir/.fetch-$package"
    echo "No version of source package $package can be fetched (tried: ${versions[*]})." >&2
    echo "  Check the deb-src entries in /etc/apt (apt-get update), or unpack one by hand into $dir/$package-<version>/." >&2
    exit 1
}
