#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Run inside `scripts/server.sh run`: registers the functions on the private
# server it started, through that server's own command-line client, then runs
# the command given, a client library's table of cases. The server's version
# heads the output, which tells which server the answers came from.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/server.sh" client "$LOOSETYPE_SERVER_DIR" <"$root/sql/install.sql"
echo "server: $("$root/scripts/server.sh" client "$LOOSETYPE_SERVER_DIR" -N <<<'SELECT VERSION()')"
exec "$@"
