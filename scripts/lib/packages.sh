# Installing Debian's packages, sourced by the set-up scripts: install_packages NAME... installs
# those that are missing, with one apt-get update first, adding the i386 architecture when an
# i386 package is asked for.

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

install_packages() {
  local missing=() p
  # One look for all of them first: the usual case, everything there, costs one dpkg run.
  dpkg -s "$@" >/dev/null 2>&1 && return 0
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}" >&2
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}
