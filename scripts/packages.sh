# Sourced by the scripts that install what they need on a Debian machine.

# How long apt-get waits for the package system while another program holds
# it: a fresh Debian runs its unattended upgrades for minutes after boot.
KIVRA_APT_LOCK_SECONDS=300

# apt-get as root, waiting for the package system's locks instead of failing
# at once: dpkg's lock by apt's own option; the lock of the package lists,
# which that option leaves out, by trying again every five seconds while
# apt says a lock is held, up to the same five minutes.
kivra_apt_get() {
  local sudo="" err status started=$SECONDS said=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "${0##*/}: apt-get $*: needs root, and there is no sudo here" >&2
      return 1
    fi
    sudo=sudo
  fi
  err=$(mktemp)
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
      apt-get -o DPkg::Lock::Timeout="$KIVRA_APT_LOCK_SECONDS" "$@" 2>"$err" || status=$?
    if [ "$status" -ne 0 ] && grep -q "Could not get lock" "$err" &&
      [ $((SECONDS - started)) -lt "$KIVRA_APT_LOCK_SECONDS" ]; then
      if [ -z "$said" ]; then
        echo "Another program holds the package system (unattended upgrades?):" \
          "waiting up to $KIVRA_APT_LOCK_SECONDS seconds for it." >&2
        said=1
      fi
      sleep 5
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return "$status"
  done
}

# Whether apt-get can be run as root here: as root, or through sudo. If
# not, says which packages to install and how, and fails.
kivra_can_install() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null 2>&1 && return 0
  echo "${0##*/}: these Debian packages are missing: $*" >&2
  echo "Install them as root (there is no sudo here): apt-get install $*" >&2
  return 1
}

# Installs those of the Debian packages named that are not installed yet.
kivra_install_missing() {
  local need=() pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  kivra_can_install "${need[@]}" || return 1
  kivra_apt_get update || return
  kivra_apt_get install -y "${need[@]}"
}

# The package with clang's sanitizer and libFuzzer runtime for the clang that
# is installed: its name carries clang's major version, and from LLVM 14 on
# the runtime has a package of its own (before, it came with the common
# headers). Run after clang is installed.
kivra_clang_runtime_package() {
  local major
  major=$(clang -dumpversion | cut -d. -f1)
  local runtime="libclang-rt-$major-dev"
  dpkg -s "$runtime" >/dev/null 2>&1 && { echo "$runtime"; return 0; }
  if ! apt-cache show "$runtime" >/dev/null 2>&1; then
    # The package lists may be missing or old on a fresh machine.
    kivra_apt_get update >&2
  fi
  if apt-cache show "$runtime" >/dev/null 2>&1; then
    echo "$runtime"
  else
    echo "libclang-common-$major-dev"
  fi
}
