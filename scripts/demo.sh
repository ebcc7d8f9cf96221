#!/usr/bin/env bash
# The main job: builds the plug-ins and the host, then shows what each plug-in offers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

for plugin in zorsampler qoguitools jqpolyglide jqvoicemute; do
    echo "== $plugin"
    build/bin/plughost modules "build/plugins/$plugin.so"
done
