#!/usr/bin/env bash
# Fuzzes the XML data packet reader with libFuzzer for a bounded time (default 60 s):
#   scripts/fuzz-packet.sh [seconds]
# Any crash, hang, sanitizer report or packet that does not read back as written stops it
# with a non-zero exit and leaves the input in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q --no-install-recommends install clang libclang-rt-14-dev
fi

sanitizers="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIOPE_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" --target fuzz_packet

# Seeds: a packet as the suite's Windows programs write it, and one with a saved change log.
corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
printf '%s' '<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="TIPO" fieldtype="string" SUBTYPE="FixedChar" WIDTH="30"/><FIELD attrname="CODIGO" fieldtype="string" WIDTH="30"/><FIELD attrname="DESCRICAO" fieldtype="string" WIDTH="255"/><FIELD attrname="CHAVE" fieldtype="string" WIDTH="30"/><FIELD attrname="VALOR1" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW TIPO="D" CODIGO="3319011" DESCRICAO="Educa&#231;&#227;o &amp; Sa&#250;de" CHAVE="#1" VALOR1="12.5"/><ROW CODIGO="33" CHAVE="N"/></ROWDATA></DATAPACKET>' > "$corpus/codigos.xml"
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="FICHA" fieldtype="i4" required="true"/><FIELD attrname="U" fieldtype="string.uni" WIDTH="20"/><FIELD attrname="N" fieldtype="i8"/><FIELD attrname="S" fieldtype="i2"/><FIELD attrname="B" fieldtype="fixed" DECIMALS="2" WIDTH="15"/><FIELD attrname="D" fieldtype="date"/><FIELD attrname="T" fieldtype="dateTime"/><FIELD attrname="L" fieldtype="boolean"/></FIELDS><PARAMS CHANGE_LOG="1 0 4 2 1 8"/></METADATA><ROWDATA><ROW RowState="1" FICHA="1" U="ação" N="-9000000000" S="3" B="1.25" D="20150131" T="20151231T23:59:58007" L="TRUE"/><ROW RowState="8" U="b"/><ROW RowState="4" FICHA="2"/><ROW RowState="2" FICHA="3"/></ROWDATA></DATAPACKET>' > "$corpus/mudancas.xml"

cd "$build/findings"
"$build/tests/dataset/fuzz_packet" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1
