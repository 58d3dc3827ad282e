# The opening of every script that installs Debian packages, sourced by them: it runs as root
# or through sudo, and apt waits for the package manager's lock while another install on the
# machine holds it.
#   . "$(dirname "$0")/apt.sh"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=900 "$@"; }

# Installs those of the named packages that are not installed yet, refreshing the package lists
# first; with everything there it changes nothing and needs no network.
apt_install() {
    local need=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || need+=("$p")
    done
    [ ${#need[@]} -gt 0 ] || return 0
    apt_get update
    apt_get install -y --no-install-recommends "${need[@]}"
}
