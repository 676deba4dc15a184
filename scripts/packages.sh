# Sourced by the scripts that install what they need on a Debian machine.

# Installs those of the Debian packages named that are not installed yet.
kivra_install_missing() {
  local need=() pkg sudo=""
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
}

# The package with clang's sanitizer and libFuzzer runtime for the clang that
# is installed: its name carries clang's major version, and from LLVM 14 on
# the runtime has a package of its own (before, it came with the common
# headers). Run after clang is installed.
kivra_clang_runtime_package() {
  local major sudo=""
  major=$(clang -dumpversion | cut -d. -f1)
  local runtime="libclang-rt-$major-dev"
  dpkg -s "$runtime" >/dev/null 2>&1 && { echo "$runtime"; return 0; }
  if ! apt-cache show "$runtime" >/dev/null 2>&1; then
    # The package lists may be missing or old on a fresh machine.
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update >&2
  fi
  if apt-cache show "$runtime" >/dev/null 2>&1; then
    echo "$runtime"
  else
    echo "libclang-common-$major-dev"
  fi
}
