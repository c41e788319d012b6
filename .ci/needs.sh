# Sourced by the CI scripts: `install_needs PKG...` installs those of the Debian packages that are
# missing, and node and npm when they are not on PATH (through sudo when not root), each step
# with a time limit.
install_needs() {
    local need=() pkg as_root=()
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
    done
    command -v node >/dev/null || need+=(nodejs)
    command -v npm >/dev/null || need+=(npm)
    [ ${#need[@]} -gt 0 ] || return 0
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    timeout 900 "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive timeout 1200 "${as_root[@]}" \
        apt-get install -y -qq --no-install-recommends "${need[@]}"
}
