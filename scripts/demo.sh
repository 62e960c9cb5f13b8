#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The demo: installs what is missing, builds the library, starts a private
# server, registers the functions and shows them answering; then stops the
# server. With --shell it leaves you at a client prompt instead, with the
# functions registered, and stops the server when the prompt ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"

shell=no
case "${1:-}" in
  --shell) shell=yes ;;
  "") ;;
  *) echo "usage: scripts/demo.sh [--shell]" >&2; exit 2 ;;
esac

need_packages "${DEMO_PACKAGES[@]}"
build="$root/build"
cmake -S "$root" -B "$build" -DLOOSETYPE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$build_jobs" --target loosetype >/dev/null

tour() {
  local client=("$root/scripts/server.sh" client "$LOOSETYPE_SERVER_DIR")
  "${client[@]}" <"$root/sql/install.sql"
  if [ "$1" = yes ]; then
    echo "The functions are registered. Try: SELECT IsDate('12/25/23'); (quit with \\q)"
    "${client[@]}" --database=mysql
  else
    "${client[@]}" --table <"$root/scripts/demo.sql"
    echo "A wrong argument count fails the statement with the initialiser's message:"
    "${client[@]}" --table -e "SELECT IsDate('2023-12-25', 1)" 2>&1 || true
  fi
}
export -f tour
export root
"$root/scripts/server.sh" run "$build" bash -c 'tour "$0"' "$shell"
