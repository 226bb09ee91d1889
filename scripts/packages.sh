# Sourced by the setup scripts: Debian packages installed when missing. The sourcing
# script defines log. Usage:
#   need cmake; need wine64      # queue each package that dpkg does not have
#   install_needed               # install the queued ones (apt-get, as root or with sudo)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
need() {  # need PACKAGE: queue it for installation when dpkg does not have it
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || missing+=("$1")
}

install_needed() {
  [ ${#missing[@]} -gt 0 ] || return 0
  log "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
