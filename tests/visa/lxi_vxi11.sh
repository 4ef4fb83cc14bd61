#!/usr/bin/env bash
# A third-party VXI-11 client (lxi-tools) asks vnasim's VXI-11 server for its identification.
# vnasim's portmapper needs port 111, so this runs as root only; otherwise it says so and skips.
# Usage: lxi_vxi11.sh PATH_TO_VNASIM
set -euo pipefail
vnasim=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the VXI-11 portmapper needs port 111, which needs root"
    exit 77
fi
log=$(mktemp)
"$vnasim" --listen 127.0.0.1 --port 0 --vxi11 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
    grep -q "^VXI-11 on" "$log" && break
    kill -0 "$server" 2>/dev/null || { cat "$log"; echo "vnasim ended early"; exit 1; }
    sleep 0.1
done
grep -q "^VXI-11 on 127.0.0.1: portmapper port 111," "$log" || { cat "$log"; exit 1; }
reply=$(timeout 60 lxi scpi --address 127.0.0.1 --timeout 10 "*IDN?")
echo "lxi scpi *IDN?: $reply"
case "$reply" in
    VNASIM,KT7200,*) echo "1 passed, 0 failed" ;;
    *) echo "0 passed, 1 failed"; exit 1 ;;
esac
