#!/usr/bin/env bash
# A whole update run (manifest check, 200 MiB across 50 items including packages,
# installation) by the real Quillarn, side by side with the same work done by a shell
# script with curl, md5sum and unzip, in one run against the same local site.
# Usage: bench/run/run.sh <build-dir>   (Release build with Quillarn, Orrinvale, the tools)
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
work="$(mktemp -d /tmp/qrb-XXXXXX)"
cleanup() { pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{release,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

# 40 plain files of 3 MiB and 10 packages of 8 MiB (8 files each): 200 MiB.
for i in $(seq -w 1 40); do head -c $((3 * 1024 * 1024)) /dev/urandom > "$work/release/file$i.bin"; done
for p in $(seq -w 1 10); do
  mkdir -p "$work/release/pack$p/sub"
  for f in $(seq 1 8); do head -c $((1024 * 1024)) /dev/urandom > "$work/release/pack$p/sub/part$f.bin"; done
done
"$bin/quillarn-publish" --new-site "$work/release" "$work/site" > /dev/null
"$bin/quillarn-site" "$work/site" --port 0 > "$work/site.out" 2>/dev/null &
for _ in $(seq 100); do grep -q listening "$work/site.out" 2>/dev/null && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/site.out")"

run_quillarn() {
  rm -rf "$work/install"; mkdir -p "$work/install"
  cp "$bin/Quillarn" "$bin/Orrinvale" "$work/install/"
  printf '[Download]\nsite1=%s\n' "$url" > "$work/install/Quillarn.INI"
  (cd "$work/install" && exec ./Orrinvale -noupdate >/dev/null 2>&1 &)
  for _ in $(seq 100); do "$bin/quillarn-winctl" list 2>/dev/null | grep -q QVXOrrinvaleClass && break; sleep 0.05; done
  (cd "$work/install" && /usr/bin/time -o "$work/time.out" -f "%e %M" ./Quillarn >/dev/null 2>&1)
  pkill -f "$work/install/Orrinvale" 2>/dev/null || true
  [ "$(ls "$work/install" | grep -c '^file')" = 40 ] && [ "$(grep -c '^pack' "$work/install/verinfo.ini")" = 10 ] \
    || { echo "incomplete run" >&2; exit 1; }
  cat "$work/time.out"
}

# The same work as a script: manifest, then per item download, digest check, install.
cat > "$work/script.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
url="$1"; dest="$2"; mkdir -p "$dest/Update"; cd "$dest"
curl -s -o update.xml "${url}update.xml"
grep -o '<item [^>]*>' update.xml | while read -r item; do
  name=$(sed 's/.*name="\([^"]*\)".*/\1/' <<<"$item"); key=$(sed 's/.*key="\([^"]*\)".*/\1/' <<<"$item")
  curl -s -o "Update/$name" "$url$name"
  [ "$(md5sum < "Update/$name" | cut -d' ' -f1)" = "$key" ] || exit 1
  case "$name" in
    *.zip) rm -rf "${name%.zip}"; unzip -qo "Update/$name" -d "${name%.zip}"; rm "Update/$name";;
    *) mv "Update/$name" "$name";;
  esac
done
SCRIPT
chmod +x "$work/script.sh"
run_script() { rm -rf "$work/scripted"; /usr/bin/time -o "$work/time.out" -f "%e %M" "$work/script.sh" "$url" "$work/scripted"; cat "$work/time.out"; }

best() { local best_s=999 rss=0; for _ in 1 2 3; do read -r s k < <("$@"); rss=$k
  best_s=$(awk -v a="$best_s" -v b="$s" 'BEGIN{print (b<a)?b:a}'); done; echo "$best_s $rss"; }
read -r s_s s_kb < <(best run_script)
read -r q_s q_kb < <(best run_quillarn)
awk -v q="$q_s" -v s="$s_s" -v qk="$q_kb" -v sk="$s_kb" 'BEGIN{
  printf "curl+md5sum+unzip script: %.2f s  (largest process peak RSS %d KiB)\n", s, sk;
  printf "Quillarn whole run:       %.2f s  peak RSS %d KiB\n", q, qk;
  printf "time ratio (Quillarn / script): %.2f  (target <= 1.2)\n", q/s }'
