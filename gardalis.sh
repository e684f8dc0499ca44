#!/usr/bin/env bash
# Set-up, build and start of Gardalis on a Debian machine.
#   ./gardalis.sh run    installs what is missing, builds, starts the program
#   ./gardalis.sh test   installs what is missing, builds, runs the whole test suite
#   ./gardalis.sh layouts DIR   puts the shipped report layouts into the program folder DIR
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libsqlite3-dev sqlite3
  python3-dbf python3-dbfread libdbd-xbase-perl libtime-parsedate-perl pgdbf
  clang xvfb xauth poppler-utils openbox xdotool x11-utils
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# The shipped report layouts go into the program folder. A layout the user
# changed (it differs from the copy shipped last time, noted in
# .modeles-livres) or made under a shipped name is left as it is.
install_layouts() {
  local program="$1" stamp="$1/.modeles-livres" f name target shipped
  touch "$stamp"
  for f in layouts/*.rep; do
    name=$(basename "$f")
    target="$program/$name"
    shipped=$(awk -v n="$name" '$2 == n { print $1 }' "$stamp")
    if [ ! -e "$target" ] || [ "$(sha256sum < "$target" | cut -d' ' -f1)" = "$shipped" ]; then
      cp "$f" "$target.tmp" && mv "$target.tmp" "$target"
    fi
  done
  (cd layouts && sha256sum -- *.rep) > "$stamp.tmp" && mv "$stamp.tmp" "$stamp"
}

build() {
  cmake -S . -B build -G Ninja "$@" >/dev/null
  cmake --build build
}

case "${1:-}" in
  run)
    install_packages
    build
    data="${GARDALIS_DATA:-$HOME/gardalis-donnees}"
    if [ ! -e "$data/logiciel.dbf" ]; then
      ./build/app/gardalis-newdata "$data"
    fi
    # The program starts in its program folder, whose repertoire.mem names
    # the data folder (written at the first run, or when GARDALIS_DATA is set).
    program="${GARDALIS_PROGRAM:-$HOME/.local/share/gardalis}"
    mkdir -p "$program"
    # The help page that the "?" menu opens lies in the program folder.
    cp "shell/help/PRÉSENTATION GARDALIS.HTM" "$program/"
    if [ ! -e "$program/repertoire.mem" ] || [ -n "${GARDALIS_DATA:-}" ]; then
      ./build/app/gardalis-repertoire "$program" "$data"
    fi
    install_layouts "$program"
    echo "Dossier de données : $data"
    echo "Dossier du programme : $program"
    bin="$PWD/build/app/gardalis"
    cd "$program"
    exec "$bin"
    ;;
  test)
    install_packages
    build -DGARDALIS_WERROR=ON
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  layouts)
    install_layouts "${2:?usage: $0 layouts DIR}"
    ;;
  *)
    echo "usage: $0 run|test|layouts DIR" >&2
    exit 2
    ;;
esac
